/*
 * Builds the catalog page: a search field, an index note, three figure cards, a scrolling strip of
 * filter chips, and the product list inside pull-to-refresh and load states. Everything shown
 * comes from the inventory notifier's state: each change runs render, which refreshes the cards,
 * the note, the chips and the list in turn. User actions such as searching, chips, figure cards
 * and pulling only call the notifier and wait for its next change. Auth changes, resizes and shows
 * run arrange, which applies permissions and the list's width. Language changes relabel every text
 * and then render again.
 */
#include "screens/catalog/products_view.h"

#include <QAction>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/catalog/filter_chip.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "screens/inventory/stock_adjustment_sheet.h"
#include "theme/app_colors.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/load_error_toast.h"
#include "widgets/list_end_room.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/search_field.h"
#include "widgets/shimmer.h"
#include "widgets/summary_stat_card.h"
#include "widgets/tab_order.h"
#include "widgets/text_label.h"

ProductsView::ProductsView(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("productsView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(12);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("catalogSearchField"));
  clearSearch_ = addSearchDecorations(search_, QStringLiteral("catalogSearchClear"));
  // Every keystroke filters at once; the field is the only writer of the search text.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
  // textChanged is blocked while the field empties, so search runs once here with the empty text
  // rather than through the signal as well.
  connect(clearSearch_, &QAction::triggered, this, [this] {
    const QSignalBlocker quiet(search_);
    search_->clear();
    clearSearch_->setVisible(false);
    search(QString());
  });
  column->addWidget(search_);
  // Shown while a search reads every name because the search index is still being built (the
  // first start after an update, on a large catalog).
  indexNote_ = makeLabel(this, "bodySmall", {}, "muted");
  indexNote_->setObjectName(QStringLiteral("catalogSearchIndexNote"));
  indexNote_->setWordWrap(true);
  indexNote_->hide();
  column->addWidget(indexNote_);

  auto* cardsRow = new QHBoxLayout;
  cardsRow->setSpacing(12);
  // The names follow card indexes 0 to 2, the order in which renderCards fills its data.
  const char* names[] = {"catalogProductsCard", "catalogCategoriesCard", "catalogLowStockCard"};
  for (int i = 0; i < 3; ++i) {
    SummaryStatCard::Data blank;
    blank.index = i;
    // Cards start blank; renderCards gives them their figures.
    auto* card = new SummaryStatCard(blank, this);
    card->setObjectName(QLatin1String(names[i]));
    cards_ << card;
    cardsRow->addWidget(card, 1);
  }
  column->addLayout(cardsRow);

  auto* chipScroll = new QScrollArea(this);
  chipScroll->setObjectName(QStringLiteral("catalogChips"));
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setFixedHeight(48);
  chipScroll->setFocusPolicy(Qt::NoFocus);  // a strip, not a Tab stop: Tab goes along its chips
  chipScroll->viewport()->setAutoFillBackground(false);
  chipRow_ = new QWidget(chipScroll);
  chipRow_->setAutoFillBackground(false);
  chipLayout_ = new QHBoxLayout(chipRow_);
  chipLayout_->setContentsMargins(0, 8, 0, 8);
  chipLayout_->setSpacing(8);
  allChip_ = new FilterChip(QString(), chipRow_);
  allChip_->setObjectName(QStringLiteral("catalogChipAll"));
  // All clears both the category and the stock filter, as the products figure card does.
  connect(allChip_, &FilterChip::requested, this, [this] {
    inventory().filterByCategory(std::nullopt);
    inventory().setStockFilter(ProductStockFilter::all);
  });
  expiringChip_ = new FilterChip(QString(), chipRow_);
  expiringChip_->setObjectName(QStringLiteral("catalogChipExpiring"));
  connect(expiringChip_, &FilterChip::requested, this, [this] { inventory().showExpiringSoon(); });
  chipLayout_->addWidget(allChip_);
  chipLayout_->addWidget(expiringChip_);
  chipLayout_->addStretch(1);
  chipScroll->setWidget(chipRow_);
  column->addWidget(chipScroll);

  list_ = new ProductListView;
  list_->setObjectName(QStringLiteral("catalogProductList"));
  // fromTop_ is told when a search starts (in search) and when products are shown (in renderList).
  fromTop_ = SearchFromTop(list_);
  connect(list_, &ProductListView::tapped, this, &ProductsView::openStockSheet);
  // Pulling runs refreshAll over the notifier's refresh.
  pull_ = new PullToRefreshArea(list_, [this] { return refreshAll(inventory()); });
  pull_->setObjectName(QStringLiteral("catalogPullToRefresh"));
  auto* loading = new ShimmerListBody(8);
  loading->setObjectName(QStringLiteral("catalogLoading"));
  // renderList's showLoad switches states_ between the shimmer, the empty message and pull_ with
  // the list.
  states_ = new LoadStates({.name = QStringLiteral("catalogStates"),
                            .loading = loading,
                            .empty = MessageView::Options{.name = QStringLiteral("catalogEmpty"),
                                                          .icon = QStringLiteral("inventory_2"),
                                                          .textName = QStringLiteral("catalogEmptyDetail"),
                                                          .actionName = QStringLiteral("catalogEmptyAddButton")}},
                           pull_, this);
  QPushButton* emptyAdd = states_->emptyView()->actionButton();
  // The add icon is redrawn in the theme's onPrimary colour on each theme change.
  followTheme(emptyAdd,
              [emptyAdd] { emptyAdd->setIcon(AppIcons::icon(QStringLiteral("add"), colors(emptyAdd).onPrimary, 20)); });
  connect(states_->emptyView(), &MessageView::actionPressed, this,
          [this] { container_.read(routerProvider).pushDetached(Routes::newProduct()); });
  column->addWidget(states_, 1);

  InventoryNotifier& notifier = inventory();
  // The lambdas capture the notifier by reference, so it must outlive the list's model.
  list_->gridModel()->setSource([&notifier] { return notifier.state().hasMore; }, [&notifier] { notifier.loadMore(); });
  // Setting the field emits textChanged, but search finds the text equal to the notifier's query
  // and returns.
  search_->setText(notifier.state().searchQuery);
  watchNotifier(notifier, this, [this] { render(); });
  toastLoadErrors(this, notifier, [](const InventoryState& s) { return s.errorMessage; },
                  [&notifier] { notifier.clearError(); });
  watchNotifier(container_.read(authProvider), this, [this] { arrange(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // The figure cards carry the theme's colours in their data.
  followTheme(this, [this] { renderCards(inventory().state()); });
  // This first chain covers the fixed widgets; renderChips chains again whenever the category
  // chips are rebuilt.
  chainTabStops();
  // Runs once at construction so permissions and width are set before the first show.
  arrange();
}

InventoryNotifier& ProductsView::inventory() const { return container_.read(inventoryProvider); }

void ProductsView::search(const QString& text) {
  const InventoryState& s = inventory().state();
  // An unchanged query is skipped, which also stops the echo when the field is set from the state.
  if (text == s.searchQuery) return;
  // fromTop_ receives the current products' data pointer before the query changes; renderList
  // passes the pointer again once results arrive.
  fromTop_.searching(s.products.constData());
  inventory().setSearchQuery(text);
}

bool ProductsView::may(const char* permission) const {
  return container_.read(authProvider).state().hasPermission(QLatin1String(permission));
}

void ProductsView::relabel() {
  const auto& l = AppLocalizations::of(this);
  search_->setPlaceholderText(l.text(QStringLiteral("Search products..."), QStringLiteral("Tafuta bidhaa...")));
  search_->setAccessibleName(search_->placeholderText());
  clearSearch_->setToolTip(l.text(QStringLiteral("Clear"), QStringLiteral("Futa")));
  allChip_->setLabel(l.text(QStringLiteral("All"), QStringLiteral("Zote")));
  expiringChip_->setLabel(l.text(QStringLiteral("Expiring"), QStringLiteral("Zinazoisha muda")));
  MessageView* empty = states_->emptyView();
  empty->setTitle(l.text(QStringLiteral("No products found"), QStringLiteral("Hakuna bidhaa zilizopatikana")));
  empty->setText(l.text(QStringLiteral("Try adjusting your search or add a new product"),
                        QStringLiteral("Jaribu kubadilisha utafutaji au ongeza bidhaa mpya")));
  const QString add = l.text(QStringLiteral("Add Product"), QStringLiteral("Ongeza Bidhaa"));
  empty->actionButton()->setText(add);
  empty->actionButton()->setAccessibleName(add);
  list_->setAccessibleName(l.text(QStringLiteral("Products"), QStringLiteral("Bidhaa")));
  indexNote_->setText(l.text(QStringLiteral("Searching takes a little longer while the product list is being prepared."),
                             QStringLiteral("Kutafuta kunachukua muda kidogo zaidi wakati orodha ya bidhaa inaandaliwa.")));
  // Renders again so the texts built there, such as the figure cards' labels, take the new
  // language.
  render();
  list_->viewport()->update();  // the cards' texts
}

void ProductsView::render() {
  const InventoryState& s = inventory().state();
  renderCards(s);
  renderIndexNote(s);
  renderChips(s);
  renderList(s);
}

void ProductsView::renderIndexNote(const InventoryState& s) {
  // The note shows only while a non-empty query was searched without the index.
  indexNote_->setVisible(s.searchedWithoutIndex && !s.searchQuery.isEmpty());
}

void ProductsView::renderCards(const InventoryState& s) {
  const auto& l = AppLocalizations::of(this);
  const auto& c = colors(this);
  const auto& sc = semanticColors(this);
  // Entry i fills cards_[i]. The products and low-stock entries carry a click action that sets the
  // matching filter; the categories entry has none.
  const SummaryStatCard::Data data[] = {
      {0, l.text(QStringLiteral("Products"), QStringLiteral("Bidhaa")), QString::number(s.productCount), std::nullopt,
       QStringLiteral("inventory_2"), c.primary, c.onPrimary, c.onPrimary, withAlpha(c.onPrimary, 0.82),
       [this] {
         inventory().filterByCategory(std::nullopt);
         inventory().setStockFilter(ProductStockFilter::all);
       }},
      {1,
       l.text(QStringLiteral("Categories"), QStringLiteral("Makundi")),
       QString::number(s.categoryCount),
       std::nullopt,
       QStringLiteral("category"),
       sc.infoContainer,
       sc.info,
       c.onSurface,
       c.onSurfaceVariant,
       {}},
      {2, l.text(QStringLiteral("Low Stock"), QStringLiteral("Stoki Ndogo")), QString::number(s.lowStockCount),
       std::nullopt, QStringLiteral("warning_amber"), sc.warningContainer, sc.warning, c.onSurface, c.onSurfaceVariant,
       [this] { inventory().showLowStock(); }},
  };
  for (int i = 0; i < 3; ++i) {
    cards_[i]->setData(data[i]);
    // Example accessible name: "Products: 42".
    cards_[i]->setAccessibleName(data[i].label + QStringLiteral(": ") + data[i].value);
  }
}

void ProductsView::renderChips(const InventoryState& s) {
  // All is selected only with no category and no stock filter. Expiring follows the stock filter
  // alone.
  allChip_->setSelected(!s.selectedCategoryId && s.stockFilter == ProductStockFilter::all);
  expiringChip_->setSelected(s.stockFilter == ProductStockFilter::expiring);
  // The key joins each category's id and name with the ASCII unit and record separators. Chips are
  // rebuilt only when the categories' ids, names or order change, not on every state change.
  QString key;
  for (const Category& category : s.categories)
    key += category.id + QLatin1Char('\x1f') + category.name + QLatin1Char('\x1e');
  if (key != chipsShown_) {
    chipsShown_ = key;
    for (FilterChip* chip : std::as_const(categoryChips_)) {
      chip->hide();  // gone from the picture now, freed once its click has returned
      chip->deleteLater();
    }
    categoryChips_.clear();
    // New chips go right after Expiring and before the stretch, in the categories' order.
    int position = chipLayout_->indexOf(expiringChip_) + 1;
    for (const Category& category : s.categories) {
      auto* chip = new FilterChip(category.name, chipRow_);
      chip->setObjectName(QStringLiteral("catalogChip_") + category.id);
      chip->setProperty("categoryId", category.id);
      // The id is copied so each lambda keeps its own value after the loop.
      const QString id = category.id;
      connect(chip, &FilterChip::requested, this, [this, id] { inventory().filterByCategory(id); });
      chipLayout_->insertWidget(position++, chip);
      categoryChips_ << chip;
    }
    chainTabStops();
  }
  // Selection is refreshed on every render, even when the chips were not rebuilt.
  for (FilterChip* chip : std::as_const(categoryChips_))
    chip->setSelected(s.selectedCategoryId == chip->property("categoryId").toString());
}

void ProductsView::chainTabStops() {
  // Tab runs as the page reads: the search, the figure cards, along the strip, then into the list.
  QList<QWidget*> order{search_};
  for (SummaryStatCard* card : std::as_const(cards_)) order << card;
  order << allChip_ << expiringChip_;
  for (FilterChip* chip : std::as_const(categoryChips_)) order << chip;
  order << list_;
  chainTabOrder(order);
}

void ProductsView::renderList(const InventoryState& s) {
  // While loading, the model keeps its current products; the load states show the shimmer instead.
  if (!s.isLoading) {
    const QList<Product>& products = s.products;
    // A changed query replaces the model's products through resetProducts; the same query updates
    // them through setProducts.
    if (s.productsQuery != shownQuery_) {
      shownQuery_ = s.productsQuery;
      list_->gridModel()->resetProducts(products, s.today);
    } else {
      list_->gridModel()->setProducts(products, s.today);
    }
  }
  fromTop_.shown(s.products.constData(), s.isLoading);
  states_->showLoad({.loading = s.isLoading, .empty = s.products.isEmpty()});
}

void ProductsView::arrange() {
  // The add button needs products:manage, while tapping cards to open the stock sheet needs
  // inventory:record.
  states_->emptyView()->actionButton()->setVisible(may("products:manage"));
  list_->setTappable(may("inventory:record"));
  // setWide returns early when nothing changes, so running arrange on every resize and show costs
  // little.
  list_->setWide(AppLayout::isDesktop(this));
}

void ProductsView::setBottomRoom(int pixels) {
  // The list runs to the page's bottom, its rows under the floating buttons; its last card,
  // scrolled to the end, stands clear of them.
  ListEndRoom::set(list_, pixels);
}

void ProductsView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  arrange();
}

void ProductsView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  arrange();
}

void ProductsView::openStockSheet(const Product& product) {
  // The permission is checked again when opening, not only through the list's tappable flag.
  if (!may("inventory:record")) return;
  // The list follows the local table by itself: nothing to do after a save.
  detach(StockAdjustmentSheet::show(this, container_, product), QStringLiteral("catalog stock sheet"));
}

QCoro::Task<> ProductsView::refreshAll(InventoryNotifier& inventory) {
  // The refresh task is kept in a local and then awaited, so the pull area's task ends when the
  // notifier's refresh does.
  auto refreshing = inventory.refresh();
  co_await std::move(refreshing);
}
