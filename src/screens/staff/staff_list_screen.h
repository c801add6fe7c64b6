#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

#include "services/user_service.h"
#include "widgets/page.h"

class LoadStates;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;
class StaffListModel;
class StaffNotifier;

// The business owner's staff: the cached members at once, then the server's list. A member's
// menu (its button, the context menu, Enter or the Menu key) edits permissions, revokes or
// reactivates access; "Invite Staff" opens the invitation.
class StaffListScreen : public Page {
  Q_OBJECT
 public:
  explicit StaffListScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~StaffListScreen() override;

  // Opens the menu of the member in `row` at `globalPos` (none for the owner).
  void openMenu(int row, const QPoint& globalPos);
  QMenu* openedMenu() const;

 protected:
  void onFirstShow() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void arrange();
  void reload();
  QCoro::Task<> pullRefresh();
  void openInvite();
  QCoro::Task<> inviteThenReload();
  QCoro::Task<> editThenReload(StaffUser member);
  QCoro::Task<> confirmThenRun(StaffUser member, bool revoke);

  std::shared_ptr<StaffNotifier> staff_;
  QPushButton* inviteButton_ = nullptr;
  QPushButton* fab_ = nullptr;
  QToolButton* refresh_ = nullptr;
  LoadStates* states_ = nullptr;
  QListView* list_ = nullptr;
  StaffListModel* model_ = nullptr;
  QPointer<QMenu> menu_;
};
