/*
 * Runs the staff management page. It loads members through the shared StaffNotifier, shows
 * loading, empty, error or the card list through LoadStates, and opens an action menu for each
 * member. The constructor builds the app-bar and floating invite buttons, the list with its model
 * and card delegate, and pull-to-refresh, then hooks render() to notifier changes. Clicks on a
 * card's menu square, context menus and menu keys reach openMenu through eventFilter. The invite,
 * edit and confirm flows run as detached coroutines that guard the page with QPointer and then
 * reload; edit reloads only after a save.
 */
#include "screens/staff/staff_list_screen.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/staff_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/staff/edit_staff_permissions_screen.h"
#include "screens/staff/staff_card_delegate.h"
#include "screens/staff/staff_list_model.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/action_menu.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/floating_action_button.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/run_action.h"
#include "widgets/shimmer.h"
#include "widgets/text_label.h"

namespace {

constexpr int kMaxContentWidth = 1080;

// The members' list; keeps room under its last card for the floating button.
class StaffListView : public QListView {
 public:
  // Viewport margins shrink the scrolled area, so the last card can scroll clear of the button
  // floating over the list.
  void setBottomRoom(int pixels) { setViewportMargins(0, 0, 0, pixels); }
};

// `content` centred, at most kMaxContentWidth wide.
QWidget* centred(QWidget* content, QWidget* parent) {
  auto* host = new QWidget(parent);
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(0, 0, 0, 0);
  // The content can shrink but never grows past kMaxContentWidth; with stretch 1 it takes the
  // row's space up to that width.
  content->setMaximumWidth(kMaxContentWidth);
  row->addWidget(content, 1);
  return host;
}

}  // namespace

StaffListScreen::StaffListScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("staffList"), .maxWidth = kMaxContentWidth, .scrolls = false}, parent),
      staff_(container.read(staffProvider)) {
  setTitle(QStringLiteral("Staff Management"));
  inviteButton_ = new QPushButton(QStringLiteral("Invite Staff"));
  inviteButton_->setObjectName(QStringLiteral("staffInviteButton"));
  inviteButton_->setAccessibleName(inviteButton_->text());
  inviteButton_->setCursor(Qt::PointingHandCursor);
  setVariant(inviteButton_, Variant::appBarFilled);
  followTheme(inviteButton_, [this] {
    inviteButton_->setIcon(AppIcons::icon(QStringLiteral("person_add"), colors(this).onPrimary, 20));
  });
  connect(inviteButton_, &QPushButton::clicked, this, &StaffListScreen::openInvite);
  addAction(inviteButton_);
  refresh_ = addIconAction(QStringLiteral("refresh"), QStringLiteral("staffRefresh"));
  refresh_->setToolTip(QStringLiteral("Refresh"));
  refresh_->setAccessibleName(QStringLiteral("Refresh"));
  connect(refresh_, &QToolButton::clicked, this, &StaffListScreen::reload);

  fab_ = FloatingActionButton::create(QStringLiteral("staffInviteFab"), QStringLiteral("person_add"), this);
  fab_->setText(QStringLiteral("Invite Staff"));
  fab_->setAccessibleName(fab_->text());
  // The floating button is its natural width plus 32 pixels, at the standard floating-button
  // height.
  fab_->setFixedSize(fab_->sizeHint().width() + 32, FloatingActionButton::kSize);
  connect(fab_, &QPushButton::clicked, this, &StaffListScreen::openInvite);
  setFloatingButton(fab_);

  list_ = new StaffListView;
  list_->setObjectName(QStringLiteral("staffListView"));
  list_->setAccessibleName(QStringLiteral("Staff"));
  // Uniform sizes let the view use one row's size for all rows. That holds because the delegate
  // answers kCardHeight for every row.
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMouseTracking(true);
  list_->setContextMenuPolicy(Qt::DefaultContextMenu);
  // The keyboard comes by Tab only: a card's menu used by the mouse is a button pressed, which
  // takes no keyboard focus, or the card would keep the ring once its menu closed.
  list_->setFocusPolicy(Qt::TabFocus);
  list_->viewport()->setAutoFillBackground(false);
  setVariant(list_, Variant::cardList);
  list_->setAutoFillBackground(false);
  model_ = new StaffListModel(list_);
  list_->setModel(model_);
  list_->setItemDelegate(new StaffCardDelegate(list_));
  // eventFilter sees key presses on the list and mouse and context-menu events on its viewport,
  // which is where mouse events arrive.
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  // The pull gesture awaits the same load that the refresh button starts, so the gesture ends when
  // the load does.
  auto* pull = new PullToRefreshArea(list_, [this] { return pullRefresh(); });
  pull->setObjectName(QStringLiteral("staffPull"));
  auto* loading = new ShimmerListBody(8);
  loading->setObjectName(QStringLiteral("staffLoading"));
  states_ = new LoadStates(
      {.name = QStringLiteral("staffStates"),
       .loading = loading,
       .empty = MessageView::Options{.name = QStringLiteral("staffEmpty"),
                                     .icon = QStringLiteral("group"),
                                     .title = QStringLiteral("No staff yet"),
                                     .text = QStringLiteral("Tap \"Invite Staff\" to add your first team member."),
                                     .hasAction = false},
       .error = MessageView::Options{.name = QStringLiteral("staffErrorView"),
                                     .icon = QStringLiteral("error_outline"),
                                     .error = true,
                                     .textName = QStringLiteral("staffError"),
                                     .actionName = QStringLiteral("staffRetry")}},
      pull);
  connect(states_, &LoadStates::retryPressed, this, &StaffListScreen::reload);

  setContent(centred(states_, nullptr));
  // Each notifier change re-renders the page; the render() below shows whatever state the notifier
  // already holds before the first load.
  watchNotifier(*staff_, this, [this] { render(); });
  arrange();
  render();
}

