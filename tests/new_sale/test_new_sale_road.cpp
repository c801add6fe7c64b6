#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "new_sale_world.h"
#include "providers/dashboard_provider.h"
#include "screens/sales/new_sale/quick_add_customer_sheet.h"
#include "support/test_registry.h"

namespace {

// The demo owner signed in against the demo server, with its business pulled to the device and
// the new-sale screen open over it.
void openForDemoOwner(NewSaleWorld& w) {
  w.signInAsDemoOwner();
  w.syncOnce();
  QVERIFY(waitUntil([&w] {
    return !w.container->read(inventoryProvider).state().products.isEmpty() &&
           !w.container->read(servicesProvider).state().services.isEmpty() &&
           !w.customers().empty();
  }));
  w.open();
}

// A record of the demo server's collection by id.
QJsonObject demoRecord(NewSaleWorld& w, const char* collection, const QString& id) {
  return w.demo.with([&](QJsonObject& d) {
    for (const QJsonValue& v : d.value(collection).toArray())
      if (v.toObject().value("id").toString() == id) return v.toObject();
    return QJsonObject();
  });
}

QJsonArray demoWhere(NewSaleWorld& w, const char* collection, const char* key, const QString& value) {
  return w.demo.with([&](QJsonObject& d) {
    QJsonArray found;
    for (const QJsonValue& v : d.value(collection).toArray())
      if (v.toObject().value(key).toString() == value) found.append(v);
    return found;
  });
}

double localStock(NewSaleWorld& w, const QString& id) { return w.product(id)->stockQuantity; }

void waitForEngine(NewSaleWorld& w) {
  SyncEngine& engine = w.container->read(syncEngineProvider);
  QVERIFY(waitUntil([&engine] { return !engine.isFlushing(); }));
}

}  // namespace

class NewSaleRoadTest : public QObject {
  Q_OBJECT

 private slots:
  // A cash sale of two products and a service reaches the server once; the stock falls on both
  // sides; the sales state and the home figures take it in.
  void cashSaleReachesTheServerOnce() {
    NewSaleWorld w(true);
    openForDemoOwner(w);
    SalesNotifier& sales = w.container->read(salesProvider);
    // The figures before the sale: the demo shop's orders, once they have been counted.
    QTRY_VERIFY(sales.state().counters.totalOrders > 0);
    const double todayBefore = sales.state().counters.todaySalesAmount;
    const int ordersBefore = sales.state().counters.totalOrders;
    const double sodaBefore = localStock(w, "prod-soda");
    const double serverSodaBefore = demoRecord(w, "products", "prod-soda").value("stock_quantity").toDouble();

    w.pick(w.row(0)->picker(), "Soda 500ml");
    NewSaleWorld::type(w.row(0)->quantityField(), "2");
    w.click("addProductButton");
    w.pick(w.row(1)->picker(), "Mchele 1kg");
    w.click("addServiceButton");
    w.pick(w.row(2)->picker(), "Usafirishaji");
    w.click("paymentChip_mobile_money");
    w.confirm();
    QTRY_VERIFY(w.successSheet());
    QCOMPARE(w.successSheet()->messageText(), QString("TZS 7,500 has been recorded successfully."));

    QTRY_COMPARE(w.server.countOf("POST", "/api/v1/sales/orders"), 1);
    waitForEngine(w);
    w.syncOnce();
    QCOMPARE(w.server.countOf("POST", "/api/v1/sales/orders"), 1);
    const QJsonObject sent = w.server.requestsTo("POST", "/api/v1/sales/orders").front().json().toObject();
    QCOMPARE(sent.value("payment_method").toString(), QString("mobile_money"));
    QCOMPARE(sent.value("items").toArray().size(), 3);
    QVERIFY(!sent.contains("_local_id"));

    QCOMPARE(demoRecord(w, "products", "prod-soda").value("stock_quantity").toDouble(), serverSodaBefore - 2);
    QCOMPARE(localStock(w, "prod-soda"), sodaBefore - 2);
    QCOMPARE(sales.state().orders.first().totalAmount, 7500.0);
    QCOMPARE(sales.state().counters.totalOrders, ordersBefore + 1);
    QCOMPARE(sales.state().counters.todaySalesAmount, todayBefore + 7500);
    // The home figures, refreshed from the local tables after the sale, count it too.
    DashboardNotifier& dashboard = w.container->read(dashboardProvider);
    QTRY_COMPARE(dashboard.state().todaySalesTotal, sales.state().counters.todaySalesAmount);
    QTRY_COMPARE(w.queue().back().status, qint64(SyncQueueStatus::completed));
  }

