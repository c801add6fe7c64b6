/*
 * Lists the business's branches as cards in a centred, scrolling column. It lets the user switch
 * the session to another active branch, and add a branch through a bottom sheet. load reads the
 * list from the branch service, passes the items to the auth notifier, stores the result and calls
 * render, which rebuilds every card and collects the Switch buttons. create refuses to start while
 * creating_ or switching_ is set, and switchTo while switching_ is set. setSwitching disables both
 * add controls and every Switch button while a switch runs. Each coroutine holds a QPointer to the
 * screen and stops if the screen is destroyed while it waits.
 */
#include "screens/settings/branch_management_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <utility>

#include "platform/detach.h"
#include "providers/auth_provider.h"
#include "providers/branch_creator.h"
#include "providers/dashboard_provider.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_bottom_sheet_content.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/busy_spinner.h"
#include "widgets/floating_action_button.h"
#include "widgets/form_field.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"

namespace {

// The width cap for both the page and the card column. The column's horizontal layout keeps it
// centred when the window is wider.
constexpr int kMaxContentWidth = 1080;
const QString kAddBranch = QStringLiteral("Add branch");

// Builds a flat, unparented button for the sheet's action row. Its text also serves as its
// accessible name.
QPushButton* sheetAction(const char* name, const QString& text) {
  auto* button = new QPushButton(text);
  button->setObjectName(QLatin1String(name));
  button->setAccessibleName(text);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(AppTypography::labelLarge().font());
  setVariant(button, Variant::sheetAction);
  return button;
}

struct NewBranch {
  QString name, code, location;  // trimmed
};

using SendBranch = std::function<QCoro::Task<Branch>(NewBranch)>;

// The new branch's name, short code (upper-cased as typed) and optional location. "Create" (or
// Enter in the last field) sends it and closes with the branch made; a failure shows as an error
// toast and keeps the sheet open with what was typed, so pressing again sends the same branch.
// Too short a name or code closes it with nothing, as "Cancel" does.
class AddBranchSheet : public AppBottomSheetContent {
 public:
  // The sheet's body is a new QWidget reached through child(). send_ is how the typed branch
  // leaves the sheet.
  explicit AddBranchSheet(SendBranch send) : AppBottomSheetContent(kAddBranch, new QWidget), send_(std::move(send)) {
    setObjectName(QStringLiteral("addBranchSheet"));
    auto* column = new QVBoxLayout(child());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    name_ = FormField::line(QStringLiteral("branchNameField"), child());
    name_->setCaption(QStringLiteral("Branch name"));
    code_ = FormField::line(QStringLiteral("branchCodeField"), child());
    code_->setCaption(QStringLiteral("Short code"));
    location_ = FormField::line(QStringLiteral("branchLocationField"), child());
    location_->setCaption(QStringLiteral("Location (optional)"));
    for (FormField* field : {name_, code_, location_}) column->addWidget(field);
    QLineEdit* code = code_->lineEdit();
    // textEdited fires only for user edits, not for setText, so the upper-casing does not trigger
    // itself again. The cursor is restored because setText moves it to the end. For example,
    // typing "a" at the end of "AB" gives "ABa", cursor 3; the field becomes "ABA" with the cursor
    // kept at 3.
    connect(code, &QLineEdit::textEdited, code, [code](const QString& text) {
      const QString upper = text.toUpper();
      if (upper == text) return;
      const int cursor = code->cursorPosition();
      code->setText(upper);
      code->setCursorPosition(cursor);
    });
    auto* cancel = sheetAction("addBranchCancel", QStringLiteral("Cancel"));
    create_ = sheetAction("addBranchCreate", QStringLiteral("Create"));
    setActions({cancel, create_});
    connect(cancel, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this); });
    connect(create_, &QPushButton::clicked, this, [this] { submit(); });
    // Return in the name or code field moves to the next field. Only Return in the location field
    // submits.
    connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] { code_->input()->setFocus(Qt::TabFocusReason); });
    connect(code, &QLineEdit::returnPressed, this, [this] { location_->input()->setFocus(Qt::TabFocusReason); });
    connect(location_->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    // Focus given to the sheet lands in the name input.
    setFocusProxy(name_->input());
  }

 protected:
  void showEvent(QShowEvent* event) override {
    AppBottomSheetContent::showEvent(event);
    // The first field takes the keyboard once the sheet is on screen.
    QTimer::singleShot(0, name_->input(), [input = name_->input()] { input->setFocus(Qt::OtherFocusReason); });
  }

 private:
  void submit() {
    // The fields are trimmed before the length check, so " A " counts as one character and closes
    // the sheet with nothing made.
    const NewBranch branch{name_->text().trimmed(), code_->text().trimmed(), location_->text().trimmed()};
    // Too short a name or code is dropped without a word.
    if (branch.name.size() < 2 || branch.code.size() < 2) {
      closeAppBottomSheet(this);
      return;
    }
    // create_ is disabled while the request runs. send_ and branch are captured by value, so the
    // request does not read the fields again. Only a success closes the sheet with the branch that
    // was made.
    runAction<Branch>(
        this, ActionBusy::disabling(create_), [send = send_, branch] { return send(branch); },
        [this](const Branch& made) { closeAppBottomSheet(this, made); });
  }

  SendBranch send_;
  FormField* name_;
  FormField* code_;
  FormField* location_;
  QPushButton* create_;
};

