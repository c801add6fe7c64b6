/*
 * Builds the catalog page: an app bar, a two-tab segment bar and a stacked body. The body's first
 * page is the products view, and its second page is swapped between an empty placeholder and a
 * fresh services list as the segment changes. Everything that depends on the segment, the
 * session's permissions, the window's width or the bottom reserve is settled in arrange(). The
 * constructor, segment changes, auth changes, resizes, shows and reserve changes all call it.
 * relabel() gives every label, tooltip and accessible name its text through
 * relabelOnLanguageChange.
 */
#include "screens/catalog/catalog_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/catalog/create_catalog_item_sheet.h"
#include "screens/catalog/products_view.h"
#include "screens/services/services_list_screen.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/floating_action_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/responsive_body.h"

namespace {
// Handed to Page as the page's maxWidth, the widest the catalog content is laid out.
constexpr int kMaxContentWidth = 1320;
}  // namespace

CatalogTab::CatalogTab(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("catalog"), .maxWidth = kMaxContentWidth, .scrolls = false}, parent) {
  setObjectName(QStringLiteral("catalogTab"));
  // Must come first: it creates segments_, which the column below adds, and every bar button that
  // arrange() and relabel() touch.
  buildAppBar();

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(segments_);
  body_ = new QStackedWidget(content);
  body_->setObjectName(QStringLiteral("catalogSegments"));
  productsView_ = new ProductsView(container, body_);
  // Stack index 0 is products and index 1 is services, matching the Segment enum, so a tab index
  // is also a body index.
  body_->addWidget(productsView_);
  body_->addWidget(new QWidget(body_));  // the services list, built while its segment shows
  column->addWidget(body_, 1);
  setContent(content);

  fab_ = FloatingActionButton::create(QStringLiteral("catalogFab"), QStringLiteral("add"), this);
  setFloatingButton(fab_);
  connect(fab_, &QPushButton::clicked, this,
          [this] { detach(CreateCatalogItemSheet::show(this, this->container()), QStringLiteral("catalog create sheet")); });

  // Order matters: the services page is swapped in before the stack shows that index, and
  // arrange() runs last so the new page gets its clearance and the bar follows the new segment.
  connect(segments_, &QTabBar::currentChanged, this, [this](int index) {
    showServicesList(index == services);
    body_->setCurrentIndex(index);
    arrange();
  });
  // Stand-ins for the swipe between segments.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
        QKeySequence(Qt::CTRL | Qt::Key_Backtab)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // With two segments, 1 - segment() toggles: products (0) goes to services (1) and back, so all
    // three key sequences switch the same way.
    connect(shortcut, &QShortcut::activated, this, [this] { setSegment(1 - segment()); });
  }

  // Permissions can change during the session, so the shown actions are worked out again on each
  // auth state change.
  watchNotifier(container.read(authProvider), this, [this] { arrange(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // Settles visibility once before any show or resize event arrives.
  arrange();
}

void CatalogTab::buildAppBar() {
  bulkImport_ = new QPushButton;
  bulkImport_->setObjectName(QStringLiteral("catalogBulkImportButton"));
  setVariant(bulkImport_, Variant::text);
  bulkImport_->setCursor(Qt::PointingHandCursor);
  // The icon is drawn in the theme's primary colour, so it is set through followTheme rather than
  // once.
  followTheme(bulkImport_,
              [this] { bulkImport_->setIcon(AppIcons::icon(QStringLiteral("upload"), colors(this).primary, 20)); });
  addProduct_ = new QPushButton;
  addProduct_->setObjectName(QStringLiteral("catalogAddProductButton"));
  addProduct_->setCursor(Qt::PointingHandCursor);
  setVariant(addProduct_, Variant::appBarFilled);
  followTheme(addProduct_,
              [this] { addProduct_->setIcon(AppIcons::icon(QStringLiteral("add"), colors(this).onPrimary, 20)); });
  addAction(bulkImport_);
  addAction(addProduct_);
  // Narrow-window icon twins of the two text buttons; arrange() shows the text pair on desktop and
  // the icon pair otherwise, never both.
  bulkImportIcon_ = addIconAction(QStringLiteral("upload"), QStringLiteral("catalogBulkImportIcon"));
  addProductIcon_ = addIconAction(QStringLiteral("add"), QStringLiteral("catalogAddProductIcon"));
  // Each text button and its icon twin push the same route.
  for (QAbstractButton* button :
       {static_cast<QAbstractButton*>(bulkImport_), static_cast<QAbstractButton*>(bulkImportIcon_)})
    connect(button, &QAbstractButton::clicked, this, [this] { push(Routes::bulkImport()); });
  for (QAbstractButton* button :
       {static_cast<QAbstractButton*>(addProduct_), static_cast<QAbstractButton*>(addProductIcon_)})
    connect(button, &QAbstractButton::clicked, this, [this] { push(Routes::newProduct()); });
  refresh_ = addIconAction(QStringLiteral("refresh"), QStringLiteral("catalogRefreshButton"));
  // The refresh task is handed to detach under a name rather than awaited here.
  connect(refresh_, &QToolButton::clicked, this,
          [this] { detach(container().read(inventoryProvider).refresh(), QStringLiteral("catalog refresh")); });
  // The text action stands in the bar's row as high as its filled neighbour.
  bulkImport_->setFixedHeight(40);

  segments_ = new QTabBar;
  segments_->setObjectName(QStringLiteral("catalogSegmentBar"));
  segments_->setExpanding(true);
  segments_->setDrawBase(false);
  segments_->setDocumentMode(true);
  segments_->setCursor(Qt::PointingHandCursor);
  // Two empty tabs whose texts relabel() supplies; their indices are the Segment values.
  segments_->addTab(QString());
  segments_->addTab(QString());
}

void CatalogTab::showServicesList(bool shown) {
  // Built anew each time its segment is chosen, and released when it is left: a list built anew
  // starts with an empty field and shows an error the services state still holds.
  QWidget* current = body_->widget(services);
  QWidget* next = shown ? static_cast<QWidget*>(new ServicesListScreen(container(), body_)) : new QWidget(body_);
  // The new page goes in at index services before the old one is removed, so products keeps index
  // 0; deleteLater defers the old page's deletion until control returns to the event loop.
  body_->insertWidget(services, next);
  body_->removeWidget(current);
  current->deleteLater();
}

int CatalogTab::segment() const { return segments_->currentIndex(); }

// When the index differs, this fires currentChanged, which swaps the services page and calls
// arrange().
void CatalogTab::setSegment(int segment) { segments_->setCurrentIndex(segment); }

void CatalogTab::relabel() {
  const auto& l = AppLocalizations::of(this);
  setTitle(l.text(QStringLiteral("Catalog"), QStringLiteral("Katalogi")));
  segments_->setTabText(products, l.text(QStringLiteral("Products"), QStringLiteral("Bidhaa")));
  segments_->setTabText(services, l.text(QStringLiteral("Services"), QStringLiteral("Huduma")));
  const QString refresh = l.text(QStringLiteral("Refresh"), QStringLiteral("Onyesha upya"));
  const QString bulk = l.text(QStringLiteral("Bulk Import"), QStringLiteral("Ingiza kwa Wingi"));
  const QString add = l.text(QStringLiteral("Add Product"), QStringLiteral("Ongeza Bidhaa"));
  // Each text also goes to the accessible name, so icon-only buttons are named for screen readers
  // as well.
  refresh_->setToolTip(refresh);
  refresh_->setAccessibleName(refresh);
  bulkImport_->setText(bulk);
  bulkImport_->setAccessibleName(bulk);
  bulkImportIcon_->setToolTip(bulk);
  bulkImportIcon_->setAccessibleName(bulk);
  addProduct_->setText(add);
  addProduct_->setAccessibleName(add);
  addProductIcon_->setToolTip(add);
  addProductIcon_->setAccessibleName(add);
  const QString create = l.text(QStringLiteral("Add new"), QStringLiteral("Ongeza kipya"));
  fab_->setToolTip(create);
  fab_->setAccessibleName(create);
}

bool CatalogTab::may(const char* permission) const {
  // Checked against the current session on each call, not cached.
  return container().read(authProvider).state().hasPermission(QLatin1String(permission));
}

void CatalogTab::arrange() {
  const bool onProducts = segment() == products;
  const bool desktop = AppLayout::isDesktop(this);
  const bool manageProducts = may("products:manage");
  refresh_->setVisible(onProducts);
  bulkImport_->setVisible(onProducts && manageProducts && desktop);
  addProduct_->setVisible(onProducts && manageProducts && desktop);
  bulkImportIcon_->setVisible(onProducts && manageProducts && !desktop);
  addProductIcon_->setVisible(onProducts && manageProducts && !desktop);
  // The floating button shows only on products in a narrow window, and then for a user who may
  // manage products or services, since its sheet offers either.
  fab_->setVisible(onProducts && !desktop && (manageProducts || may("services:manage")));
  // The list keeps room for the button when it shows, else 8 px, but never less than the reserve:
  // a reserve of 0 with the button shown gives FloatingActionButton::kSize + 24. isVisibleTo
  // answers relative to this page, so it holds while the page itself is hidden.
  productsView_->setBottomRoom(
      std::max(fab_->isVisibleTo(this) ? FloatingActionButton::kSize + 24 : 8, bottomReserve_));
  // The services segment is a page of its own: it keeps the same room below its last tile.
  if (auto* servicesPage = qobject_cast<Page*>(body_->widget(services))) servicesPage->setHostClearance(bottomReserve_);
  // Placed again on every arrange, since a resize moves the corner, and raised to stay above the
  // page's other children.
  FloatingActionButton::placeInCorner(fab_);
  fab_->raise();
}

void CatalogTab::setBottomReserve(int pixels) {
  // An unchanged reserve returns early and skips a needless arrange().
  if (pixels == bottomReserve_) return;
  bottomReserve_ = pixels;
  arrange();
}

void CatalogTab::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  // Width decides desktop or narrow, so a resize can switch between the text and icon actions.
  arrange();
}

void CatalogTab::showEvent(QShowEvent* e) {
  Page::showEvent(e);
  // Checks again on show, since permissions or width may have changed while the page was hidden.
  arrange();
}

void CatalogTab::push(const QString& location) { container().read(routerProvider).pushDetached(location); }