StaffListScreen::~StaffListScreen() = default;

QMenu* StaffListScreen::openedMenu() const { return menu_.data(); }

void StaffListScreen::onFirstShow() { reload(); }

// detach starts the load without this method waiting for it; the string labels the task.
void StaffListScreen::reload() { detach(staff_->load(), QStringLiteral("staff list")); }

QCoro::Task<> StaffListScreen::pullRefresh() {
  // The coroutine holds its own shared_ptr, so the notifier stays alive across the await even if
  // the page goes away.
  std::shared_ptr<StaffNotifier> staff = staff_;
  auto loading = staff->load();
  co_await std::move(loading);
}

void StaffListScreen::render() {
  const StaffListState& s = staff_->state();
  // A failure to refresh members already shown leaves them shown.
  states_->showLoad({.loading = s.isLoading,
                     .error = s.members.isEmpty() ? s.errorMessage : std::nullopt,
                     .empty = s.members.isEmpty()});
  // The model is reset only while the list is visible; while loading, empty or in error, it keeps
  // the earlier members.
  if (states_->shown() != LoadStates::Shown::content) return;
  // A model reset drops the current index, so the row number is saved and restored if it still
  // exists. For example, current row 5 with only 3 members left restores nothing.
  const int current = list_->currentIndex().row();
  model_->setMembers(s.members, s.withServerKeys);
  if (current >= 0 && current < model_->rowCount()) list_->setCurrentIndex(model_->index(current));
  // Room under the last card for the floating button.
  static_cast<StaffListView*>(list_)->setBottomRoom(floatingButtonClearance());
}

void StaffListScreen::arrange() {
  // A desktop width shows the app-bar invite button and narrower widths show the floating one,
  // never both.
  const bool wide = AppLayout::isDesktop(this);
  inviteButton_->setVisible(wide);
  fab_->setVisible(!wide);
  const int padding = wide ? AppLayout::pagePadding(this) : 16;
  list_->setSpacing(0);
  list_->setContentsMargins(0, 0, 0, 0);
  states_->setContentsMargins(padding, 8, padding, 0);
  static_cast<StaffListView*>(list_)->setBottomRoom(floatingButtonClearance());
}

void StaffListScreen::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  arrange();
}

bool StaffListScreen::eventFilter(QObject* watched, QEvent* event) {
  // The page watches its parts while it is still being built, before the list exists.
  if (!list_) return Page::eventFilter(watched, event);
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* e = static_cast<QMouseEvent*>(event);
    // Only a left-button release inside a card's menu square opens the menu, and it is consumed so
    // the view does nothing more with it. On the owner's card, which has no icon, openMenu does
    // nothing.
    const QModelIndex index = list_->indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && index.isValid() &&
        StaffCardDelegate::menuButtonRect(list_->visualRect(index)).contains(e->position().toPoint())) {
      list_->setCurrentIndex(index);
      openMenu(index.row(), list_->viewport()->mapToGlobal(e->position().toPoint()));
      return true;
    }
  }
  if (watched == list_->viewport() && event->type() == QEvent::ContextMenu) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    const QModelIndex index = list_->indexAt(e->pos());
    if (index.isValid()) {
      list_->setCurrentIndex(index);
      openMenu(index.row(), e->globalPos());
    }
    // Context-menu events on the viewport are always consumed, even away from any card.
    return true;
  }
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* e = static_cast<QKeyEvent*>(event);
    // Enter opens the menu too: a card has no other action to run.
    const bool menuKey = e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() & Qt::ShiftModifier) ||
                         e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const QModelIndex index = list_->currentIndex();
    if (menuKey && index.isValid()) {
      const QRect rect = StaffCardDelegate::menuButtonRect(list_->visualRect(index));
      // A keyboard request opens the menu at the bottom-left of the card's menu square, as if that
      // button had been pressed.
      openMenu(index.row(), list_->viewport()->mapToGlobal(rect.bottomLeft()));
      return true;
    }
  }
  return Page::eventFilter(watched, event);
}

