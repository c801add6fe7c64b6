/*
 * Builds the expenses page (three summary cards, a search box, a date-range chip, a category chip
 * strip and the day-grouped list) and redraws all of it from the expense list notifier's state in
 * render(), which runs on every notifier change and on theme, language and day changes. Controls
 * only send requests to the notifier: search text, chips, range, refresh and pull-to-refresh, and
 * delete; the notifier's new state then comes back through render(). Adding, editing and deleting
 * are allowed only with the "expenses:record" permission, checked again on each action and on auth
 * changes, show and resize. Before the add form opens, the ids already listed are kept, so that a
 * later render can find the new expense and scroll it into view.
 */
#include "screens/expenses/expense_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/day_turn.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/expense_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/expenses/expense_day_groups.h"
#include "screens/expenses/expense_list_view.h"
#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/date_range_picker_dialog.h"
#include "widgets/floating_action_button.h"
#include "widgets/list_end_room.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/run_action.h"
#include "widgets/shimmer.h"
#include "widgets/summary_stat_card.h"
#include "widgets/tab_order.h"
#include "widgets/text_label.h"

namespace {

// Passed to Page as its maxWidth.
constexpr int kMaxContentWidth = 1100;

// Flat small-icon button used for the range button and the chip's clear button; callers set the
// icon. The parent may be null when the button is handed to addAction.
QToolButton* chipButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(16, 16));
  return button;
}

// Deletes the expense; a refused delete brings the list back as the store has it.
QCoro::Task<> deleteOrReload(std::shared_ptr<ExpenseListNotifier> list, QString id, QPointer<QWidget> screen) {
  // The QPointer is checked because the coroutine can resume after the screen is gone. The reload
  // is detached so it does not hold up the rethrow, which passes the failure on to whoever awaits
  // this task.
  try {
    auto remove = list->deleteExpense(id);
    co_await std::move(remove);
  } catch (...) {
    if (screen) detach(list->load(), QStringLiteral("expense list load"));
    throw;
  }
}

}  // namespace