// One branch: the mark of the primary branch, name, code and location (or status), and at the end
// "Current" for the session's branch or "Switch" for another active one.
QWidget* branchCard(const Branch& branch, bool current, QWidget* parent, QPushButton** switchButton) {
  // The branch id goes into the object name, so each card has its own name.
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("branchCard_") + branch.id);
  setVariant(card, Variant::card);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(14);
  auto* icon = new AppIcon(branch.isPrimary ? QStringLiteral("store") : QStringLiteral("storefront"), 24, card);
  icon->setObjectName(QStringLiteral("branchIcon"));
  const bool primary = branch.isPrimary;
  // The primary flag is captured by value, and the colour is chosen from it each time the theme
  // callback runs.
  followTheme(icon, [icon, primary] { icon->setColor(primary ? colors(icon).primary : colors(icon).onSurfaceVariant); });
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* name = makeLabel(card, "titleMedium", branch.name);
  name->setObjectName(QStringLiteral("branchName"));
  QLabel* subtitle = makeLabel(card, "bodySmall", BranchManagementScreen::subtitleOf(branch), "muted");
  subtitle->setObjectName(QStringLiteral("branchSubtitle"));
  texts->addWidget(name);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  *switchButton = nullptr;
  // An inactive branch gets neither the chip nor a button, so its switchButton stays null and
  // render connects nothing for it.
  if (branch.isActive()) {
    if (current) {
      QLabel* chip = makeLabel(card, "labelMedium", QStringLiteral("Current"));
      chip->setObjectName(QStringLiteral("branchCurrentChip"));
      setVariant(chip, Variant::kicker);
      row->addWidget(chip);
    } else {
      auto* button = new QPushButton(QStringLiteral("Switch"), card);
      button->setObjectName(QStringLiteral("branchSwitchButton"));
      // The branch name in the accessible name tells the Switch buttons apart.
      button->setAccessibleName(QStringLiteral("Switch to ") + branch.name);
      button->setCursor(Qt::PointingHandCursor);
      setVariant(button, Variant::text);
      row->addWidget(button);
      *switchButton = button;
    }
  }
  return card;
}

}  // namespace

