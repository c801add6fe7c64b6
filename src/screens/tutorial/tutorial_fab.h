#pragma once

#include <QWidget>

#include <unordered_set>

#include "platform/notifier.h"

class ProviderContainer;
class QAbstractButton;

// The round how-to button that floats over the main tabs. It shows only while the user wants
// it and the visible tab has videos (its own or "general" ones); otherwise it takes no space.
// A click opens the tab's videos; the small close badge on its corner hides the button for
// good (the settings bring it back).
class TutorialFab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int buttonSize = 56;
  static constexpr int badgeSize = 22;
  static constexpr int badgeOverhang = 8;  // how far the badge reaches past the button's top and right

  // Follows the main layout's visible tab (`visibleTabNameProvider`).
  explicit TutorialFab(ProviderContainer& container, QWidget* parent = nullptr);
  // `visibleTabName` is the name of the tab in view ("home", "sales", "inventory", ...).
  TutorialFab(ProviderContainer& container, ValueNotifier<QString>& visibleTabName, QWidget* parent = nullptr);

  QSize sizeHint() const override;

  // Steps aside while the list under it is scrolled (it covered prices, icons and rows mid-list),
  // keeping its place: what the page keeps free for it stays as it is.
  void setSteppedAside(bool aside);
  bool isSteppedAside() const { return steppedAside_; }

 private:
  void refresh();
  void openVideos();

  ProviderContainer& container_;
  ValueNotifier<QString>& visibleTabName_;
  QAbstractButton* button_;
  QAbstractButton* badge_;
  std::unordered_set<const void*> watchedTabs_;
  bool steppedAside_ = false;
};
