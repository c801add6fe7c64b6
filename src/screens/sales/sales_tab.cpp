/*
 * Builds the Sales tab: three summary cards, a search field, the day-grouped order list with
 * loading and empty states, and the controls that start a new sale. All data comes from the sales
 * notifier through the container. Its changes call render, which refreshes the cards and, when
 * something changed, hands the orders to the model. Changes in auth call arrange, which shows the
 * create controls only with the sales:record permission and places them by layout. Search text
 * goes to setSearchQuery, further pages load as the list scrolls, and picking an order pushes its
 * route.
 */
#include "screens/sales/sales_tab.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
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
#include "screens/sales/order_card_delegate.h"
#include "screens/sales/order_list_model.h"
#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/floating_action_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/list_end_room.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/search_field.h"
#include "widgets/shimmer.h"
#include "widgets/summary_stat_card.h"
#include "widgets/text_label.h"

namespace {

constexpr int kMaxContentWidth = 1320;

// Below the last card, besides the floating controls' room.
constexpr int kListEnd = 8;

}  // namespace

SalesTab::SalesTab(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("sales"), .maxWidth = kMaxContentWidth, .scrolls = false}, parent),
      container_(container) {
  // A tab of the main layout, not a page of its own.
  setObjectName(QStringLiteral("salesTab"));
  buildTitleBar();

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("salesContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(12);

  auto* cardsRow = new QHBoxLayout;
  cardsRow->setSpacing(12);
  // The names, the index given to each blank card and renderCards' data array all follow the order
  // today, transactions, credit; cards_[2] is the credit card that renderCards hides.
  const char* names[] = {"salesTodayCard", "salesTransactionsCard", "salesCreditCard"};
  for (int i = 0; i < 3; ++i) {
    SummaryStatCard::Data blank;
    blank.index = i;
    auto* card = new SummaryStatCard(blank, content);
    card->setObjectName(QLatin1String(names[i]));
    cards_ << card;
    cardsRow->addWidget(card, 1);
  }
  column->addLayout(cardsRow);

  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("salesSearchField"));
  clearSearch_ = addSearchDecorations(search_, QStringLiteral("salesSearchClear"));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
  // With signals blocked, the textChanged connection does not run, so search is called only once,
  // here, and the clear action has to be hidden by hand.
  connect(clearSearch_, &QAction::triggered, this, [this] {
    const QSignalBlocker quiet(search_);
    search_->clear();
    clearSearch_->setVisible(false);
    search(QString());
  });
  column->addWidget(search_);

  list_ = new QListView(content);
  list_->setObjectName(QStringLiteral("salesOrderList"));
  // fromTop_ learns of a new search from search() and of each shown list from renderList. The
  // orders' data pointer tells it one list from another.
  fromTop_ = SearchFromTop(list_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows are laid out a batch at a time, so a long history costs its first frame nothing.
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(200);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  // The model is a child of the list, so it goes when the list goes.
  model_ = new OrderListModel(list_);
  // Further pages are read as the view scrolls near the end of what is read.
  model_->setSource([this] { return container_.read(salesProvider).state().hasMore; },
                    [this] { container_.read(salesProvider).loadMore(); });
  list_->setModel(model_);
  list_->setItemDelegate(new OrderCardDelegate(list_));
  // Both clicks and keyboard activation open an order; openOrder ignores header rows.
  connect(list_, &QListView::clicked, this, &SalesTab::openOrder);
  connect(list_, &QListView::activated, this, &SalesTab::openOrder);
  // The pull completes at once: the title bar's button reloads.
  pull_ = new PullToRefreshArea(list_, &SalesTab::pullRefresh);
  pull_->setObjectName(QStringLiteral("salesPullToRefresh"));
  auto* loading = new ShimmerListBody(8);
  loading->setObjectName(QStringLiteral("salesLoading"));
  states_ = new LoadStates({.name = QStringLiteral("salesStates"),
                            .loading = loading,
                            .empty = MessageView::Options{.name = QStringLiteral("salesEmpty"),
                                                          .icon = QStringLiteral("receipt_long"),
                                                          .textName = QStringLiteral("salesEmptyDetail"),
                                                          .actionName = QStringLiteral("salesEmptyCreateButton")}},
                           pull_, content);
  QPushButton* emptyCreate = states_->emptyView()->actionButton();
  // The icon is made again after a theme switch so it uses the new onPrimary colour.
  followTheme(emptyCreate,
              [emptyCreate] { emptyCreate->setIcon(AppIcons::icon(QStringLiteral("add"), colors(emptyCreate).onPrimary, 20)); });
  connect(states_->emptyView(), &MessageView::actionPressed, this, [this] { push(Routes::newSale()); });
  column->addWidget(states_, 1);

  setContent(content);

  fab_ = FloatingActionButton::create(QStringLiteral("salesFab"), QStringLiteral("add"), this);
  connect(fab_, &QPushButton::clicked, this, [this] { push(Routes::newSale()); });
  setFloatingButton(fab_);

  SalesNotifier& sales = container_.read(salesProvider);
  // textChanged is already connected, but search returns early because the text equals the stored
  // query, so restoring the field sends nothing to the notifier.
  search_->setText(sales.state().searchQuery);
  watchNotifier(sales, this, [this] { render(); });
  // Each load error shows as a toast, and then the notifier's error is cleared.
  toastLoadErrors(sales, [](const SalesState& s) { return s.errorMessage; }, [&sales] { sales.clearError(); });
  watchNotifier(container_.read(authProvider), this, [this] { arrange(); });
  // The cards carry the theme's colours as data: painted anew after a switch.
  followTheme(this, [this] { renderCards(container_.read(salesProvider).state()); });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

void SalesTab::buildTitleBar() {
  createButton_ = new QPushButton;
  createButton_->setObjectName(QStringLiteral("salesCreateButton"));
  createButton_->setCursor(Qt::PointingHandCursor);
  setVariant(createButton_, Variant::appBarFilled);
  followTheme(createButton_,
              [this] { createButton_->setIcon(AppIcons::icon(QStringLiteral("add"), colors(this).onPrimary, 20)); });
  connect(createButton_, &QPushButton::clicked, this, [this] { push(Routes::newSale()); });
  addAction(createButton_);
  refreshButton_ = addIconAction(QStringLiteral("refresh"), QStringLiteral("salesRefreshButton"));
  connect(refreshButton_, &QToolButton::clicked, this,
          [this] { detach(container_.read(salesProvider).refresh(), QStringLiteral("sales refresh")); });
}

// Sets every text that depends on the language, then renders again. renderList sees the new
// localeName and hands the orders to the model again, so the day labels follow the language.
void SalesTab::relabel() {
  const auto& l = AppLocalizations::of(this);
  setTitle(l.text(QStringLiteral("Sales"), QStringLiteral("Mauzo")));
  const QString create = l.text(QStringLiteral("Create Sale"), QStringLiteral("Anza Uuzaji"));
  createButton_->setText(create);
  createButton_->setAccessibleName(create);
  MessageView* empty = states_->emptyView();
  empty->actionButton()->setText(create);
  empty->actionButton()->setAccessibleName(create);
  fab_->setToolTip(create);
  fab_->setAccessibleName(create);
  refreshButton_->setToolTip(l.text(QStringLiteral("Refresh"), QStringLiteral("Onyesha upya")));
  refreshButton_->setAccessibleName(refreshButton_->toolTip());
  search_->setPlaceholderText(l.text(QStringLiteral("Search orders..."), QStringLiteral("Tafuta oda...")));
  search_->setAccessibleName(search_->placeholderText());
  clearSearch_->setToolTip(l.text(QStringLiteral("Clear"), QStringLiteral("Futa")));
  empty->setTitle(l.text(QStringLiteral("No orders yet"), QStringLiteral("Hakuna oda bado")));
  empty->setText(l.text(QStringLiteral("Create your first sale to get started"),
                        QStringLiteral("Anza kwa kuuza kitu cha kwanza")));
  render();
}

bool SalesTab::canRecord() const {
  return container_.read(authProvider).state().hasPermission(QStringLiteral("sales:record"));
}

void SalesTab::render() {
  const SalesState& s = container_.read(salesProvider).state();
  renderCards(s);
  renderList(s);
}

void SalesTab::renderCards(const SalesState& s) {
  const auto& l = AppLocalizations::of(this);
  const auto& c = colors(this);
  const auto& sc = semanticColors(this);
  const OrderCounters& n = s.counters;
  const SummaryStatCard::Data data[] = {
      {0,
       l.text(QStringLiteral("Today's Sales"), QStringLiteral("Mauzo ya Leo")),
       formatTzs(n.todaySalesAmount),
       std::nullopt,
       QStringLiteral("point_of_sale"),
       c.primary,
       c.onPrimary,
       c.onPrimary,
       withAlpha(c.onPrimary, 0.82),
       {}},
      {1,
       l.text(QStringLiteral("Transactions"), QStringLiteral("Miamala")),
       QString::number(n.totalOrders),
       std::nullopt,
       QStringLiteral("receipt_long"),
       sc.infoContainer,
       sc.info,
       sc.onInfoContainer,
       c.onSurfaceVariant,
       {}},
      {2,
       l.text(QStringLiteral("Credit"), QStringLiteral("Mkopo")),
       QString::number(n.creditOrdersCount),
       formatTzs(n.creditOrdersAmount),
       QStringLiteral("credit_card"),
       sc.warningContainer,
       sc.warning,
       sc.onWarningContainer,
       c.onSurfaceVariant,
       {}},
  };
  for (int i = 0; i < 3; ++i) {
    // Cards whose face is unchanged are skipped; the accessible name is only rebuilt together with
    // new data.
    if (cards_[i]->data().sameFace(data[i])) continue;
    cards_[i]->setData(data[i]);
    cards_[i]->setAccessibleName(data[i].label + QStringLiteral(": ") + data[i].value);
  }
  // With no credit orders (count 0) the credit card is hidden; any positive count shows it.
  cards_[2]->setVisible(n.creditOrdersCount > 0);
}

void SalesTab::search(const QString& text) {
  SalesNotifier& sales = container_.read(salesProvider);
  // An unchanged query returns before fromTop_ is told of a search. fromTop_ is told before the
  // notifier changes, while it still holds the old list's pointer.
  if (text == sales.state().searchQuery) return;
  fromTop_.searching(sales.state().orders.constData());
  sales.setSearchQuery(text);
}

void SalesTab::renderList(const SalesState& s) {
  // While loading, the model keeps its previous rows. Otherwise the orders are handed over only
  // when the shared list's data pointer or size, the local day, or the language differs. For
  // example, an in-place append keeps the pointer but changes the size, and the first render after
  // midnight changes today.
  if (!s.isLoading) {
    const auto& l = AppLocalizations::of(this);
    const QDate today = Clock::instance().now().toLocalTime().date();
    if (s.orders.constData() != shownOrders_ || s.orders.size() != shownCount_ || today != shownToday_ ||
        l.localeName != shownLanguage_) {
      shownOrders_ = s.orders.constData();
      shownCount_ = s.orders.size();
      shownToday_ = today;
      shownLanguage_ = l.localeName;
      model_->setOrders(s.orders, today, l);
    }
  }
  fromTop_.shown(s.orders.constData(), s.isLoading);
  // "Empty" is taken from the model's rows, so during a reload the previous rows still count.
  states_->showLoad({.loading = s.isLoading, .empty = model_->rowCount() == 0});
}

// With the permission, desktop shows the title-bar button and mobile shows the floating button;
// the empty view's button follows the permission alone. Without the permission, all three are
// hidden.
void SalesTab::arrange() {
  const bool record = canRecord();
  const bool desktop = AppLayout::isDesktop(this);
  createButton_->setVisible(record && desktop);
  states_->emptyView()->actionButton()->setVisible(record);
  fab_->setVisible(record && !desktop);
}

// Keeps kListEnd pixels below the last card on top of the room the floating controls ask for; the
// call does nothing before the list exists.
void SalesTab::keepBottomClear(int pixels) {
  if (list_) ListEndRoom::set(list_, kListEnd + pixels);
}

// The desktop check is made against this widget, so its placement is rechecked on every resize and
// show.
void SalesTab::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  arrange();
}

void SalesTab::showEvent(QShowEvent* e) {
  Page::showEvent(e);
  arrange();
}

void SalesTab::openOrder(const QModelIndex& index) {
  // Invalid indexes and header rows lead nowhere; only order rows push the order's route.
  if (!index.isValid() || model_->kindAt(index.row()) != OrderListModel::Kind::order) return;
  push(Routes::saleOrder(model_->orderAt(index.row()).id));
}

// Every navigation from this tab goes through the router's pushDetached.
void SalesTab::push(const QString& location) { container_.read(routerProvider).pushDetached(location); }

QCoro::Task<> SalesTab::pullRefresh() { co_return; }