// The page itself does not scroll; the list view and the chip strip scroll on their own.
ExpenseListScreen::ExpenseListScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("expenseList"), .maxWidth = kMaxContentWidth, .scrolls = false}, parent),
      list_(container.read(expenseListProvider)) {
  // Shown only on desktop for a user who may record (updateActions); on other layouts the floating
  // button takes its place.
  addButton_ = new QPushButton;
  addButton_->setObjectName(QStringLiteral("expenseAddButton"));
  addButton_->setCursor(Qt::PointingHandCursor);
  setVariant(addButton_, Variant::appBarFilled);
  // followTheme runs the lambda again on theme changes, so the icon always takes the current
  // onPrimary colour.
  followTheme(addButton_,
              [this] { addButton_->setIcon(AppIcons::icon(QStringLiteral("add"), colors(this).onPrimary, 20)); });
  connect(addButton_, &QPushButton::clicked, this, &ExpenseListScreen::openAdd);
  addAction(addButton_);
  refreshButton_ = addIconAction(QStringLiteral("refresh"), QStringLiteral("expenseRefresh"));
  connect(refreshButton_, &QToolButton::clicked, this, &ExpenseListScreen::reload);
  // Its icon tells whether a range is set (drawn in render).
  rangeButton_ = chipButton("expenseRangeButton", nullptr);
  rangeButton_->setIconSize(QSize(24, 24));
  rangeButton_->setFixedSize(40, 40);
  addAction(rangeButton_);
  connect(rangeButton_, &QToolButton::clicked, this, &ExpenseListScreen::pickRange);

  // Content: cards, search, range chip, category chips, body.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 0);
  column->setSpacing(12);

  auto* cardRow = new QHBoxLayout;
  cardRow->setSpacing(12);
  // Index order 0 today, 1 week, 2 month matches the figures table in render(), which fills these
  // blank cards.
  const char* cardNames[] = {"expenseCardToday", "expenseCardWeek", "expenseCardMonth"};
  for (int i = 0; i < 3; ++i) {
    SummaryStatCard::Data blank;
    blank.index = i;
    auto* card = new SummaryStatCard(blank, content);
    card->setObjectName(QLatin1String(cardNames[i]));
    cards_ << card;
    cardRow->addWidget(card, 1);
  }
  column->addLayout(cardRow);

  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("expenseSearch"));
  search_->setClearButtonEnabled(true);
  QAction* magnifier = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  followTheme(search_, [this, magnifier] {
    magnifier->setIcon(AppIcons::icon(QStringLiteral("search"), colors(this).onSurfaceVariant, 20));
  });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Skips the request when the query already matches the state, so text equal to the current
    // query does not search again.
    if (text == list_->state().searchQuery) return;
    // Hands over the current list's data pointer before the query changes; render() later passes
    // the new list's pointer to fromTop_.shown.
    fromTop_.searching(list_->state().expenses.constData());
    list_->setSearchQuery(text);
  });
  column->addWidget(search_);

  // Hidden until render() finds a range in the state.
  rangeChip_ = new QWidget(content);
  rangeChip_->setObjectName(QStringLiteral("expenseRangeChip"));
  setVariant(rangeChip_, Variant::outlinedBox);
  rangeChip_->setAttribute(Qt::WA_StyledBackground);
  auto* chipRow = new QHBoxLayout(rangeChip_);
  chipRow->setContentsMargins(10, 2, 4, 2);
  chipRow->setSpacing(6);
  auto* chipIcon = new QLabel(rangeChip_);
  followTheme(chipIcon, [chipIcon] {
    chipIcon->setPixmap(AppIcons::icon(QStringLiteral("calendar_today"), colors(chipIcon).primary, 16).pixmap(16, 16));
  });
  rangeText_ = makeLabel(rangeChip_, "labelLarge");
  rangeText_->setObjectName(QStringLiteral("expenseRangeText"));
  rangeClear_ = chipButton("expenseRangeClear", rangeChip_);
  followTheme(rangeClear_, [this] {
    rangeClear_->setIcon(AppIcons::icon(QStringLiteral("close"), colors(this).onSurfaceVariant, 16));
  });
  connect(rangeClear_, &QToolButton::clicked, this,
          [this] { detach(list_->setRange(std::nullopt, std::nullopt), QStringLiteral("clear expense range")); });
  chipRow->addWidget(chipIcon);
  chipRow->addWidget(rangeText_);
  chipRow->addWidget(rangeClear_);
  rangeChip_->hide();
  column->addWidget(rangeChip_, 0, Qt::AlignLeft);

  // Hidden until renderCategories() finds categories; its height is fixed at 48 so the strip never
  // grows with its chips.
  auto* chipScroll = new QScrollArea(content);
  chipScroll->setObjectName(QStringLiteral("expenseCategoryChips"));
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setFixedHeight(48);
  chipScroll->setFocusPolicy(Qt::NoFocus);  // a strip, not a Tab stop: Tab goes along its chips
  // setWidget reparents chipRow_ into the scroll area's viewport, which is why renderCategories()
  // reaches the scroll area through parentWidget() twice.
  chipRow_ = new QWidget(chipScroll);
  chipRow_->setAutoFillBackground(false);
  chipLayout_ = new QHBoxLayout(chipRow_);
  chipLayout_->setContentsMargins(0, 4, 0, 4);
  chipLayout_->setSpacing(8);
  chipScroll->setWidget(chipRow_);
  chipScroll->viewport()->setAutoFillBackground(false);
  chipScroll->hide();
  column->addWidget(chipScroll);

  listView_ = new ExpenseListView;
  fromTop_ = SearchFromTop(listView_);
  // The pull area awaits refresh(), so its spinner lasts as long as the load.
  pull_ = new PullToRefreshArea(listView_, [this] { return refresh(); });
  pull_->setObjectName(QStringLiteral("expensePull"));
  // LoadStates shows one of loading, error, empty, no-match or the list itself; the no-match view
  // has no action button, while the empty view's button is the add action.
  body_ = new LoadStates({.name = QStringLiteral("expenseBody"),
                          .empty = MessageView::Options{.name = QStringLiteral("expenseEmpty"),
                                                        .icon = QStringLiteral("receipt_long"),
                                                        .textName = QStringLiteral("expenseEmptyDetail")},
                          .noMatch = MessageView::Options{.name = QStringLiteral("expenseNoMatch"),
                                                          .icon = QStringLiteral("search"),
                                                          .hasAction = false,
                                                          .textName = QStringLiteral("expenseNoMatchDetail")},
                          .error = MessageView::Options{.name = QStringLiteral("expenseError"),
                                                        .icon = QStringLiteral("error_outline"),
                                                        .error = true},
                          .errorInTitle = true},
                         pull_, content);
  connect(body_, &LoadStates::retryPressed, this, &ExpenseListScreen::reload);
  // The buttons and views are kept only so relabel() and updateActions() can set their text and
  // visibility.
  retry_ = body_->errorView()->actionButton();
  emptyView_ = body_->emptyView();
  emptyAdd_ = emptyView_->actionButton();
  connect(emptyView_, &MessageView::actionPressed, this, &ExpenseListScreen::openAdd);
  followTheme(emptyAdd_,
              [this] { emptyAdd_->setIcon(AppIcons::icon(QStringLiteral("add"), colors(this).onPrimary, 20)); });
  noMatchView_ = body_->noMatchView();
  connect(listView_, &ExpenseListView::tapped, this, &ExpenseListScreen::openExpense);
  // The view asks for the next page as it nears the end of the rows read.
  listView_->expenseModel()->setSource([this] { return list_->state().hasMore; }, [this] { list_->loadMore(); });
  connect(listView_, &ExpenseListView::deleteRequested, this, &ExpenseListScreen::askDelete);
  column->addWidget(body_, 1);

  setContent(content);

  // Made after the content so that Tab reaches it after the list, where it floats.
  fab_ = FloatingActionButton::create(QStringLiteral("expenseFab"), QStringLiteral("add"), this);
  connect(fab_, &QPushButton::clicked, this, &ExpenseListScreen::openAdd);
  setFloatingButton(fab_);
  // Hidden until updateActions() decides between it and the app-bar button.
  fab_->hide();

  // Every change in the notifier's state goes through render().
  watchNotifier(*list_, this, [this] { render(); });
  // The cards and the day labels count from today: drawn again when the day turns.
  connect(new DayTurn(this), &DayTurn::turned, this, [this] {
    render();
    // reread() fetches the totals again, because today's, this week's and this month's figures
    // change when the day changes.
    detach(list_->reread(), QStringLiteral("expense totals after midnight"));
  });
  // A change in permissions shows or hides the add controls and turns the list's row actions on or
  // off.
  watchNotifier(container.read(authProvider), this, [this] { updateActions(); });
  followTheme(this, [this] { render(); });
  // render() runs after relabel() because the card labels and the "All" chip take their text
  // there.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) {
    relabel();
    render();
  });
  // Sets the controls' visibility before the first show.
  updateActions();
}

