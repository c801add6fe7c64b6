/*
 * Builds the customer list page: a New button in the app bar, a search field, the customer list
 * inside pull-to-refresh and load-state views, and a floating New button. The customer notifier's
 * state flows one way into the page: render copies its rows and loading flag into the list and the
 * empty view, and runs on every notifier change, on auth changes and after relabelling. Typing
 * schedules a delayed search that sets the notifier's query, and scrolling asks the notifier for
 * the next page through the list's source callbacks. arrange picks the New button by permission
 * and window width and is rerun on resize, show and auth changes.
 */
#include "screens/customers/customer_list_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/sales_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/customers/customer_list_view.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/floating_action_button.h"
#include "widgets/list_end_room.h"
#include "widgets/load_states.h"
#include "widgets/search_field.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/run_action.h"
#include "widgets/shimmer.h"

namespace {
// The widest the page's content grows, handed to Page as its maxWidth.
constexpr int kMaxContentWidth = 1080;
}  // namespace

CustomerListScreen::CustomerListScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("customerList"), .maxWidth = kMaxContentWidth, .scrolls = false},
           parent),
      book_(container.read(customerProvider)) {
  newButton_ = new QPushButton;
  newButton_->setObjectName(QStringLiteral("customerNewButton"));
  newButton_->setCursor(Qt::PointingHandCursor);
  setVariant(newButton_, Variant::appBarFilled);
  // Run again on each theme change, so the icon keeps the theme's onPrimary colour.
  followTheme(newButton_, [this] {
    newButton_->setIcon(AppIcons::icon(QStringLiteral("person_add"), colors(this).onPrimary, 20));
  });
  connect(newButton_, &QPushButton::clicked, this, &CustomerListScreen::openNew);
  addAction(newButton_);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(12);
  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("customerSearchField"));
  // Clearing empties the field, which fires textChanged and so schedules a search for "".
  clearSearch_ = addSearchDecorations(search_, QStringLiteral("customerSearchClear"));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { onSearchChanged(text); });
  connect(clearSearch_, &QAction::triggered, this, [this] { search_->clear(); });
  column->addWidget(search_);

  list_ = new CustomerListView;
  list_->setObjectName(QStringLiteral("customerList"));
  // fromTop_ is made here, once the list exists; the member starts with no list.
  fromTop_ = SearchFromTop(list_);
  // The list reads hasMore from the notifier and calls loadMore to get the next page.
  list_->customers()->setSource([this] { return book_.state().hasMore; }, [this] { book_.loadMore(); });
  list_->setOnOpen([this](const Customer& customer) { openEdit(customer); });
  list_->setOnDelete([this](const Customer& customer) {
    // The confirmation and the delete run as a detached task, so the list's handler returns at
    // once.
    detach(deleteCustomer(customer), QStringLiteral("delete customer"));
  });
  // Pulling down awaits a full reload of the customers.
  auto* pull = new PullToRefreshArea(list_, [this] { return pullRefresh(); });
  // Eight shimmer rows stand in while loading; the empty view's title and text are set in render.
  auto* loading = new ShimmerListBody(8);
  loading->setObjectName(QStringLiteral("customerLoading"));
  states_ = new LoadStates({.name = QStringLiteral("customerStates"),
                            .loading = loading,
                            .empty = MessageView::Options{.name = QStringLiteral("customerEmpty"),
                                                          .icon = QStringLiteral("people"),
                                                          .hasAction = false,
                                                          .textName = QStringLiteral("customerEmptyDetail")},
                            .keepsContent = true},
                           pull, content);
  column->addWidget(states_, 1);
  setContent(content);

  fab_ = FloatingActionButton::create(QStringLiteral("customerFab"), QStringLiteral("person_add"), this);
  connect(fab_, &QPushButton::clicked, this, &CustomerListScreen::openNew);
  setFloatingButton(fab_);

  // Restores the notifier's last query into the field; the textChanged this fires schedules a wait
  // that does nothing, because the text already equals the query.
  search_->setText(book_.state().searchQuery);
  watchNotifier(book_, this, [this] { render(); });
  // A change of user or permission changes which buttons show and whether rows can be opened or
  // deleted.
  watchNotifier(container.read(authProvider), this, [this] {
    arrange();
    render();
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

void CustomerListScreen::relabel() {
  const auto& l = AppLocalizations::of(this);
  setTitle(l.text(QStringLiteral("Customers"), QStringLiteral("Wateja")));
  const QString add = l.text(QStringLiteral("New Customer"), QStringLiteral("Mteja Mpya"));
  newButton_->setText(add);
  newButton_->setAccessibleName(add);
  fab_->setToolTip(add);
  fab_->setAccessibleName(add);
  search_->setPlaceholderText(l.text(QStringLiteral("Search customers..."), QStringLiteral("Tafuta wateja...")));
  // The field is announced by its placeholder text.
  search_->setAccessibleName(search_->placeholderText());
  list_->customers()->setNoContactText(
      l.text(QStringLiteral("No contact info"), QStringLiteral("Hakuna maelezo ya mawasiliano")));
  // Rendered again so the empty view's texts follow the language.
  render();
}

bool CustomerListScreen::canManage() const {
  return container().read(authProvider).state().hasPermission(QStringLiteral("customers:manage"));
}

void CustomerListScreen::onSearchChanged(const QString& text) {
  // Every keystroke waits on its own; a wait whose text is no longer the field's does nothing,
  // so the search follows the last text that stood for the whole delay.
  auto* wait = new QTimer(this);
  // Named so tests can find the pending wait.
  wait->setObjectName(QStringLiteral("customerSearchWait"));
  wait->setSingleShot(true);
  // The clock scales the 300 ms delay, which tests shorten.
  wait->setInterval(Clock::instance().scaledMs(kSearchDelay));
  connect(wait, &QTimer::timeout, this, [this, wait, text] {
    // Each timer deletes itself once fired, so the timers of a burst of keystrokes do not stay on
    // the page.
    wait->deleteLater();
    // Typing "a", "an" and "ann" quickly starts three waits: the first two find the field at "ann"
    // and return, the last one searches. A text equal to the current query is not searched again.
    if (search_->text() != text || text == book_.state().searchQuery) return;
    // fromTop_ gets the shown rows' data before the query changes; render later passes the new
    // rows' data to fromTop_.shown.
    fromTop_.searching(book_.state().customers.constData());
    book_.setSearchQuery(text);
  });
  wait->start();
}

void CustomerListScreen::render() {
  const CustomerState& s = book_.state();
  const auto& l = AppLocalizations::of(this);
  list_->customers()->setRows(s.customers);
  fromTop_.shown(s.customers.constData(), s.isLoading);
  MessageView* empty = states_->emptyView();
  // With no search the empty view invites a first customer; with a search it suggests another
  // term.
  if (s.searchQuery.isEmpty()) {
    empty->setTitle(l.text(QStringLiteral("No customers yet"), QStringLiteral("Hakuna wateja bado")));
    empty->setText(l.text(QStringLiteral("Add your first customer to get started"),
                          QStringLiteral("Ongeza mteja wako wa kwanza kuanza")));
  } else {
    empty->setTitle(l.text(QStringLiteral("No customers found"), QStringLiteral("Hakuna wateja waliopatikana")));
    empty->setText(
        l.text(QStringLiteral("Try a different search term"), QStringLiteral("Jaribu neno tofauti la utafutaji")));
  }
  // The loading and empty flags both come straight from the notifier state rendered above.
  states_->showLoad({.loading = s.isLoading, .empty = s.customers.isEmpty()});
}

void CustomerListScreen::arrange() {
  // Without the permission neither New button shows and the list refuses open and delete.
  const bool manage = canManage();
  const bool desktop = AppLayout::isDesktop(this);
  // On a desktop-wide window the New button sits in the app bar; otherwise the floating button
  // shows.
  newButton_->setVisible(manage && desktop);
  fab_->setVisible(manage && !desktop);
  list_->setCanManage(manage);
  list_->setBottomRoom(16);  // beside the floating button's room, which the list keeps at its end
}

void CustomerListScreen::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  arrange();
}

void CustomerListScreen::showEvent(QShowEvent* e) {
  Page::showEvent(e);
  arrange();
}

void CustomerListScreen::keepBottomClear(int pixels) {
  // Does nothing before the list exists.
  if (list_) ListEndRoom::set(list_, pixels);
}

void CustomerListScreen::onFirstShow() { render(); }

// Starts the navigation to the new-customer form without awaiting it.
void CustomerListScreen::openNew() { container().read(routerProvider).pushDetached(Routes::newCustomer()); }

void CustomerListScreen::openEdit(const Customer& customer) {
  // The router is taken now and the task is static, so nothing of the page is touched after it
  // suspends.
  detach(pushEdit(&container().read(routerProvider), customer), QStringLiteral("edit customer"));
}

QCoro::Task<> CustomerListScreen::pushEdit(AppRouter* router, Customer customer) {
  auto opening = router->push(Routes::editCustomer(customer.id), std::any(customer));
  co_await std::move(opening);
}

QCoro::Task<> CustomerListScreen::deleteCustomer(Customer customer) {
  // The page can be closed while the sheet is open, so the guard is checked after the await before
  // runAction uses the page; the notifier pointer is taken before suspending.
  QPointer<CustomerListScreen> self(this);
  CustomerNotifier* book = &book_;
  const auto& l = AppLocalizations::of(this);
  // The name is quoted in the message: Ann becomes "Ann".
  const QString quoted = QStringLiteral("\"") + customer.name + QStringLiteral("\"");
  ConfirmationSheetOptions options{
      .title = l.text(QStringLiteral("Delete Customer"), QStringLiteral("Futa Mteja")),
      .message = l.text(QStringLiteral("Are you sure you want to delete %1? This action cannot be undone.").arg(quoted),
                        QStringLiteral("Una uhakika unataka kufuta %1? Hatua hii haiwezi kutenduliwa.").arg(quoted)),
      .confirmLabel = l.text(QStringLiteral("Delete"), QStringLiteral("Futa")),
      .isDestructive = true};
  auto asking = ConfirmationSheet::show(this, std::move(options));
  const bool confirmed = co_await std::move(asking);
  // A dismissed sheet deletes nothing.
  if (!self || !confirmed) co_return;
  // A failure is shown where it happened.
  runAction(this, ActionBusy::of(this), [book, id = customer.id] { return book->deleteCustomer(id); });
}

QCoro::Task<> CustomerListScreen::pullRefresh() {
  // The notifier pointer is taken before the await, so the task reads no member of the page once
  // it resumes.
  CustomerNotifier* book = &book_;
  auto loading = book->loadCustomers();
  co_await std::move(loading);
}
