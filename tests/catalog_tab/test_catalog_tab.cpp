#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

#include "catalog_tab_world.h"
#include "database/product_search.h"
#include "l10n/app_localizations.h"
#include "providers/dashboard_provider.h"
#include "providers/navigation_provider.h"
#include "providers/services_provider.h"
#include "repositories/sales_repository.h"
#include "screens/catalog/filter_chip.h"
#include "screens/catalog/product_stock_style.h"
#include "screens/inventory/product_texts.h"
#include "screens/services/service_form_screen.h"
#include "screens/services/services_list_screen.h"
#include "screens/shell/main_layout.h"
#include "support/screen_world.h"
#include "services/connectivity_service.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scoped_connection.h"
#include "support/scripted.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/summary_stat_card.h"

using catalog_tab::inDays;

namespace {

AuthState staffWith(const QStringList& permissions) { return scripted_session::signedIn("staff", permissions); }

// The colour a stock state is drawn in, by name.
QColor colourNamed(const QString& name, const QWidget* context) {
  if (name == "success") return semanticColors(context).success;
  if (name == "warning") return semanticColors(context).warning;
  if (name == "error") return colors(context).error;
  return colors(context).onSurfaceVariant;
}

// The page the router shows on top now.
QWidget* topPage(AppRouter& router) {
  return router.navigator()->top() ? router.navigator()->top()->page.data() : nullptr;
}

// The whole signed-in layout (home, catalog and the rest) in the world's window, with a dashboard
// whose figures the test publishes and no network connection.
Scripted<DashboardNotifier>& showMainLayout(CatalogTabWorld& w, int width, int height = 900) {
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  monitor->kinds = {ConnectionKind::none};
  w.container->overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
  auto& dashboard = installScripted(*w.container, dashboardProvider, [](ProviderContainer& c) {
    return std::make_shared<Scripted<DashboardNotifier>>(
        makeDashboardServerServices(c), c.read(salesRepositoryProvider), c.read(inventoryRepositoryProvider),
        c.read(accountingRepositoryProvider), c.read(connectivityServiceProvider), c.read(syncDaoProvider));
  });
  w.window = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(w.window.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new MainLayout(*w.container));
  w.window->resize(width, height);
  w.window->show();
  return dashboard;
}

QRect inWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

}  // namespace

class CatalogTabTest : public QObject {
  Q_OBJECT

 private slots:
  // The second line of a card: the stock text (quantities whole or with two decimals) and, for
  // an active product in stock, the expiry badge after a separator.
  void stockLine_data() {
    QTest::addColumn<double>("quantity");  // NaN: no stock figure
    QTest::addColumn<int>("reorder");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("expiresIn");  // days from today; 0: no expiry date
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("line");
    QTest::newRow("5 of 5 is low") << 5.0 << 5 << "pcs" << 0 << false << "warning"
                                   << "warning_amber"
                                   << "5 pcs left";
    QTest::newRow("6 over 5 is in stock") << 6.0 << 5 << "pcs" << 0 << false << "success"
                                          << "check_circle"
                                          << "6 pcs in stock";
    QTest::newRow("0 is out") << 0.0 << 5 << "pcs" << 0 << false << "error"
                              << "warning_amber"
                              << "Out of stock";
    QTest::newRow("-1 is out") << -1.0 << 5 << "pcs" << 0 << false << "error"
                               << "warning_amber"
                               << "Out of stock";
    QTest::newRow("reorder level 0") << 1.0 << 0 << "pcs" << 0 << false << "success"
                                     << "check_circle"
                                     << "1 pcs in stock";
    QTest::newRow("2.5 has two decimals") << 2.5 << 1 << "kg" << 0 << false << "success"
                                          << "check_circle"
                                          << "2.50 kg in stock";
    QTest::newRow("3.0 has none") << 3.0 << 5 << "pcs" << 0 << false << "warning"
                                  << "warning_amber"
                                  << "3 pcs left";
    QTest::newRow("expired with nothing left") << 0.0 << 4 << "pcs" << -3 << false << "error"
                                               << "warning_amber"
                                               << "Out of stock";
    QTest::newRow("expired above reorder") << 14.0 << 4 << "pcs" << -3 << false << "success"
                                           << "check_circle"
                                           << "14 pcs in stock  \u00b7  Expired";
    QTest::newRow("expiring in 30 days") << 8.0 << 2 << "pcs" << 30 << false << "success"
                                         << "check_circle"
                                         << "8 pcs in stock  \u00b7  Expiring soon";
    QTest::newRow("expiring in 31 days") << 8.0 << 2 << "pcs" << 31 << false << "success"
                                         << "check_circle"
                                         << "8 pcs in stock";
    QTest::newRow("no stock figure") << qQNaN() << 2 << "pcs" << -3 << false << "muted"
                                     << "help_outline"
                                     << "";
    QTest::newRow("Swahili, low") << 1.25 << 5 << "L" << 0 << true << "warning"
                                  << "warning_amber"
                                  << "1.25 L zimebaki";
    QTest::newRow("Swahili, expired") << 9.0 << 5 << "pcs" << -1 << true << "success"
                                      << "check_circle"
                                      << "9 pcs kwenye stoki  \u00b7  Muda umeisha";
    QTest::newRow("Swahili, out") << 0.0 << 5 << "pcs" << 0 << true << "error"
                                  << "warning_amber"
                                  << "Imeisha";
  }
  void stockLine() {
    QFETCH(double, quantity);
    QFETCH(int, reorder);
    QFETCH(QString, unit);
    QFETCH(int, expiresIn);
    QFETCH(bool, swahili);
    QFETCH(QString, colour);
    QFETCH(QString, icon);
    QFETCH(QString, line);
    QWidget context;
    context.setLocale(swahili ? LocaleNotifier::swahili() : LocaleNotifier::english());
    const QDate today(2026, 12, 14);
    Product p;
    p.name = "Maziwa";
    p.unit = unit;
    p.reorderLevel = reorder;
    if (!std::isnan(quantity)) p.stockQuantity = quantity;
    if (expiresIn != 0) p.expiryDate = QDateTime(today.addDays(expiresIn), QTime(0, 0));
    const StockStyle style = stockStyle(&context, p);
    QCOMPARE(style.color, colourNamed(colour, &context));
    QCOMPARE(style.icon, icon);
    QCOMPARE(style.text.has_value(), !std::isnan(quantity));
    QCOMPARE(statusLine(style, expiryBadge(p, today, AppLocalizations::of(&context))), line);
  }