  // With the server hanging, the sale is stored and the success sheet shows while the sent
  // sale still waits for its answer.
  void hangingServerNeverHoldsTheSale() {
    NewSaleWorld w(true);
    openForDemoOwner(w);
    // Held until released, then refused: the sale stays queued for a later pass.
    FakeResponse hung = FakeResponse::json(503, QJsonObject{{"detail", "Busy"}});
    hung.hang = true;
    w.server.onResponse("POST", "/api/v1/sales/orders", hung);
    w.pick(w.row(0)->picker(), "Sabuni");
    w.confirm();
    QTRY_VERIFY(w.successSheet());
    const std::vector<LocalSaleOrder> unsent = w.rows<LocalSaleOrder>("WHERE sync_status = 1");
    QCOMPARE(unsent.size(), size_t(1));
    QCOMPARE(unsent.front().totalAmount, 1500.0);
    QCOMPARE(w.container->read(salesProvider).state().orders.first().id, unsent.front().id);
    QCOMPARE(localStock(w, "prod-soap"), 29.0);
    // From now on refused at once, and the held request let go.
    w.server.onJson("POST", "/api/v1/sales/orders", 503, QJsonObject{{"detail", "Busy"}});
    w.server.releaseHangs();
    waitForEngine(w);
  }

  // Offline: a customer quick-added and a credit sale to it; back online, the server holds one
  // new customer and one credit sale with its invoice naming the server's customer id, and so
  // does the local order.
  void offlineCreditSaleToANewCustomer() {
    NewSaleWorld w(true);
    openForDemoOwner(w);
    w.goOffline();
    w.click("creditSaleChoice");
    w.click("newCustomerButton");
    QTRY_VERIFY(w.topSheet() && w.topSheet()->findChild<QuickAddCustomerSheet*>());
    auto* sheet = w.topSheet()->findChild<QuickAddCustomerSheet*>();
    QTest::keyClicks(sheet->findChild<QLineEdit*>("quickAddName"), "Zawadi Ally");
    auto* phone = sheet->findChild<QLineEdit*>("quickAddPhone");
    QTest::keyClicks(phone, "+255713000999");
    QTest::keyClick(phone, Qt::Key_Return);
    QTRY_COMPARE(w.host()->depth(), 0);
    QTRY_COMPARE(w.find<SearchableDropdownBase>("customerPicker")->selectedLabel(),
                 std::optional<QString>("Zawadi Ally"));
    w.pick(w.row(0)->picker(), "Mchele 1kg");
    w.confirm();
    QTRY_VERIFY(w.successSheet());
    QTRY_VERIFY(!w.container->read(syncEngineProvider).isFlushing());
    QCOMPARE(demoWhere(w, "customers", "name", "Zawadi Ally").size(), 0);

    installDemoRoutes(w.server, w.demo);  // back online: the demo routes answer again
    w.clock->timeScale = 1.0;
    w.syncOnce();

    const QJsonArray created = demoWhere(w, "customers", "name", "Zawadi Ally");
    QCOMPARE(created.size(), 1);
    const QString serverId = created.first().toObject().value("id").toString();
    const QJsonArray sales = demoWhere(w, "orders", "customer_id", serverId);
    QCOMPARE(sales.size(), 1);
    const QJsonObject sale = sales.first().toObject();
    QCOMPARE(sale.value("sale_type").toString(), QString("credit"));
    QCOMPARE(sale.value("total_amount").toDouble(), 3500.0);
    QVERIFY(sale.value("invoice_id").isString());
    QCOMPARE(demoWhere(w, "invoices", "sale_order_id", sale.value("id").toString()).size(), 1);
    const std::vector<LocalSaleOrder> local = w.orders();
    const auto mine = std::find_if(local.begin(), local.end(), [](const LocalSaleOrder& o) {
      return o.saleType == "credit" && o.totalAmount == 3500.0 && o.customerId;
    });
    QVERIFY(mine != local.end());
    QCOMPARE(*mine->customerId, serverId);
  }
};

ZORVEK_TEST(NewSaleRoadTest);
#include "test_new_sale_road.moc"