ExpenseListScreen::~ExpenseListScreen() = default;

// Reads the auth state fresh on each call, so every action checks the permission as it stands at
// that moment.
bool ExpenseListScreen::canRecord() const {
  return container().read(authProvider).state().hasPermission(QStringLiteral("expenses:record"));
}

// The first load waits until the page is first shown.
void ExpenseListScreen::onFirstShow() { reload(); }

// The choice between desktop and mobile controls depends on the page's size, so it is made again
// on show and after each resize.
void ExpenseListScreen::showEvent(QShowEvent* e) {
  updateActions();
  Page::showEvent(e);
}

void ExpenseListScreen::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  updateActions();
}

// Exactly one of the app-bar button and the floating button can show; the empty view's button
// follows the permission alone, and without it the list's swipe, keys and menu do nothing.
void ExpenseListScreen::updateActions() {
  const bool record = canRecord();
  const bool desktop = AppLayout::isDesktop(this);
  addButton_->setVisible(record && desktop);
  fab_->setVisible(record && !desktop);
  emptyAdd_->setVisible(record);
  listView_->setActionsEnabled(record);
}

void ExpenseListScreen::relabel() {
  // l.text takes the English text first and the Swahili second.
  const AppLocalizations& l = AppLocalizations::of(this);
  setTitle(l.text(QStringLiteral("Expenses"), QStringLiteral("Matumizi")));
  const QString add = l.text(QStringLiteral("Add Expense"), QStringLiteral("Ongeza Gharama"));
  for (QPushButton* button : {addButton_, emptyAdd_}) {
    button->setText(add);
    button->setAccessibleName(add);
  }
  fab_->setAccessibleName(add);
  fab_->setToolTip(add);
  refreshButton_->setAccessibleName(l.text(QStringLiteral("Refresh"), QStringLiteral("Onyesha upya")));
  refreshButton_->setToolTip(refreshButton_->accessibleName());
  const QString range = l.text(QStringLiteral("Filter by date range"), QStringLiteral("Chuja kwa muda"));
  rangeButton_->setToolTip(range);
  rangeButton_->setAccessibleName(range);
  const QString hint = l.text(QStringLiteral("Search expenses…"), QStringLiteral("Tafuta gharama…"));
  search_->setPlaceholderText(hint);
  search_->setAccessibleName(hint);
  rangeClear_->setAccessibleName(l.text(QStringLiteral("Clear date range"), QStringLiteral("Futa muda")));
  retry_->setText(l.text(QStringLiteral("Retry"), QStringLiteral("Jaribu tena")));
  retry_->setAccessibleName(retry_->text());
  emptyView_->setTitle(
      l.text(QStringLiteral("No expenses found"), QStringLiteral("Hakuna matumizi yaliyopatikana")));
  emptyView_->setText(l.text(QStringLiteral("Tap the + button to add an expense."),
                             QStringLiteral("Bonyeza kitufe cha + kuongeza matumizi.")));
  noMatchView_->setTitle(
      l.text(QStringLiteral("No matching expenses"), QStringLiteral("Hakuna gharama zinazolingana")));
  noMatchView_->setText(l.text(QStringLiteral("Try a different search term or clear filters."),
                               QStringLiteral("Jaribu neno lingine au futa vichujio.")));
  // Emptying the key makes the next renderCategories() rebuild the chips, so the "All" chip takes
  // the new language.
  categoriesShown_.clear();  // the "All" chip's label
}