BranchManagementScreen::BranchManagementScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("branches"), .maxWidth = kMaxContentWidth, .scrolls = false}, parent),
      service_(container.read(branchServiceProvider)),
      creator_(container.read(branchCreatorProvider)) {
  setTitle(QStringLiteral("Branches"));
  auto* spinnerBox = new QWidget;
  auto* spinnerColumn = new QVBoxLayout(spinnerBox);
  // The spinner sits centred in its own box, and that box is the loading view.
  spinner_ = new BusySpinner(36, 3.5, spinnerBox);
  spinner_->setObjectName(QStringLiteral("branchesSpinner"));
  followTheme(spinner_, [this] { spinner_->setColor(colors(this).primary); });
  spinnerColumn->addWidget(spinner_, 0, Qt::AlignCenter);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("branchesList"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  // outer fills the scroll area's width, while listBody_ stops at kMaxContentWidth inside it.
  auto* outer = new QWidget(scroll_);
  outer->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(0, 0, 0, 0);
  listBody_ = new QWidget(outer);
  listBody_->setMaximumWidth(kMaxContentWidth);
  list_ = new QVBoxLayout(listBody_);
  list_->setSpacing(10);
  centre->addWidget(listBody_);
  scroll_->setWidget(outer);
  // A pull runs load again, and the pull area waits on the returned task.
  pull_ = new PullToRefreshArea(scroll_, [this] { return load(); });
  pull_->setObjectName(QStringLiteral("branchesPull"));
  // A failed read is toasted; the branches read before stay.
  states_ = new LoadStates({.name = QStringLiteral("branchesStates"), .loading = spinnerBox}, pull_);
  setContent(states_);

  // There are two add controls: add_ in the app bar for wide windows and the floating button for
  // narrow ones. arrange shows exactly one of them.
  add_ = new QPushButton(kAddBranch);
  add_->setObjectName(QStringLiteral("addBranchButton"));
  add_->setAccessibleName(kAddBranch);
  add_->setCursor(Qt::PointingHandCursor);
  setVariant(add_, Variant::appBarFilled);
  followTheme(add_, [this] { add_->setIcon(AppIcons::icon(QStringLiteral("add"), colors(this).onPrimary, 20)); });
  // Both add controls start the same create task. create itself refuses while another create or a
  // switch is under way.
  connect(add_, &QPushButton::clicked, this, [this] { detach(create(), QStringLiteral("add branch")); });
  addAction(add_);

  fab_ = FloatingActionButton::create(QStringLiteral("addBranchFab"), QStringLiteral("add"), this);
  fab_->setText(kAddBranch);
  fab_->setAccessibleName(kAddBranch);
  // The floating button is as wide as its label plus 72 pixels, at the standard floating-button
  // height.
  fab_->setFixedSize(fab_->fontMetrics().horizontalAdvance(kAddBranch) + 72, FloatingActionButton::kSize);
  connect(fab_, &QPushButton::clicked, this, [this] { detach(create(), QStringLiteral("add branch")); });
  setFloatingButton(fab_);

  // A session change re-renders, so the Current chip moves to the newly active branch.
  watchNotifier(container.read(authProvider), this, [this] { render(); });
  arrange();
  render();
}

// With code "HQ", no location and status "active", this gives "HQ · active". An empty location
// counts the same as none.
QString BranchManagementScreen::subtitleOf(const Branch& branch) {
  const QString location = branch.location.value_or(QString());
  return branch.code + QStringLiteral(" \u00b7 ") + (location.isEmpty() ? branch.status : location);
}

// The first read waits until the screen is first shown and does not start in the constructor.
void BranchManagementScreen::onFirstShow() { detach(load(), QStringLiteral("branches")); }

void BranchManagementScreen::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  arrange();
}

void BranchManagementScreen::arrange() {
  const bool wide = AppLayout::isDesktop(this);
  add_->setVisible(wide);
  fab_->setVisible(!wide);
  const int padding = AppLayout::pagePadding(this);
  // The bottom margin also keeps bottomClearance() free below the last card.
  list_->setContentsMargins(padding, padding, padding, padding + bottomClearance());
}