  // Flour sold and received by weight through the stores that record it: a sale's lines take
  // stock off, a stock movement adds it. The card and the stock figure stay exact.
  void decimalStockOnTheCard_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<QList<double>>("changes");  // - a sale line of that many kg, + kg received
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("figure");  // as the product detail writes it
    QTest::newRow("1 kg sold as 0.7 and 0.3") << 1.0 << QList<double>{-0.7, -0.3} << "Out of stock"
                                              << "0.0";
    QTest::newRow("0.1 and 0.2 kg received") << 0.0 << QList<double>{0.1, 0.2} << "0.30 kg in stock"
                                             << "0.3";
  }
  void decimalStockOnTheCard() {
    QFETCH(double, start);
    QFETCH(QList<double>, changes);
    QFETCH(QString, line);
    QFETCH(QString, figure);
    CatalogTabWorld w(scripted_session::owner(),
                      {catalog_tab::product("p-flour", "Unga", start, 0, "cat-food", QJsonValue(), "kg")});
    w.show();
    for (double change : changes) {
      if (change < 0) {
        const OrderedJsonObject item{{"product_id", "p-flour"}, {"quantity", -change}, {"unit_price", 1800}};
        awaitTask(w.container->read(salesRepositoryProvider)
                      .createOrder(OrderedJsonObject{{"items", QJsonArray{item.toObject()}}}));
      } else {
        awaitTask(w.repository().addStockMovement(
            OrderedJsonObject{{"product_id", "p-flour"}, {"movement_type", "in"}, {"quantity", change}}));
      }
    }
    const double stored = w.product("p-flour")->stockQuantity;
    QVERIFY(waitUntil([&] { return w.listed() == QStringList{"Unga"} && w.state().products.front().stockQuantity == stored; }));
    const Product flour = w.state().products.front();
    QCOMPARE(statusLine(stockStyle(w.list(), flour), {}), line);
    QCOMPARE(ProductTexts::decimalText(*flour.stockQuantity), figure);
  }

  // What a screen reader works in the catalog. The filter chips choose what they show as chosen,
  // toggled or pressed, and a chosen chip stays chosen; each product card (two to a row on a wide
  // window) is an item of the list that takes the keyboard's focus and, for a user who records
  // stock, opens the stock sheet when pressed; the segment tabs switch the segment.
  void assistiveTools() {
    CatalogTabWorld w;
    w.show(1300);
    const auto act = [](QWidget* widget, const QString& action) {
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(widget);
      QVERIFY(a11y && a11y->actionInterface());
      a11y->actionInterface()->doAction(action);
    };
    auto* all = w.find<FilterChip>("catalogChipAll");
    auto* expiring = w.find<FilterChip>("catalogChipExpiring");
    act(expiring, QAccessibleActionInterface::toggleAction());
    QCOMPARE(toString(w.state().stockFilter), toString(ProductStockFilter::expiring));
    QVERIFY(expiring->isSelected() && !all->isSelected());
    act(expiring, QAccessibleActionInterface::toggleAction());
    QCOMPARE(toString(w.state().stockFilter), toString(ProductStockFilter::expiring));
    QVERIFY(expiring->isSelected());
    act(all, QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(toString(w.state().stockFilter), toString(ProductStockFilter::all));  // a press lands after its animation
    QVERIFY(all->isSelected() && !expiring->isSelected());
    // The list reads the chosen filter's rows in SQL: until they land it shows the last filter's.
    QTRY_VERIFY(w.listed().contains(QStringLiteral("Mchele")));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.list());
    QCOMPARE(list->childCount(), int(w.listed().size()));
    QAccessibleInterface* rice = nullptr;
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
      names << list->child(i)->text(QAccessible::Name);
      if (names.last() == "Mchele") rice = list->child(i);
    }
    QCOMPARE(names, w.listed());
    QVERIFY(rice);
    QCOMPARE(rice->role(), QAccessible::ListItem);
    QCOMPARE(rice->text(QAccessible::Description), QString("TZS 1,500, 3 pcs left"));
    QVERIFY(rice->state().focusable);
    QCOMPARE(rice->actionInterface()->actionNames(),
             QStringList({QAccessibleActionInterface::setFocusAction(), QAccessibleActionInterface::pressAction()}));
    rice->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(w.list()->hasFocus());
    QCOMPARE(w.list()->currentCard(), w.cardOf("Mchele"));
    QVERIFY(rice->state().focused);
    QCOMPARE(list->focusChild(), rice);
    rice->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(w.stockSheet());
    QCOMPARE(w.find<QLabel>("stockAdjustmentProduct")->text(), QString("Mchele"));
    w.closeSheets();

    auto* segments = w.find<QTabBar>("catalogSegmentBar");
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(segments);
    QAccessibleInterface* services = nullptr;
    for (int i = 0; tabs && i < tabs->childCount(); ++i)
      if (tabs->child(i)->role() == QAccessible::PageTab && tabs->child(i)->text(QAccessible::Name) == "Services")
        services = tabs->child(i);
    QVERIFY(services && services->actionInterface());
    services->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(w.tab->segment(), 1);
  }

  // Without "inventory:record" a card reads the same but offers no press.
  void cardsWithoutTheRecordKeyOfferNoPress() {
    CatalogTabWorld w(staffWith({"inventory:view"}));
    w.show(800);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.list());
    QCOMPARE(list->childCount(), int(w.listed().size()));
    QCOMPARE(list->child(0)->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::setFocusAction()});
  }

  // The Low Stock card narrows the chosen category to its low products; then neither "All" nor
  // "Expiring" is highlighted, only the category. A "&" in a category shows as itself.
  void lowStockKeepsTheCategory() {
    CatalogTabWorld w;
    w.show();
    QTRY_COMPARE(w.listed(), (QStringList{"Maharage", "Maziwa", "Mchele", "Mtindi", "Soda", "Sukari"}));
    auto* food = w.find<FilterChip>("catalogChip_cat-food");
    QCOMPARE(food->label(), QString("Food & Groceries"));
    QVERIFY(food->shortcut().isEmpty());
    QTest::mouseClick(food, Qt::LeftButton);
    QTRY_COMPARE(w.listed(), (QStringList{"Maharage", "Mchele", "Sukari"}));
    QCOMPARE(w.find<SummaryStatCard>("catalogLowStockCard")->data().value, QString("2"));
    QTest::mouseClick(w.find("catalogLowStockCard"), Qt::LeftButton);
    QVERIFY(w.state().stockFilter == ProductStockFilter::lowStock);
    QTRY_COMPARE(w.listed(), QStringList{"Mchele"});
    QVERIFY(food->isSelected());
    QVERIFY(!w.find<FilterChip>("catalogChipAll")->isSelected());
    QVERIFY(!w.find<FilterChip>("catalogChipExpiring")->isSelected());
    QVERIFY(!w.find<FilterChip>("catalogChip_cat-drinks")->isSelected());
    // A selected chip tapped again stays selected.
    QTest::mouseClick(food, Qt::LeftButton);
    QVERIFY(food->isSelected());
    QCOMPARE(w.state().selectedCategoryId, std::optional<QString>("cat-food"));
  }

  // A category chosen while the expiring filter is on keeps it; "All" and the Products card
  // clear both filters and leave the search as typed.
  void allClearsTheFiltersNotTheSearch_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("All chip") << "catalogChipAll";
    QTest::newRow("Products card") << "catalogProductsCard";
  }
  void allClearsTheFiltersNotTheSearch() {
    QFETCH(QString, control);
    CatalogTabWorld w;
    w.show();
    QTest::mouseClick(w.find("catalogChipExpiring"), Qt::LeftButton);
    QTRY_COMPARE(w.listed(), (QStringList{"Maziwa", "Mtindi"}));
    QTest::mouseClick(w.find("catalogChip_cat-drinks"), Qt::LeftButton);
    QVERIFY(w.state().stockFilter == ProductStockFilter::expiring);
    QVERIFY(w.find<FilterChip>("catalogChipExpiring")->isSelected());
    QVERIFY(w.find<FilterChip>("catalogChip_cat-drinks")->isSelected());
    auto* search = w.find<QLineEdit>("catalogSearchField");
    QTest::keyClicks(search, "m");
    QTRY_VERIFY(w.state().productsQuery == w.state().query());
    QTRY_COMPARE(w.listed(), (QStringList{"Maziwa", "Mtindi"}));
    QTest::keyClicks(search, "a");
    QCOMPARE(w.state().searchQuery, QString("ma"));  // at each keystroke
    QTRY_COMPARE(w.listed(), QStringList{"Maziwa"});

    QTest::mouseClick(w.find(control), Qt::LeftButton);
    QCOMPARE(w.state().selectedCategoryId, std::nullopt);
    QVERIFY(w.state().stockFilter == ProductStockFilter::all);
    QCOMPARE(w.state().searchQuery, QString("ma"));
    QCOMPARE(search->text(), QString("ma"));
    QTRY_COMPARE(w.listed(), (QStringList{"Maharage", "Maziwa"}));
    QVERIFY(w.find<FilterChip>("catalogChipAll")->isSelected());
    QVERIFY(!w.find<FilterChip>("catalogChipExpiring")->isSelected());

    // The clear button empties the field and the search together.
    search->actions().last()->trigger();
    QCOMPARE(search->text(), QString());
    QCOMPARE(w.state().searchQuery, QString());
    QTRY_COMPARE(w.listed().size(), 6);
  }

  // On the first start after an update the search index is built in the background; a search
  // meanwhile reads every name and finds the same products, and a short note under the field says
  // why it is slower, in the window's language, until the index is complete.
  void aSearchSaysItIsSlowerWhileTheIndexIsBuilt_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("note");
    QTest::newRow("English") << false << "Searching takes a little longer while the product list is being prepared.";
    QTest::newRow("Swahili") << true << "Kutafuta kunachukua muda kidogo zaidi wakati orodha ya bidhaa inaandaliwa.";
  }
  void aSearchSaysItIsSlowerWhileTheIndexIsBuilt() {
    QFETCH(bool, swahili);
    QFETCH(QString, note);
    CatalogTabWorld w;
    w.show(1300, swahili);
    auto* shown = w.find<QLabel>("catalogSearchIndexNote");
    QVERIFY(!shown->isVisible());
    // The index made anew and left unfilled, as a large file's first open leaves it.
    w.job([](DbJobContext& c) {
      c.transaction([&] {
        product_search::drop(c.db);
        product_search::ensure(c.db, 0);
      });
    });
    QTest::keyClicks(w.find<QLineEdit>("catalogSearchField"), "ma");
    QTRY_COMPARE(w.listed(), (QStringList{"Maharage", "Maziwa"}));
    QTRY_VERIFY(shown->isVisible());
    QCOMPARE(shown->text(), note);

    // Without a search there is nothing to say.
    w.find<QLineEdit>("catalogSearchField")->clear();
    QTRY_COMPARE(w.listed().size(), 6);
    QVERIFY(!shown->isVisible());

    QTest::keyClicks(w.find<QLineEdit>("catalogSearchField"), "ma");
    QTRY_VERIFY(shown->isVisible());
    w.job([](DbJobContext& c) {
      while (!product_search::buildStep(c.db, 2)) {
      }
      c.markChanged(product_search::kTable);
    });
    QTRY_VERIFY(!shown->isVisible());
    QCOMPARE(w.listed(), (QStringList{"Maharage", "Maziwa"}));
  }

  // Who sees what: the add actions and the empty list's button need "products:manage", the
  // floating button (narrow windows) either manage key, the sheet offers what each key allows,
  // and only "inventory:record" makes a card open the stock sheet (and the pointer a hand).
  void permissions_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<bool>("addActions");
    QTest::addColumn<bool>("fab");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("cardsOpen");
    const QStringList both{"newProductOption", "newServiceOption"};
    QTest::newRow("owner") << "owner" << QStringList{} << true << true << both << true;
    QTest::newRow("services only") << "staff" << QStringList{"inventory:view", "services:manage"} << false << true
                                   << QStringList{"newServiceOption"} << false;
    QTest::newRow("neither") << "staff" << QStringList{"inventory:view", "inventory:record"} << false << false
                             << QStringList{} << true;
    QTest::newRow("no inventory:record") << "staff" << QStringList{"inventory:view", "products:manage"} << true << true
                                         << QStringList{"newProductOption"} << false;
  }
  void permissions() {
    QFETCH(QString, role);
    QFETCH(QStringList, permissions);
    QFETCH(bool, addActions);
    QFETCH(bool, fab);
    QFETCH(QStringList, options);
    QFETCH(bool, cardsOpen);
    CatalogTabWorld w(role == "owner" ? scripted_session::owner() : staffWith(permissions));
    w.show(1300);
    QVERIFY(w.shows("catalogRefreshButton"));
    QCOMPARE(w.shows("catalogBulkImportButton"), addActions);
    QCOMPARE(w.shows("catalogAddProductButton"), addActions);
    QVERIFY(!w.shows("catalogBulkImportIcon") && !w.shows("catalogAddProductIcon"));
    QVERIFY(!w.shows("catalogFab"));  // never on a wide window

    const QPoint card = w.list()->cardRect(w.cardOf("Mchele")).center();
    QMouseEvent hover(QEvent::MouseMove, card, w.list()->viewport()->mapToGlobal(card), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w.list()->viewport(), &hover);
    QCOMPARE(w.list()->viewport()->cursor().shape(), cardsOpen ? Qt::PointingHandCursor : Qt::ArrowCursor);
    w.clickCard("Mchele");
    if (cardsOpen) {
      QTRY_VERIFY(w.stockSheet());
      QCOMPARE(w.find<QLabel>("stockAdjustmentProduct")->text(), QString("Mchele"));
      w.closeSheets();
    } else {
      QCoreApplication::processEvents();
      QCOMPARE(w.sheets(), 0);
    }

    if (addActions) {
      QTest::mouseClick(w.find("catalogBulkImportButton"), Qt::LeftButton);
      QTRY_COMPARE(w.router().location(), QString("/inventory/bulk-import"));
      w.router().pop();
      QTRY_COMPARE(w.router().location(), QString("/home"));
    }

    w.resize(800);
    QVERIFY(!w.shows("catalogBulkImportButton") && !w.shows("catalogAddProductButton"));
    QCOMPARE(w.shows("catalogBulkImportIcon"), addActions);
    QCOMPARE(w.shows("catalogAddProductIcon"), addActions);
    QCOMPARE(w.shows("catalogFab"), fab);
    if (addActions) QCOMPARE(w.find<QToolButton>("catalogBulkImportIcon")->toolTip(), QString("Bulk Import"));
    if (fab) {
      QTest::mouseClick(w.find("catalogFab"), Qt::LeftButton);
      QTRY_COMPARE(w.sheets(), 1);
      QCOMPARE(w.find<QLabel>("createCatalogItemTitle")->text(), QString("Add new"));
      QStringList offered;
      for (const char* name : {"newProductOption", "newServiceOption"})
        if (w.find(name)) offered << name;
      QCOMPARE(offered, options);
      QTest::mouseClick(w.find(options.first()), Qt::LeftButton);
      QTRY_COMPARE(w.sheets(), 0);
      if (options.first() == "newProductOption") {
        QTRY_COMPARE(w.router().location(), QString("/inventory/products/new"));
      } else {
        QTRY_VERIFY(qobject_cast<ServiceFormScreen*>(topPage(w.router())));
      }
      w.router().pop();
      QTRY_COMPARE(w.router().navigator()->depth(), 1);
    }

    QTest::keyClicks(w.find<QLineEdit>("catalogSearchField"), "zzz");
    QTRY_VERIFY(w.shows("catalogEmpty"));
    QCOMPARE(w.find<QLabel>("catalogEmptyTitle")->text(), QString("No products found"));
    QCOMPARE(w.shows("catalogEmptyAddButton"), addActions);
    if (addActions) {
      QTest::mouseClick(w.find("catalogEmptyAddButton"), Qt::LeftButton);
      QTRY_COMPARE(w.router().location(), QString("/inventory/products/new"));
    }
  }

  // The actions follow the session as it changes, and belong to the Products segment: on
  // Services the bar has none and nothing floats. Ctrl+Tab and the arrow keys switch segments.
  void segmentsAndALiveSession() {
    CatalogTabWorld w(staffWith({"inventory:view"}));
    w.show(800);
    QVERIFY(w.shows("catalogRefreshButton"));
    QVERIFY(!w.shows("catalogAddProductIcon") && !w.shows("catalogFab"));
    w.session->publish(staffWith({"inventory:view", "products:manage"}));
    QVERIFY(w.shows("catalogAddProductIcon") && w.shows("catalogFab"));

    QTest::keyClick(w.find("catalogSearchField"), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.tab->segment(), int(CatalogTab::services));
    QVERIFY(w.find<QStackedWidget>("catalogSegments")->currentWidget()->inherits("ServicesListScreen"));
    QVERIFY(!w.shows("catalogRefreshButton") && !w.shows("catalogAddProductIcon") && !w.shows("catalogFab"));
    auto* bar = w.find<QTabBar>("catalogSegmentBar");
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(w.tab->segment(), int(CatalogTab::products));
    QVERIFY(w.shows("catalogRefreshButton") && w.shows("catalogFab"));
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(w.tab->segment(), int(CatalogTab::services));
    QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.tab->segment(), int(CatalogTab::products));
    QCOMPARE(bar->tabText(0), QString("Products"));
    QCOMPARE(bar->tabText(1), QString("Services"));
  }

  // At 1024 and over the cards stand two a row and the actions are buttons; under it one a row,
  // icon actions and the floating button.
  void resizingAcrossTheDesktopWidth() {
    CatalogTabWorld w;
    w.show(1300);
    QCOMPARE(w.list()->gridModel()->columns(), 2);
    QCOMPARE(w.list()->gridModel()->rowCount(), 3);
    QCOMPARE(w.list()->cardRect({0, 1}).left() - w.list()->cardRect({0, 0}).right() - 1, 12);
    QCOMPARE(w.list()->cardRect({0, 0}).height(), 82);
    QCOMPARE(w.list()->visualRect(w.list()->gridModel()->index(1)).top(), 82 + 12);
    w.resize(1023);
    QCOMPARE(w.list()->gridModel()->columns(), 1);
    QCOMPARE(w.list()->gridModel()->rowCount(), 6);
    QVERIFY(w.shows("catalogFab") && w.shows("catalogAddProductIcon") && !w.shows("catalogAddProductButton"));
    w.resize(1024);
    QCOMPARE(w.list()->gridModel()->columns(), 2);
    QVERIFY(!w.shows("catalogFab") && w.shows("catalogAddProductButton"));
  }

  // The arrow keys walk the cards, left and right between a wide grid's columns in reading
  // order; Return opens the card the keyboard is on.
  void keyboardWalksTheCards() {
    CatalogTabWorld w(staffWith({"inventory:view", "inventory:record"}));
    w.show(1300);
    ProductListView* list = w.list();
    auto current = [list] { return list->productAt(list->currentCard())->name; };
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(current(), QString("Maharage"));
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(current(), QString("Maziwa"));
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(current(), QString("Mchele"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(current(), QString("Soda"));
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(current(), QString("Sukari"));
    QTest::keyClick(list, Qt::Key_Right);  // the last card stays
    QCOMPARE(current(), QString("Sukari"));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(current(), QString("Mtindi"));
    QTest::keyClick(list, Qt::Key_Left);
    QCOMPARE(current(), QString("Mchele"));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(w.stockSheet());
    QCOMPARE(w.find<QLabel>("stockAdjustmentProduct")->text(), QString("Mchele"));
    w.closeSheets();

    // A narrow list keeps the product the keyboard was on.
    w.resize(800);
    QCOMPARE(current(), QString("Mchele"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(current(), QString("Mtindi"));
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(current(), QString("Mtindi"));
  }

  // A long catalog reads its rows a page at a time as the keyboard goes down the list, in name
  // order and none twice; a stock write then repaints its card and leaves the keyboard where it was.
  void longListReadsPagesAsItGoesDown() {
    QJsonArray many;
    QStringList names;
    for (int i = 0; i < 250; ++i) {
      const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
      many.append(catalog_tab::product("p-" + number, "Bidhaa " + number, 10, 2, "cat-food"));
      names << "Bidhaa " + number;
    }
    CatalogTabWorld w(scripted_session::owner(), many);
    w.show(1300);
    ProductListView* list = w.list();
    QTRY_COMPARE(w.listed().size(), InventoryNotifier::kPageSize);
    list->setFocus();
    QVERIFY(waitUntil([&] {
      QTest::keyClick(list, Qt::Key_End);
      return w.listed().size() == names.size();
    }));
    QCOMPARE(w.listed(), names);
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentCard().row, 124);  // the last row, of "Bidhaa 248" and "Bidhaa 249"
    QCOMPARE(w.list()->gridModel()->rowCount(), 125);

    const ProductListView::Card card = w.cardOf("Bidhaa 121");
    list->setCurrentCard(card);
    awaitTask(w.repository().addStockMovement(
        OrderedJsonObject{{"product_id", "p-121"}, {"movement_type", "in"}, {"quantity", 5}}));
    QTRY_COMPARE(list->productAt(card)->stockQuantity, std::optional<double>(15));
    QCOMPARE(list->currentCard(), card);
    QCOMPARE(w.listed(), names);
  }

  // The figure cards take the colours of the theme in force, also after a switch.
  void figureCardsFollowTheTheme() {
    CatalogTabWorld w;
    w.show();
    auto* products = w.find<SummaryStatCard>("catalogProductsCard");
    auto* lowStock = w.find<SummaryStatCard>("catalogLowStockCard");
    applyAppTheme(AppTheme::darkTheme());
    QCOMPARE(products->data().backgroundColor, AppTheme::darkTheme().colors.primary);
    QCOMPARE(lowStock->data().backgroundColor, AppTheme::darkTheme().semanticColors.warningContainer);
    applyAppTheme(AppTheme::lightTheme());
    QCOMPARE(products->data().backgroundColor, AppTheme::lightTheme().colors.primary);
  }

  // A failed refresh shows its text once as an error toast and is then taken out of the state;
  // the products stay listed.
  void anErrorShowsOnce() {
    CatalogTabWorld w;
    w.show();
    w.toasts.clear();
    QString failure;
    const ScopedConnection failureWatch(QObject::connect(&w.inventory(), &NotifierBase::changed, w.window.get(), [&] {
      if (w.state().errorMessage) failure = *w.state().errorMessage;
    }));
    w.server.onJson("GET", "/api/v1/inventory/products", 500, QJsonObject{{"detail", "Server is resting"}});
    QTest::mouseClick(w.find("catalogRefreshButton"), Qt::LeftButton);
    QVERIFY(w.shows("catalogLoading"));
    QTRY_VERIFY(AppToast::current());
    QVERIFY(!failure.isEmpty());
    QCOMPARE(AppToast::current()->message(), failure);
    QVERIFY(AppToast::current()->isError());
    QTRY_VERIFY(!w.state().errorMessage);
    QVERIFY(w.shows("catalogProductList"));
    QCOMPARE(w.listed().size(), 6);
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCOMPARE(w.toasts.count(), 1);
  }

  // The services list stands only while its segment is chosen: an error its state holds waits
  // for the segment instead of showing over the products.
  void servicesListIsBuiltWithItsSegment() {
    CatalogTabWorld w;
    w.server.onJson("GET", "/api/v1/services", 500, QJsonObject{{"detail", "Server is resting"}});
    w.show();
    w.toasts.clear();
    ServicesNotifier& services = w.container->read(servicesProvider);
    QTRY_VERIFY(services.state().errorMessage);  // the first seed failed on an empty list
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCOMPARE(w.toasts.count(), 0);

    w.tab->setSegment(CatalogTab::services);
    QPointer<QWidget> list = w.find<QStackedWidget>("catalogSegments")->currentWidget();
    QVERIFY(list->inherits("ServicesListScreen"));
    QTRY_COMPARE(w.toasts.count(), 1);
    QVERIFY(!services.state().errorMessage);

    w.tab->setSegment(CatalogTab::products);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(list.isNull());
  }

  // The create sheet is worked from the keyboard: the first option has the focus, Tab reaches
  // the next, Return chooses it; Esc closes the sheet and opens nothing.
  void createSheetByKeyboard() {
    CatalogTabWorld w;
    w.show(800);
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QTest::mouseClick(w.find("catalogFab"), Qt::LeftButton);
    QTRY_VERIFY(QApplication::focusWidget() == w.find("newProductOption"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(w.sheets(), 0);
    QCOMPARE(w.router().location(), QString("/home"));
    QCOMPARE(w.router().navigator()->depth(), 1);

    QTest::mouseClick(w.find("catalogFab"), Qt::LeftButton);
    QTRY_VERIFY(QApplication::focusWidget() == w.find("newProductOption"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.find("newServiceOption"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<ServiceFormScreen*>(topPage(w.router())));
    QCOMPARE(w.sheets(), 0);
  }

  // Scrolled to its end, the last card stands clear of the how-to button floating over the tab,
  // on a narrow window (the button at the left above the dock) and a wide one (at the right).
  void lastCardClearsTheHowToButton_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("800") << 800;
    QTest::newRow("1300") << 1300;
  }
  void lastCardClearsTheHowToButton() {
    QFETCH(int, width);
    QJsonArray many;
    for (int i = 10; i < 40; ++i)
      many << catalog_tab::product(QString("p-%1").arg(i), QString("Bidhaa %1").arg(i), 20, 5, "cat-food");
    CatalogTabWorld w(staffWith({"inventory:view", "inventory:record"}), many);
    w.server.onJson(
        "GET", "/api/v1/tutorial-videos", 200,
        QJsonArray{QJsonObject{{"title", "Getting started"}, {"video_url", "https://videos.zorvek.test/1"}}});
    showMainLayout(w, width);
    QTRY_VERIFY(!w.state().isLoading && w.state().productCount == 30);
    w.container->read(bottomNavIndexProvider).setValue(1);
    QWidget* howTo = w.find("tutorialFabButton");
    QTRY_VERIFY(howTo && howTo->isVisible());
    QTRY_VERIFY(w.shows("catalogProductList"));
    ProductListView* list = w.list();
    // A tab is built when first shown: its list lays its rows out a moment later.
    const auto lastCardInView = [&] {
      list->scrollToBottom();
      QCoreApplication::processEvents();
      const QRect card = list->cardRect(w.cardOf("Bidhaa 39"));
      return !card.isEmpty() && card.bottom() <= list->viewport()->height();
    };
    QTRY_VERIFY(lastCardInView());
    const QRect last = list->cardRect(w.cardOf("Bidhaa 39")).translated(inWindow(list->viewport()).topLeft());
    QVERIFY(!last.isEmpty());
    // The button steps aside while the list stands scrolled; shown, it would stand clear.
    QVERIFY2(!howTo->isVisible() || !last.intersects(inWindow(howTo)),
             qPrintable(QString("card bottom %1, button top %2").arg(last.bottom()).arg(inWindow(howTo).top())));
    QVERIFY(last.bottom() <= inWindow(list->viewport()).bottom());
  }

  // On a low window the page scrolls as one around its list, yet only the list draws a bar.
  void lowWindowDrawsOneScrollBar() {
    QJsonArray many;
    for (int i = 10; i < 40; ++i)
      many << catalog_tab::product(QString("p-%1").arg(i), QString("Bidhaa %1").arg(i), 20, 5, "cat-food");
    CatalogTabWorld w(staffWith({"inventory:view", "inventory:record"}), many);
    showMainLayout(w, 800, 600);
    QTRY_VERIFY(!w.state().isLoading && w.state().productCount == 30);
    w.container->read(bottomNavIndexProvider).setValue(1);
    QTRY_VERIFY(w.shows("catalogProductList"));
    QTRY_VERIFY(w.list()->verticalScrollBar()->maximum() > 0);
    QCoreApplication::processEvents();
    QStringList bars;
    for (QScrollBar* bar : w.window->findChildren<QScrollBar*>())
      if (bar->orientation() == Qt::Vertical && bar->isVisible())
        bars << bar->parentWidget()->parentWidget()->objectName();
    QVERIFY2(bars.size() == 1, qPrintable(bars.join(", ")));
    QVERIFY(w.list()->verticalScrollBar()->isVisible());
  }

  // A home banner sets the stock filter and switches to the catalog, which lists what the
  // banner counted.
  void homeBannerOpensTheFilteredCatalog_data() {
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("selectedChip");
    QTest::newRow("low stock") << "lowStockBanner" << QStringList{"Mchele", "Soda"} << "";
    QTest::newRow("expiring") << "expiringBanner" << QStringList{"Maziwa", "Mtindi"} << "catalogChipExpiring";
  }
  void homeBannerOpensTheFilteredCatalog() {
    QFETCH(QString, banner);
    QFETCH(QStringList, listed);
    QFETCH(QString, selectedChip);
    CatalogTabWorld w;
    auto& dashboard = showMainLayout(w, 1300);
    QTRY_VERIFY(!w.state().isLoading && w.state().productCount == 6);
    DashboardState figures;
    figures.hasLoaded = true;
    figures.lowStockCount = 1;
    figures.expiringCount = 1;
    QTRY_VERIFY(!dashboard.state().isLoading);
    dashboard.publish(figures);
    QTRY_VERIFY(w.shows(banner));

    QTest::mouseClick(w.find(banner), Qt::LeftButton);
    QCOMPARE(w.container->read(bottomNavIndexProvider).value(), 2);
    QCOMPARE(w.find<QStackedWidget>("mainTabs")->currentWidget()->objectName(), QString("catalogTab"));
    QTRY_VERIFY(w.shows("catalogProductList"));
    QTRY_COMPARE(w.listed(), listed);
    QCOMPARE(w.find<FilterChip>("catalogChipAll")->isSelected(), false);
    if (!selectedChip.isEmpty()) QVERIFY(w.find<FilterChip>(selectedChip)->isSelected());
    // The home tab's own loads end before the world goes.
    QTRY_VERIFY(!dashboard.state().isLoading);
  }
};

ZORVEK_TEST(CatalogTabTest);
#include "test_catalog_tab.moc"
