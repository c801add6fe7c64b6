#pragma once

#include <QWidget>

#include "widgets/page.h"

#include <qcoro/qcorotask.h>

class MenuGroup;
class MenuRow;
class NavigationStyleRow;
class ProfileCard;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QVBoxLayout;
class SyncSection;

// The last tab: the signed-in user, the business, accounting and account screens, the
// application's settings, the sync queue with "Sync now", sign-out and the version. Rows show
// by role and permission; the owner's own rows need the role "owner" itself. Two columns on a
// desktop-wide window, one otherwise.
class MoreTab : public Page {
  Q_OBJECT
 public:
  explicit MoreTab(ProviderContainer& container, QWidget* parent = nullptr);

  // The titles of the menu rows on show, top to bottom, left column first.
  QStringList rowTitles() const;
  bool isTwoColumn() const { return twoColumns_; }
  // Keeps `pixels` free below the version label, on top of the page's own padding, so the
  // how-to button floating over the tab never covers the end of the page.
  void setBottomReserve(int pixels);

 protected:
  // The room under the last item goes below the tab's own list.
  void keepBottomClear(int pixels) override { setBottomReserve(pixels); }
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void buildSessionGroups();
  void arrange();
  void push(const QString& location);
  MenuRow* menuRow(const char* name, const QString& icon, const QString& title, std::optional<QString> subtitle,
                   QString location, QWidget* parent);
  QCoro::Task<> confirmAndSignOut();

  ProviderContainer& container_;
  bool twoColumns_ = false;
  bool arranged_ = false;

  ProfileCard* profile_;
  QBoxLayout* columns_;
  QVBoxLayout* rightColumn_;
  QVBoxLayout* sessionSlot_;  // the business and accounting groups, rebuilt with the session
  QWidget* sessionGroups_ = nullptr;
  QLabel* settingsLabel_;
  MenuGroup* settings_;
  QWidget* navigationDivider_;
  NavigationStyleRow* navigationStyle_;
  SyncSection* sync_;
  QLabel* version_;
  QVBoxLayout* contentColumn_;
};