void ExpenseListScreen::render() {
  const ExpenseListState& s = list_->state();
  const AppLocalizations& l = AppLocalizations::of(this);
  const AppColorScheme& c = colors(this);
  const QDateTime now = Clock::instance().now();
  // Local date used for the day headers and the "Today" labels in the rows.
  const QDate today = now.toLocalTime().date();

  const ExpenseSummary& summary = s.summary;
  const struct {
    const char* english;
    const char* swahili;
    double total;
    const char* icon;
  } figures[] = {{"Today", "Leo", summary.today, "today"},
                 {"This Week", "Wiki Hii", summary.week, "date_range"},
                 {"This Month", "Mwezi Huu", summary.month, "calendar_today"}};
  for (int i = 0; i < 3; ++i) {
    // Only the first card, Today, is drawn filled with the primary colour.
    const bool filled = i == 0;
    SummaryStatCard::Data data;
    data.index = i;
    data.label = l.text(QLatin1String(figures[i].english), QLatin1String(figures[i].swahili));
    data.value = formatTzs(figures[i].total);
    data.icon = QLatin1String(figures[i].icon);
    data.backgroundColor = filled ? c.primary : c.surface;
    data.iconColor = filled ? c.onPrimary : c.primary;
    data.valueColor = filled ? c.onPrimary : c.onSurface;
    // Its label is onPrimary at 82% opacity.
    data.labelColor = filled ? withAlpha(c.onPrimary, 0.82) : c.onSurfaceVariant;
    cards_[i]->setData(std::move(data));
  }

  const bool ranged = s.hasRange();
  rangeButton_->setIcon(ranged ? AppIcons::icon(QStringLiteral("event"), c.primary)
                               : AppIcons::icon(QStringLiteral("calendar_today"), c.onSurface));
  rangeChip_->setVisible(ranged);
  // rangeStart and rangeEnd are dereferenced only when hasRange() holds.
  if (ranged)
    rangeText_->setText(ExpenseDays::shortDate(s.rangeStart->toLocalTime().date()) + QStringLiteral("  →  ") +
                        ExpenseDays::shortDate(s.rangeEnd->toLocalTime().date()));

  renderCategories();

  // LoadStates picks its view from these flags.
  body_->showLoad({.loading = s.loading, .error = s.errorText, .empty = s.expenses.isEmpty(), .filtered = s.anyExpense});
  // The rows are rebuilt next, so any row left swiped is put back first.
  listView_->resetSwipe();
  listView_->expenseModel()->setExpenses(s.expenses, s.dayTotals, today, l);
  // Gives SearchFromTop the new list's data pointer and the loading flag, to compare with what it
  // got in searching().
  fromTop_.shown(s.expenses.constData(), s.loading);
  // Called on every render, so an added expense that arrives with a later load is still found and
  // scrolled to.
  showAddedExpense();
}