void StaffListScreen::openMenu(int row, const QPoint& globalPos) {
  if (row < 0 || row >= model_->rowCount()) return;
  // The member is copied, not referenced: each action captures it, and a later setMembers can
  // replace the model's list before they run.
  const StaffUser member = model_->memberAt(row);
  if (!StaffListModel::hasMenu(member)) return;
  // Only one menu is open at a time. Closing the old one deletes it, because every menu here is
  // set to delete on close.
  if (menu_) menu_->close();
  auto* menu = new ActionMenu(this);
  menu->setObjectName(QStringLiteral("staffMemberMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<StaffListScreen> self(this);
  if (member.isActive) {
    QAction* edit = menu->addAction(QStringLiteral("Edit permissions"));
    edit->setObjectName(QStringLiteral("staffEditPermissions"));
    // Only keys the server just listed: a member shown from the cache alone has none, and saving
    // from nothing would strip every permission.
    edit->setEnabled(model_->canEditPermissions(row));
    connect(edit, &QAction::triggered, this,
            [this, member] { detach(editThenReload(member), QStringLiteral("staff permissions")); });
    QAction* revoke = menu->addAction(QStringLiteral("Revoke access"));
    revoke->setObjectName(QStringLiteral("staffRevoke"));
    ActionMenu::setDestructive(revoke);
    connect(revoke, &QAction::triggered, this,
            [this, member] { detach(confirmThenRun(member, true), QStringLiteral("staff revoke")); });
  } else {
    QAction* reactivate = menu->addAction(QStringLiteral("Reactivate"));
    reactivate->setObjectName(QStringLiteral("staffReactivate"));
    connect(reactivate, &QAction::triggered, this,
            [this, member] { detach(confirmThenRun(member, false), QStringLiteral("staff reactivate")); });
  }
  // menu_ keeps the open menu for openedMenu() and for the close above.
  menu_ = menu;
  // The menu opens inside the window: from a card's button at the right edge it would hang
  // mostly past the window.
  QPoint at = globalPos;
  const int windowRight = window()->mapToGlobal(QPoint(window()->width(), 0)).x();
  const int windowLeft = window()->mapToGlobal(QPoint(0, 0)).x();
  // Example: window right edge at 1000, a 200-wide menu and a click at x 900. Since 1100 > 992, x
  // becomes max(windowLeft, 792), so the menu never starts left of the window.
  if (at.x() + menu->sizeHint().width() > windowRight - 8)
    at.setX(std::max(windowLeft, windowRight - 8 - menu->sizeHint().width()));
  menu->popup(at);
}

void StaffListScreen::openInvite() { detach(inviteThenReload(), QStringLiteral("staff invite")); }

QCoro::Task<> StaffListScreen::inviteThenReload() {
  QPointer<StaffListScreen> self(this);
  AppRouter* router = &container().read(routerProvider);
  auto pushing = router->push(Routes::staffInvite());
  co_await std::move(pushing);
  // The page can be destroyed while the invite page is open; self is then null and nothing more
  // touches this.
  if (!self) co_return;
  // The list reloads after every invite route ends, whatever its outcome.
  reload();
}

QCoro::Task<> StaffListScreen::editThenReload(StaffUser member) {
  QPointer<StaffListScreen> self(this);
  AppRouter* router = &container().read(routerProvider);
  auto* editor = new EditStaffPermissionsScreen(container(), member);
  auto pushing = router->pushPage(editor, QStringLiteral("staffPermissions"));
  const std::any result = co_await std::move(pushing);
  if (!self) co_return;
  // any_cast on a pointer answers null when the result is empty or not a bool, so a closed or
  // cancelled editor triggers no reload.
  if (const bool* saved = std::any_cast<bool>(&result); saved && *saved) reload();
}

QCoro::Task<> StaffListScreen::confirmThenRun(StaffUser member, bool revoke) {
  QPointer<StaffListScreen> self(this);
  ConfirmationSheetOptions options;
  if (revoke) {
    options.title = QStringLiteral("Revoke access");
    options.message = QStringLiteral("Revoke access for ") + member.name +
                      QStringLiteral("? They will no longer be able to log in until you reactivate them.");
    options.confirmLabel = QStringLiteral("Revoke access");
    options.isDestructive = true;
  } else {
    options.title = QStringLiteral("Reactivate staff");
    options.message = QStringLiteral("Reactivate ") + member.name +
                      QStringLiteral("? They will be able to log in again with their existing Staff ID.");
    options.confirmLabel = QStringLiteral("Reactivate");
  }
  auto asking = ConfirmationSheet::show(this, std::move(options));
  const bool confirmed = co_await std::move(asking);
  // A cancelled sheet, or a page gone during the question, ends the flow with no server call.
  if (!self || !confirmed) co_return;
  // The action captures copies of the notifier, id and flag rather than the member or the page's
  // fields. reload is handed to runAction as its follow-up.
  std::shared_ptr<StaffNotifier> staff = staff_;
  const QString id = member.id;
  runAction(
      this, ActionBusy::of(this),
      [staff, id, revoke] { return revoke ? staff->deactivateStaff(id) : staff->reactivateStaff(id); },
      [this] { reload(); });
}