QCoro::Task<> BranchManagementScreen::load() {
  QPointer<BranchManagementScreen> self(this);
  AuthNotifier* auth = &container().read(authProvider);
  // The session is read before the request, so updateBranches receives the session that was
  // current when the list was asked for.
  const SessionTicket asked = auth->session();
  try {
    auto listing = service_.listBranches();
    BranchListResult result = co_await std::move(listing).unguarded();  // unowned: hand-guarded by `self`
    // Once the await returns the screen may be gone. A null self ends the coroutine without
    // touching any member.
    if (!self) co_return;
    auto update = auth->updateBranches(asked, result.items);
    co_await std::move(update);
    // The reply is also dropped if the screen is no longer shown, so render never runs for a page
    // that has been left.
    if (!self || !isStillShown()) co_return;
    result_ = std::move(result);
    loading_ = false;
    render();
  } catch (...) {
    const QString failure = ApiError::message(std::current_exception());
    if (!self || !isStillShown()) co_return;
    loading_ = false;
    render();
    showAppToast(this, failure, true);
  }
}

QCoro::Task<> BranchManagementScreen::create() {
  // A second press while a sheet is open, or during a switch, ends here at once.
  if (creating_ || switching_) co_return;
  creating_ = true;
  QPointer<BranchManagementScreen> self(this);
  BranchCreator* creator = &creator_;
  // sent is shared because the send function lives in the sheet. It records whether a request went
  // out even when the sheet returns no branch.
  auto sent = std::make_shared<bool>(false);
  SendBranch send = [creator, sent](NewBranch b) {
    *sent = true;
    return creator->create(std::move(b.name), std::move(b.code), std::move(b.location));
  };
  auto opened = showAppBottomSheet<Branch>(this, new AddBranchSheet(std::move(send)));
  const std::optional<Branch> made = co_await std::move(opened);
  if (!self) co_return;
  creating_ = false;
  // A sheet closed after a create whose answer was lost reads the list too: the branch may be
  // stored.
  if (!made && !*sent) co_return;
  // A made branch, or a request whose reply was lost, leads to a reload. A plain Cancel, or a name
  // or code under two characters, ends before this.
  auto reload = load();
  co_await std::move(reload);
}

void BranchManagementScreen::setSwitching(bool switching) {
  // The Switch buttons and both add controls are disabled for the whole switch, so no second
  // action can start.
  switching_ = switching;
  for (QPushButton* button : switchButtons_) button->setEnabled(!switching);
  add_->setEnabled(!switching);
  fab_->setEnabled(!switching);
  setBusy(switching);
}

void BranchManagementScreen::switchTo(const QString& branchId) {
  if (switching_) return;
  AuthNotifier* auth = &container().read(authProvider);
  QPointer<BranchManagementScreen> self(this);
  runAction(
      this, ActionBusy::calling([self](bool on) {
        // The busy callback checks self because the screen may be destroyed before the switch
        // ends.
        if (self) self->setSwitching(on);
      }),
      [auth, branchId] { return auth->switchBranch(branchId); },
      [this] {
        // The home's figures belong to the old branch; they load again for the new one.
        detach(container().read(dashboardProvider).loadDashboard(), QStringLiteral("dashboard after branch switch"));
        // The screen leaves only after the switch succeeds and the dashboard reload has started.
        leave();
      });
}

void BranchManagementScreen::render() {
  // The spinner shows only before the first result. A later reload keeps the existing cards
  // visible.
  states_->showLoad({.loading = loading_ && !result_});
  // Every item is taken out, including the trailing stretch. Card widgets are freed with
  // deleteLater, so a card whose button is still sending a signal is not destroyed under it.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old buttons go with their cards, so the list is rebuilt from the new cards below.
  switchButtons_.clear();
  if (result_) {
    const AuthState& session = container().read(authProvider).state();
    // With no active branch, activeId is empty.
    const QString activeId = session.activeBranch ? session.activeBranch->id : QString();
    for (const Branch& branch : result_->items) {
      QPushButton* switchButton = nullptr;
      list_->addWidget(branchCard(branch, branch.id == activeId, listBody_, &switchButton));
      if (switchButton) {
        const QString id = branch.id;
        connect(switchButton, &QPushButton::clicked, this, [this, id] { switchTo(id); });
        // A button created during a switch starts out disabled, matching those that setSwitching
        // has already turned off.
        switchButton->setEnabled(!switching_);
        switchButtons_ << switchButton;
      }
    }
  }
  // The stretch keeps the cards at the top of the column. The next render removes it along with
  // the cards.
  list_->addStretch(1);
}