void ExpenseListScreen::renderCategories() {
  const ExpenseListState& s = list_->state();
  // The key holds the selection (or \x01 for none) and each category as \x02 id \x03 name. For
  // example, no selection and category "a" named "Fuel" give "\x01\x02a\x03Fuel". The chips are
  // rebuilt only when this key changes.
  QString key = s.selectedCategoryId.value_or(QStringLiteral("\x01"));
  for (const ExpenseCategory& category : s.categories)
    key += QLatin1Char('\x02') + category.id + QLatin1Char('\x03') + category.name;
  auto* scroll = chipRow_->parentWidget() ? chipRow_->parentWidget()->parentWidget() : nullptr;
  // Visibility is set on every call, including those that return early below.
  if (scroll) scroll->setVisible(!s.categories.isEmpty());
  if (key == categoriesShown_) return;
  categoriesShown_ = key;
  // Takes out every item, including the trailing stretch, which has no widget; each layout item is
  // freed here.
  while (QLayoutItem* item = chipLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // gone from the picture now, freed once its click has returned
      w->deleteLater();
    }
    delete item;
  }
  const AppLocalizations& l = AppLocalizations::of(this);
  // A nullopt id is the "All" chip and clears the category filter.
  auto addChip = [this](const QString& name, const QString& label, bool selected, std::optional<QString> id) {
    auto* chip = new QPushButton(label, chipRow_);
    chip->setObjectName(name);
    chip->setAccessibleName(label);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    setVariant(chip, Variant::chip);
    // Every road to a chip (a click, a key, an assistive tool's press or toggle) flips its check;
    // the flip only asks for the category, and a chosen chip never turns off.
    connect(chip, &QPushButton::toggled, this, [this, chip, id](bool checked) {
      // The chip is checked again under a signal blocker so that setChecked does not fire toggled
      // a second time; selectCategory is still asked, even for a click on the chip that is already
      // selected.
      if (!checked) {
        const QSignalBlocker quiet(chip);
        chip->setChecked(true);
      }
      detach(list_->selectCategory(id), QStringLiteral("expense category chip"));
    });
    chipLayout_->addWidget(chip);
  };
  addChip(QStringLiteral("expenseChipAll"), l.text(QStringLiteral("All"), QStringLiteral("Zote")),
          !s.selectedCategoryId, std::nullopt);
  for (const ExpenseCategory& category : s.categories)
    addChip(QStringLiteral("expenseChip_") + category.id, category.name, s.selectedCategoryId == category.id,
            category.id);
  // The stretch keeps the chips packed at the left.
  chipLayout_->addStretch(1);
  // Tab runs from the range chip along the strip, then into the list.
  QList<QWidget*> order{rangeClear_};
  // The stretch item has no widget and is skipped.
  for (int i = 0; i < chipLayout_->count(); ++i)
    if (QWidget* chip = chipLayout_->itemAt(i)->widget()) order << chip;
  order << listView_;
  chainTabOrder(order);
}

