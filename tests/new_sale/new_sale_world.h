#pragma once

// The new-sale tests' world: the screen world (tests/support/screen_world.h) with the sales
// helpers, a signed-in session, a connectivity monitor the test drives, a plain router, and the
// screen in a window of its own; plus what a cashier does on it (pick, type, confirm) and what
// the cashier sees (rows, toasts, sheets).

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "../sales/sales_world.h"
#include "platform/provider_container.h"
#include "providers/inventory_provider.h"
#include "providers/sales_provider.h"
#include "providers/services_provider.h"
#include "router/router_provider.h"
#include "screens/sales/new_sale/line_rows.h"
#include "screens/sales/new_sale/new_sale_screen.h"
#include "screens/sales/new_sale/sale_success_sheet.h"
#include "services/connectivity_service.h"
#include "sync/sync_engine.h"
#include "support/fake_connectivity_monitor.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"
#include "widgets/form_submit_button.h"
#include "widgets/overlay_host.h"
#include "widgets/searchable_dropdown.h"

namespace new_sale_test {

inline QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

// A router over plain pages, so "/home" can be reached without building the main layout.
inline std::shared_ptr<AppRouter> plainRouter() {
  RouterConfig config;
  for (const char* path : {"/", "/home", "/sales/new"})
    config.routes.push_back({QLatin1String(path), [](const RouteState&) -> QWidget* { return new QWidget; }});
  return std::make_shared<AppRouter>(config);
}

}  // namespace new_sale_test

struct NewSaleWorld : SalesWorldOn<ScreenWorld> {
  std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
  ScriptedAuthNotifier* session = nullptr;

  // A scripted owner over scripted empty server lists, unless the demo business is asked for.
  explicit NewSaleWorld(bool demo = false) : NewSaleWorld(AppWorld::Options{.demoRoutes = demo}) {}
  explicit NewSaleWorld(AppWorld::Options options) : SalesWorldOn<ScreenWorld>(options) {
    clock->timeScale = 0.0;  // the pickers' waits end at once; toasts are recorded as they come
    container->overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
    container->overrideWithValue(routerProvider, new_sale_test::plainRouter());
    if (options.demoRoutes) return;
    storeSession();
    for (const char* path : {"/api/v1/sales/orders", "/api/v1/sales/customers", "/api/v1/inventory/products",
                             "/api/v1/inventory/categories", "/api/v1/services"})
      server.onJson("GET", path, 200, new_sale_test::items({}));
    server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    // Sent sales are refused for now: they stay queued, which these tests do not look at.
    server.onJson("POST", "/api/v1/sales/orders", 503, QJsonObject{{"detail", "Maintenance"}});
    session = &installScriptedSession(*container);
    session->publish(scripted_session::owner());
  }
  ~NewSaleWorld() {
    close();
    // Nothing of the engine still in flight when the server and database go.
    if (container->isCreated(syncEngineProvider)) {
      SyncEngine& engine = container->read(syncEngineProvider);
      waitUntil([&engine] { return !engine.isFlushing(); });
    }
    // The clients' connections close now, not at the server's keep-alive time-out.
    container.reset();
    for (int round = 0; round < 5; ++round) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  // -- local lists ---------------------------------------------------------------------------
  using SalesWorldOn<ScreenWorld>::customer;
  using SalesWorldOn<ScreenWorld>::product;
  void product(const QString& id, const QString& name, double stock, double price = 1500, qint64 reorder = 0,
               const QString& unit = QStringLiteral("pcs")) {
    const LocalProductsCompanion row{.id = id,
                                     .tenantId = QStringLiteral("t1"),
                                     .sku = QStringLiteral("SKU-") + id,
                                     .name = name,
                                     .unit = unit,
                                     .sellingPrice = price,
                                     .reorderLevel = reorder,
                                     .stockQuantity = stock};
    job([row](DbJobContext& c) {
      query::insert(c, row);
      c.markChanged("local_products");
    });
  }
  void service(const QString& id, const QString& name, double price) {
    const LocalServicesCompanion row{.id = id, .tenantId = QStringLiteral("t1"), .name = name, .price = price};
    job([row](DbJobContext& c) {
      query::insert(c, row);
      c.markChanged("local_services");
    });
  }
  void customer(const QString& id, const QString& name, const QString& phone, const QString& email = {}) {
    LocalCustomersCompanion row{.id = id, .tenantId = QStringLiteral("t1"), .name = name, .phone = phone};
    if (!email.isEmpty()) row.email = std::optional<QString>(email);
    job([row](DbJobContext& c) {
      query::insert(c, row);
      c.markChanged("local_customers");
    });
  }
  // Waits until the states hold what the local tables hold.
  void awaitLists(int products, int services, int customers) {
    QVERIFY(waitUntil([&] {
      return container->read(inventoryProvider).state().products.size() == products &&
             container->read(servicesProvider).state().services.size() == services &&
             int(this->customers().size()) == customers;
    }));
  }

  // -- the screen ----------------------------------------------------------------------------
  NewSaleScreen* screen = nullptr;

  NewSaleScreen& open(int width = 1300, bool swahili = false) {
    screen = show(new NewSaleScreen(*container), width, swahili);
    return *screen;
  }

  template <class T = QWidget>
  T* find(const QString& name) const {
    return screen->findChild<T*>(name);
  }
  void click(const QString& name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
  FormSubmitButton* confirmButton() const { return find<FormSubmitButton>(QStringLiteral("confirmSaleButton")); }
  void confirm() { QTest::mouseClick(confirmButton(), Qt::LeftButton); }
  LineRow* row(int position) const { return screen->rows().value(position); }

  OverlayHost* host() const { return OverlayHost::of(screen); }
  SearchSheet* searchSheet() const { return topSheet() ? topSheet()->findChild<SearchSheet*>() : nullptr; }

  // Opens a picker and answers the labels it lists for `query` (the sheet stays open).
  QStringList search(SearchableDropdownBase* picker, const QString& query = {}) {
    picker->openSheet();
    SearchSheet* sheet = searchSheet();
    if (!sheet) return {QStringLiteral("<no sheet>")};
    if (!query.isEmpty()) QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("searchQuery")), query);
    waitUntil([sheet] { return !sheet->isLoading(); });
    QStringList labels;
    auto* list = sheet->findChild<QListWidget*>(QStringLiteral("searchResults"));
    if (sheet->results().empty()) return labels;
    for (int i = 0; i < list->count(); ++i) labels << list->item(i)->text();
    return labels;
  }
  // Picks the listed item whose label starts with `label`.
  void pick(SearchableDropdownBase* picker, const QString& label) {
    const QStringList labels = search(picker);
    const int at =
        int(std::find_if(labels.begin(), labels.end(), [&](const QString& l) { return l.startsWith(label); }) -
            labels.begin());
    QVERIFY2(at < labels.size(), qPrintable(label + " not in " + labels.join(" | ")));
    searchSheet()->choose(at);
    QCoreApplication::processEvents();
  }
  void closeSheet() {
    if (host()) host()->dismissTop();
    QCoreApplication::processEvents();
  }
  // Replaces a field's text by typing, as a person would.
  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
      QTest::keyClick(field, Qt::Key_Backspace);
    else
      QTest::keyClicks(field, text);
  }

  // The text of the last toast the window showed, and whether it was an error.
  QString toast() const { return toasts.last().section(QStringLiteral(": "), 1); }
  bool toastIsError() const { return toasts.last().startsWith(QStringLiteral("error: ")); }
  SaleSuccessSheet* successSheet() const { return topSheet() ? topSheet()->findChild<SaleSuccessSheet*>() : nullptr; }
};