// Fire-and-forget load for the refresh button, the error view's retry, the first show and the
// return from the forms.
void ExpenseListScreen::reload() { detach(list_->load(), QStringLiteral("expense list load")); }

// Awaited, unlike reload(), so the pull area's task ends when the load ends.
QCoro::Task<> ExpenseListScreen::refresh() {
  auto load = list_->load();
  co_await std::move(load);
}

void ExpenseListScreen::keepBottomClear(int pixels) {
  if (listView_) ListEndRoom::set(listView_, pixels);
}

// Checked here as well as in updateActions(), because tests and the preview call it directly.
void ExpenseListScreen::openAdd() {
  if (!canRecord()) return;
  detach(addExpense(), QStringLiteral("add expense"));
}

QCoro::Task<> ExpenseListScreen::addExpense() {
  // The push is awaited until the form closes, and the screen may have been destroyed by then.
  QPointer self(this);
  // Snapshot of the ids listed before the form opens; the new expense is the first listed id
  // missing from this set.
  QSet<QString> listed;
  for (const Expense& e : list_->state().expenses) listed.insert(e.id);
  auto push = container().read(routerProvider).push(Routes::newExpense());
  co_await std::move(push);
  if (!self) co_return;
  // The form has stored the expense before it closed: it is listed now or at the next read.
  listedBeforeAdd_ = std::move(listed);
  // If the store already lists the new expense, showAddedExpense scrolls to it at once; otherwise
  // the render after this reload calls it again.
  reload();
  showAddedExpense();
}

void ExpenseListScreen::showAddedExpense() {
  if (!listedBeforeAdd_) return;
  const ExpenseListState& s = list_->state();
  // Takes the first expense in state order whose id was not listed before.
  const auto added = std::find_if(s.expenses.cbegin(), s.expenses.cend(),
                                  [this](const Expense& e) { return !listedBeforeAdd_->contains(e.id); });
  if (added == s.expenses.cend()) {
    // Read and still not there: nothing was added (the form was left without saving).
    if (!s.loading && !list_->hasRunningLoads()) listedBeforeAdd_.reset();
    return;
  }
  // Dropped before scrolling so that later renders do not scroll back to it.
  listedBeforeAdd_.reset();
  ExpenseListModel* model = listView_->expenseModel();
  const int row = model->rowOf(added->id);
  // If the model has no such row, nothing scrolls, and the snapshot is already gone so no later
  // render tries again.
  if (row < 0) return;
  // With its day's header over it when that is the row above.
  const bool headed = row > 0 && model->item(row - 1).header;
  // The first scroll puts the header (or the row) at the top; the second, with the default
  // EnsureVisible, brings the row back into sight if the viewport is too short for both.
  listView_->scrollTo(model->index(headed ? row - 1 : row, 0), QAbstractItemView::PositionAtTop);
  listView_->scrollTo(model->index(row, 0));
}

void ExpenseListScreen::openExpense(const QString& id) {
  // The permission is checked again because tests and the preview call this directly.
  if (!canRecord()) return;
  const ExpenseListState& s = list_->state();
  const auto it = std::find_if(s.expenses.cbegin(), s.expenses.cend(), [&](const Expense& e) { return e.id == id; });
  if (it == s.expenses.cend()) return;
  // The comparison uses the local date; any other day only gets a toast.
  if (!ExpenseDays::isToday(*it, Clock::instance().now().toLocalTime().date())) {
    showAppToast(this, AppLocalizations::of(this).text(QStringLiteral("Only today's expenses can be edited."),
                                                       QStringLiteral("Matumizi ya leo tu yanaweza kuhaririwa.")));
    return;
  }
  detach(editExpense(*it), QStringLiteral("edit expense"));
}

// Takes the expense by value because the coroutine outlives the caller's reference into the state.
QCoro::Task<> ExpenseListScreen::editExpense(Expense expense) {
  QPointer self(this);
  auto push = container().read(routerProvider).push(Routes::editExpense(expense.id), expense);
  co_await std::move(push);
  if (!self) co_return;
  // Reloads after the form closes, whether or not anything was saved.
  reload();
}

void ExpenseListScreen::askDelete(const QString& id) {
  if (!canRecord()) return;
  detach(confirmDelete(id), QStringLiteral("delete expense"));
}

// Takes the id by value because the coroutine outlives the caller's argument.
QCoro::Task<> ExpenseListScreen::confirmDelete(QString id) {
  QPointer self(this);
  // This reference is used only before the await below.
  const AppLocalizations& l = AppLocalizations::of(this);
  ConfirmationSheetOptions options{
      .title = l.text(QStringLiteral("Delete Expense"), QStringLiteral("Futa Matumizi")),
      .message = l.text(QStringLiteral("Are you sure you want to delete this expense? This cannot be undone."),
                        QStringLiteral("Una uhakika unataka kufuta matumizi haya? Hatua hii haiwezi kutenduliwa.")),
      .confirmLabel = l.text(QStringLiteral("Delete"), QStringLiteral("Futa")),
      .isDestructive = true};
  auto ask = ConfirmationSheet::show(this, std::move(options));
  const bool confirmed = co_await std::move(ask);
  if (!self) co_return;
  // The swiped row stayed aside while the sheet was open; it slides back whatever the answer is.
  listView_->resetSwipe();
  if (!confirmed) co_return;
  // The task holds its own share of the notifier, which deleteOrReload keeps while it runs.
  std::shared_ptr<ExpenseListNotifier> list = list_;
  // runAction gets the page's busy state and a toast for success; a failed delete also reloads the
  // list inside deleteOrReload.
  runAction(
      this, ActionBusy::of(this),
      [this, list, id]() -> QCoro::Task<> { return deleteOrReload(list, id, this); },
      [this] {
        showAppToast(this,
                     AppLocalizations::of(this).text(QStringLiteral("Expense deleted"), QStringLiteral("Matumizi yamefutwa")));
      });
}

void ExpenseListScreen::pickRange() { detach(chooseRange(), QStringLiteral("expense date range")); }

QCoro::Task<> ExpenseListScreen::chooseRange() {
  QPointer self(this);
  // Used only before the await, to seed the dialog with the current range.
  const ExpenseListState& s = list_->state();
  std::optional<DateTimeRange> initial;
  if (s.hasRange()) initial = DateTimeRange{*s.rangeStart, *s.rangeEnd};
  auto pick = DateRangePickerDialog::show(this, initial);
  const std::optional<DateTimeRange> chosen = co_await std::move(pick);
  // A cancelled dialog yields nullopt and leaves the range as it is.
  if (!self || !chosen) co_return;
  auto apply = list_->setRange(chosen->start, chosen->end);
  co_await std::move(apply);
}
