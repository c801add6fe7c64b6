/*
 * Exercises the demo server's sign-in, token refresh, password recovery, sync pull, inventory,
 * customer, order and payment routes as a client would. Each test starts a fresh DemoServer and
 * signs in. It sends JSON requests, checks the status and body, and then reads the stored state
 * back through other routes. Some tests build the server at a chosen time of demoDay, so edge
 * cases such as just after midnight run against the same seeded data. Data rows come in through
 * QFETCH, and each row gets its own server, so a write made in one row never carries into the
 * next.
 */
#include <QDate>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "demo_server.h"
#include "support/demo/demo_api.h"
#include "support/demo/demo_store.h"
#include "support/fake_server.h"
#include "support/test_registry.h"

using namespace demo_test;

class DemoRoutesTest : public QObject {
  Q_OBJECT
 private slots:
  // Four ways of naming an account: an e-mail in other case, a phone typed with a leading 0 and
  // spaces, the stored phone, and a lower-cased staff id. Each must reach its user.
  void signsInByAnyIdentifier_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("userId");
    QTest::newRow("e-mail in other case") << "OWNER@demo.zorvek.test" << DemoStore::ownerPassword << "user-owner";
    QTest::newRow("phone typed with 0") << "0712 345 678" << DemoStore::ownerPassword << "user-owner";
    QTest::newRow("phone normalised") << DemoStore::ownerPhone << DemoStore::ownerPassword << "user-owner";
    QTest::newRow("staff id in lower case") << QString(DemoStore::staffId).toLower() << DemoStore::staffPassword
                                            << "user-staff";
  }
  void signsInByAnyIdentifier() {
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, userId);
    DemoServer demo;
    const Answer a = demo.signIn(identifier, password);
    QCOMPARE(a.status, 200);
    const QJsonObject body = a.object();
    QCOMPARE(body.value("user").toObject().value("id").toString(), userId);
    // The user object in the sign-in answer must not carry a password field.
    QVERIFY(!body.value("user").toObject().contains("password"));
    QCOMPARE(body.value("token_type").toString(), QString("bearer"));
    QVERIFY(body.value("tenant").toObject().value("name").isString());
    QVERIFY(body.value("active_branch").toObject().value("code").isString());
    // The answer also carries the tenant, the active branch and both branches, besides the tokens.
    QCOMPARE(body.value("branches").toArray().size(), 2);
    // The token opens the data routes.
    QCOMPARE(demo.send("GET", "/auth/me", {}, body.value("access_token").toString()).object().value("id").toString(),
             userId);
  }

  void refusesWrongPasswordsAndForeignTokens() {
    DemoServer demo;
    const Answer wrong = demo.signIn(DemoStore::ownerEmail, "not-the-password");
    QCOMPARE(wrong.status, 401);
    QVERIFY(!wrong.object().value("detail").toString().isEmpty());
    QVERIFY(!wrong.object().contains("access_token"));
    // Without a token, or with a made-up one, a data route answers 401.
    QCOMPARE(demo.send("GET", "/sales/orders").status, 401);
    QCOMPARE(demo.send("GET", "/sales/orders", {}, "made-up-token").status, 401);
    // An unknown refresh_token is refused with 401 as well.
    QCOMPARE(demo.send("POST", "/auth/refresh", QJsonObject{{"refresh_token", "made-up"}}).status, 401);
  }

  void refreshIssuesANewWorkingAccessToken() {
    DemoServer demo;
    const QJsonObject session = demo.signIn(DemoStore::ownerEmail, DemoStore::ownerPassword).object();
    const Answer refreshed =
        demo.send("POST", "/auth/refresh", QJsonObject{{"refresh_token", session.value("refresh_token")}});
    QCOMPARE(refreshed.status, 200);
    const QString token = refreshed.object().value("access_token").toString();
    QVERIFY(!token.isEmpty());
    // The refreshed access token must differ from the first one and still open a data route.
    QVERIFY(token != session.value("access_token").toString());
    QCOMPARE(demo.send("GET", "/sales/orders", {}, token).status, 200);
  }

  void recoveryNeedsTheCodeAndReplacesThePassword() {
    DemoServer demo;
    const QString phone = DemoStore::ownerPhone;
    QCOMPARE(demo.send("POST", "/auth/forgot-password", QJsonObject{{"identifier", phone}}).status, 200);
    // Unknown accounts get the same answer, so the route tells nobody who is registered.
    QCOMPARE(demo.send("POST", "/auth/forgot-password", QJsonObject{{"identifier", "+255799999999"}}).status, 200);

    QJsonObject reset{{"identifier", phone}, {"otp", "000000"}, {"new_password", "fresh-pass-1"},
                      {"confirm_password", "fresh-pass-1"}};
    QCOMPARE(demo.send("POST", "/auth/reset-password", reset).status, 400);
    // Only DemoStore::resetCode is accepted; the wrong code before it got 400.
    reset["otp"] = DemoStore::resetCode;
    QCOMPARE(demo.send("POST", "/auth/reset-password", reset).status, 200);
    QCOMPARE(demo.send("POST", "/auth/reset-password", reset).status, 400);  // a code works once

    // After the reset the old password fails and the new one signs in.
    QCOMPARE(demo.signIn(phone, DemoStore::ownerPassword).status, 401);
    QCOMPARE(demo.signIn(phone, "fresh-pass-1").status, 200);
  }

  // Early in the day the demo's records of today must not lie after the pull.
  void pullSendsWhatChangedSinceTheLastPull_data() {
    QTest::addColumn<QTime>("timeOfDay");
    // Rows spread over the day, from three minutes after midnight to one second before the next
    // day.
    QTest::newRow("afternoon") << QTime(14, 0);
    QTest::newRow("minutes after midnight") << QTime(0, 3);
    QTest::newRow("before the first sale of the day") << QTime(9, 0);
    QTest::newRow("just before midnight") << QTime(23, 59, 59);
  }
  void pullSendsWhatChangedSinceTheLastPull() {
    QFETCH(QTime, timeOfDay);
    // The server is built at the row's time on demoDay; a pull from a far past since must still
    // return every kind of record.
    DemoServer demo(QDateTime(demoDay, timeOfDay));
    const QString token = demo.ownerToken();
    const QJsonObject first = demo.send("GET", "/sync/pull?since=2000-01-01T00:00:00Z", {}, token).object();
    for (const char* kind : {"customers", "product_categories", "products", "sale_orders", "expenses"})
      QVERIFY2(!first.value(kind).toArray().isEmpty(), kind);
    // The fields the pull requires are there.
    const QJsonObject product = first.value("products").toArray().first().toObject();
    // These keys must be strings on a pulled product; a missing key gives an undefined value and
    // fails the check.
    for (const char* key : {"id", "tenant_id", "sku", "name", "unit"}) QVERIFY2(product.value(key).isString(), key);
    QVERIFY(first.value("sale_orders").toArray().first().toObject().value("status").isString());
    QVERIFY(first.value("customers").toArray().first().toObject().value("tenant_id").isString());

    // A sale made right after the pull (often within the same second) comes with the next one.
    const Answer sale = demo.send(
        "POST", "/sales/orders",
        QJsonObject{{"sale_type", "cash"},
                    {"payment_method", "cash"},
                    {"items", QJsonArray{QJsonObject{{"product_id", "prod-soda"}, {"quantity", 2}, {"unit_price", 1000}}}}},
        token);
    QCOMPARE(sale.status, 201);
    const QString orderId = sale.object().value("id").toString();
    QVERIFY(!orderId.isEmpty());
    // Two sodas at 1000 each make a total of 2000.
    QCOMPARE(sale.object().value("total_amount").toDouble(), 2000.0);

    // The first answer's pulled_at becomes the next since, so the second pull returns only what
    // changed after the first.
    const QString since = first.value("pulled_at").toString();
    const QJsonObject next = demo.send("GET", "/sync/pull?since=" + since, {}, token).object();
    const QJsonArray orders = next.value("sale_orders").toArray();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.first().toObject().value("id").toString(), orderId);
    const QJsonArray products = next.value("products").toArray();
    QCOMPARE(products.size(), 1);  // the soda, whose stock the sale lowered
    // The soda starts at 48, the stock the cancel rows below expect when nothing has changed;
    // selling 2 leaves 46.
    QCOMPARE(products.first().toObject().value("stock_quantity").toDouble(), 46.0);
    // The sale names no customer, so no customer record changed.
    QVERIFY(next.value("customers").toArray().isEmpty());
  }

  void salesSummaryCountsTheAskedDaysOnly_data() {
    QTest::addColumn<QTime>("timeOfDay");
    QTest::addColumn<int>("todaysOrders");
    QTest::addColumn<double>("todaysSales");
    // The demo business sold 2,400 just after midnight, 5,000 and 7,000 later today and 4,300
    // yesterday; a sale not yet made by now is dated a few minutes before now instead.
    QTest::newRow("afternoon") << QTime(14, 0) << 3 << 14400.0;
    // By 00:10 the sale just after midnight has been made, and the later ones, dated a few minutes
    // before now, still fall on today, so all three count.
    QTest::newRow("ten minutes after midnight") << QTime(0, 10) << 3 << 14400.0;
    // At 00:02 none of today's sales has been made yet; dated a few minutes before now, they land
    // in yesterday, so today shows none.
    QTest::newRow("two minutes after midnight") << QTime(0, 2) << 0 << 0.0;
  }
  void salesSummaryCountsTheAskedDaysOnly() {
    QFETCH(QTime, timeOfDay);
    QFETCH(int, todaysOrders);
    QFETCH(double, todaysSales);
    DemoServer demo(QDateTime(demoDay, timeOfDay));
    const QString token = demo.ownerToken();
    auto summary = [&](const QString& start, const QString& end) {
      return demo.send("GET", "/accounting/reports/sales-summary?start_date=" + start + "&end_date=" + end, {}, token)
          .object();
    };
    const QJsonObject todays = summary(today("00:00:00"), today("23:59:59"));
    QCOMPARE(todays.value("total_orders").toInt(), todaysOrders);
    QCOMPARE(todays.value("total_sales").toDouble(), todaysSales);
    // The average is total over orders, 14400 / 3 = 4800, and 0 when there are no orders rather
    // than a division by zero.
    QCOMPARE(todays.value("average_order_value").toDouble(), todaysOrders ? todaysSales / todaysOrders : 0.0);
    // Yesterday and today together always hold 4 orders, whether today keeps three of them or all
    // four fall on yesterday.
    const QJsonObject both = summary(yesterday("00:00:00"), today("23:59:59"));
    QCOMPARE(both.value("total_orders").toInt(), 4);
    // A start_date that is not a timestamp is refused with 422.
    QCOMPARE(demo.send("GET", "/accounting/reports/sales-summary?start_date=yesterday", {}, token).status, 422);
  }

  // One product by id, read and edited; an unknown id is answered 404 with a detail.
  void productIsReadAndEditedById_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("status");
    QTest::newRow("read by weight") << "GET"
                                    << "prod-beans" << 200;
    QTest::newRow("edit") << "PUT"
                          << "prod-soda" << 200;
    QTest::newRow("read unknown") << "GET"
                                  << "prod-none" << 404;
    QTest::newRow("edit unknown") << "PUT"
                                  << "prod-none" << 404;
  }
  void productIsReadAndEditedById() {
    QFETCH(QString, method);
    QFETCH(QString, id);
    QFETCH(int, status);
    DemoServer demo;
    const QString token = demo.ownerToken();
    const QJsonObject edit{{"selling_price", 1100}, {"is_active", false}};
    // A PUT sends the edit body; a GET sends an empty object.
    const Answer a = demo.send(method, "/inventory/products/" + id, method == "PUT" ? edit : QJsonObject{}, token);
    QCOMPARE(a.status, status);
    if (status == 404) {
      QVERIFY(!a.object().value("detail").toString().isEmpty());
      return;
    }
    const QJsonObject stored = demo.send("GET", "/inventory/products/" + id, {}, token).object();
    // The GET or PUT answer must equal what a later GET returns, so a PUT answers with the stored
    // record.
    QCOMPARE(stored, a.object());
    QCOMPARE(stored.value("id").toString(), id);
    if (method == "PUT") {
      QCOMPARE(stored.value("selling_price").toDouble(), 1100.0);
      QCOMPARE(stored.value("is_active").toBool(), false);
      // The name was not in the edit body and must stay as it was, so the PUT changes only the
      // fields it sends.
      QCOMPARE(stored.value("name").toString(), QString("Soda 500ml"));
    } else {
      // prod-beans is sold by weight, which is why its unit is kg and its stock is fractional.
      QCOMPARE(stored.value("unit").toString(), QString("kg"));
      QCOMPARE(stored.value("stock_quantity").toDouble(), 2.5);
    }
  }

  void oneProductExpiresWithinTheMonth() {
    DemoServer demo;
    const QJsonObject yoghurt = demo.send("GET", "/inventory/products/prod-yoghurt", {}, demo.ownerToken()).object();
    // The expiry is a date-only ISO string 20 days after demoDay.
    QCOMPARE(yoghurt.value("expiry_date").toString(), demoDay.addDays(20).toString(Qt::ISODate));
  }

  // A new category is stored with the server's fields; a name already taken (in any case) is refused.
  void categoriesAreListedAndCreated_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::newRow("new") << " Vifaa " << 201;
    // The seeded name in other case is refused with 400 here, while a taken expense category name
    // gets 409.
    QTest::newRow("taken, other case") << "vinywaji" << 400;
    QTest::newRow("empty") << " " << 422;
  }
  void categoriesAreListedAndCreated() {
    QFETCH(QString, name);
    QFETCH(int, status);
    DemoServer demo;
    const QString token = demo.ownerToken();
    const Answer made = demo.send("POST", "/inventory/categories", QJsonObject{{"name", name}}, token);
    QCOMPARE(made.status, status);
    const QJsonArray listed = demo.send("GET", "/inventory/categories", {}, token).object().value("items").toArray();
    QStringList names;
    for (const QJsonValue& c : listed) names << c.toObject().value("name").toString();
    if (status != 201) {
      QVERIFY(!made.object().value("detail").isUndefined());
      // QStringList::contains is case-sensitive, so for the taken row the seeded entry in its
      // other case does not match, and the refused name must not appear.
      QVERIFY(!names.contains(name.trimmed()));
      return;
    }
    const QJsonObject category = made.object();
    QCOMPARE(category.value("name").toString(), name.trimmed());
    QCOMPARE(category.value("tenant_id").toString(), QString(DemoStore::tenantId));
    QVERIFY(!category.value("id").toString().isEmpty());
    QVERIFY(category.contains("description"));
    QVERIFY(category.value("created_at").isString());
    QVERIFY(names.contains(name.trimmed()));
    // Every listed category, not just the new one, must carry a string tenant_id.
    for (const QJsonValue& c : listed) QVERIFY(c.toObject().value("tenant_id").isString());
  }

  // Stock movements move the stored count; a count correction subtracts, never below 0.
  void movementsChangeTheStoredStock_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("stock");
    // The soda starts at 48: in 2 gives 50, out 8 gives 40, and an adjustment subtracts, 48 − 5 =
    // 43.
    QTest::newRow("in") << "in" << 2.0 << 50.0;
    QTest::newRow("out") << "out" << 8.0 << 40.0;
    QTest::newRow("adjustment") << "adjustment" << 5.0 << 43.0;
    // Subtracting 60 from 48 would go negative, so the stock stops at 0.
    QTest::newRow("adjustment past zero") << "adjustment" << 60.0 << 0.0;
  }
  void movementsChangeTheStoredStock() {
    QFETCH(QString, type);
    QFETCH(double, quantity);
    QFETCH(double, stock);
    DemoServer demo;
    const QString token = demo.ownerToken();
    const Answer movement =
        demo.send("POST", "/inventory/movements",
                  QJsonObject{{"product_id", "prod-soda"}, {"movement_type", type}, {"quantity", quantity}}, token);
    QCOMPARE(movement.status, 201);
    QCOMPARE(movement.object().value("quantity").toDouble(), quantity);
    const QJsonObject soda = demo.send("GET", "/inventory/products/prod-soda", {}, token).object();
    QCOMPARE(soda.value("stock_quantity").toDouble(), stock);
  }

  // Customers are found by name or phone in any case; a deactivated one no longer.
  void customersAreSearchedByNameOrPhone_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("ids");
    // With no search both customers come back, in this order.
    QTest::newRow("no search") << "" << QStringList{"cust-1", "cust-2"};
    QTest::newRow("name in other case") << "neema" << QStringList{"cust-1"};
    QTest::newRow("part of a phone") << "754333" << QStringList{"cust-2"};
    QTest::newRow("nobody") << "Zawadi" << QStringList{};
  }
  void customersAreSearchedByNameOrPhone() {
    QFETCH(QString, search);
    QFETCH(QStringList, ids);
    DemoServer demo;
    const QString token = demo.ownerToken();
    auto found = [&] {
      const QString query = search.isEmpty() ? QString() : "&search=" + search;
      QStringList out;
      for (const QJsonValue& c :
           demo.send("GET", "/sales/customers?skip=0&limit=20" + query, {}, token).object().value("items").toArray())
        out << c.toObject().value("id").toString();
      return out;
    };
    // Comparing QStringLists checks order as well as content.
    QCOMPARE(found(), ids);
    // Each found customer is deleted with 204, and the same search then finds nobody. For the
    // "nobody" row the loop does not run.
    for (const QString& id : ids) QCOMPARE(demo.send("DELETE", "/sales/customers/" + id, {}, token).status, 204);
    QCOMPARE(found(), QStringList());
  }

  // Only a pending order is cancelled, and its stock comes back; any other is refused as it is.
  void onlyPendingOrdersAreCancelled_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("stock");
    // Cancelling pending order-2 brings its rice back, giving 27; refused rows leave the soda at
    // 48.
    QTest::newRow("pending credit sale") << "order-2" << 200 << "prod-rice" << 27.0;
    QTest::newRow("completed") << "order-1" << 422 << "prod-soda" << 48.0;
    QTest::newRow("already cancelled") << "order-cancelled" << 422 << "prod-soda" << 48.0;
    QTest::newRow("unknown") << "order-none" << 404 << "prod-soda" << 48.0;
  }
  void onlyPendingOrdersAreCancelled() {
    QFETCH(QString, id);
    QFETCH(int, status);
    QFETCH(QString, product);
    QFETCH(double, stock);
    DemoServer demo;
    const QString token = demo.ownerToken();
    // The status before the cancel is kept to show that a refused cancel leaves it as it was.
    const QString before = demo.send("GET", "/sales/orders/" + id, {}, token).object().value("status").toString();
    const Answer cancel = demo.send("PATCH", "/sales/orders/" + id + "/cancel", {}, token);
    QCOMPARE(cancel.status, status);
    const QJsonObject stored = demo.send("GET", "/sales/orders/" + id, {}, token).object();
    if (status == 200) {
      QCOMPARE(cancel.object(), stored);
      QCOMPARE(stored.value("status").toString(), QString("cancelled"));
      // The cancel must stamp an updated_at later than created_at.
      QVERIFY(demo::parseTime(stored.value("updated_at")) > demo::parseTime(stored.value("created_at")));
    } else if (status == 422) {
      // This refusal carries its text under "message", not "detail".
      QCOMPARE(cancel.object().value("message").toString(), QString("Only pending orders can be cancelled"));
      QCOMPARE(stored.value("status").toString(), before);
    } else {
      QVERIFY(!cancel.object().value("detail").toString().isEmpty());
    }
    // Stock is checked in every row, so a refused or unknown cancel must not change it.
    const QJsonObject counted = demo.send("GET", "/inventory/products/" + product, {}, token).object();
    QCOMPARE(counted.value("stock_quantity").toDouble(), stock);
  }

  // Payments raise the invoice's amount paid; the one that settles it completes the credit sale.
  void paymentsSettleTheCreditInvoice() {
    DemoServer demo;
    const QString token = demo.ownerToken();
    const QString invoiceId =
        demo.send("GET", "/sales/orders/order-2", {}, token).object().value("invoice_id").toString();
    QVERIFY(!invoiceId.isEmpty());
    // mobileRef may be a null QJsonValue, which the second payment uses.
    auto pay = [&](double amount, const QJsonValue& mobileRef) {
      return demo.send(
          "POST", "/accounting/payments",
          QJsonObject{
              {"invoice_id", invoiceId}, {"amount", amount}, {"method", "mobile_money"}, {"mobile_ref", mobileRef}},
          token);
    };
    // The invoice is found through a full sync pull; if it is absent an empty object comes back,
    // and every check on it then fails.
    auto invoice = [&] {
      const QJsonObject pulled = demo.send("GET", "/sync/pull?since=2000-01-01T00:00:00Z", {}, token).object();
      for (const QJsonValue& v : pulled.value("invoices").toArray())
        if (v.toObject().value("id").toString() == invoiceId) return v.toObject();
      return QJsonObject();
    };

    const Answer first = pay(3000, "QK7P2");
    QCOMPARE(first.status, 201);
    // QJsonObject keeps its keys sorted, so this pins exactly these six fields in the answer.
    QCOMPARE(first.object().keys(), (QStringList{"amount", "id", "invoice_id", "method", "mobile_ref", "paid_at"}));
    QCOMPARE(first.object().value("mobile_ref").toString(), QString("QK7P2"));
    QCOMPARE(invoice().value("amount_paid").toDouble(), 3000.0);
    // 3000 of the invoice's 7000 leaves it issued and the order pending.
    QCOMPARE(invoice().value("status").toString(), QString("issued"));
    QCOMPARE(demo.send("GET", "/sales/orders/order-2", {}, token).object().value("status").toString(),
             QString("pending"));

    // A null mobile_ref is accepted; 3000 + 4000 = 7000 makes the invoice paid and the credit sale
    // completed.
    QCOMPARE(pay(4000, QJsonValue()).status, 201);
    QCOMPARE(invoice().value("amount_paid").toDouble(), 7000.0);
    QCOMPARE(invoice().value("status").toString(), QString("paid"));
    QCOMPARE(demo.send("GET", "/sales/orders/order-2", {}, token).object().value("status").toString(),
             QString("completed"));
    const QJsonArray listed =
        demo.send("GET", "/accounting/payments?invoice_id=" + invoiceId, {}, token).object().value("items").toArray();
    // The first listed payment equals the first POST's answer, and the list holds both payments.
    QCOMPARE(listed.first().toObject(), first.object());
    QCOMPARE(listed.size(), 2);

    const Answer unknown =
        demo.send("POST", "/accounting/payments",
                  QJsonObject{{"invoice_id", "inv-none"}, {"amount", 100}, {"method", "cash"}}, token);
    QCOMPARE(unknown.status, 404);
    QVERIFY(!unknown.object().value("detail").toString().isEmpty());
  }

  // A payment sent again with its key (its first answer was lost) is answered, not stored again.
  void repeatedPaymentKeyStoresOnce() {
    DemoServer demo;
    const QString token = demo.ownerToken();
    const QJsonObject body{{"invoice_id", "inv-order-2"}, {"amount", 2000}, {"method", "cash"}};
    // The fifth argument sends op-7 as the payment's key; the repeat sends the same key.
    const Answer first = demo.send("POST", "/accounting/payments", body, token, "op-7");
    const Answer again = demo.send("POST", "/accounting/payments", body, token, "op-7");
    QCOMPARE(first.status, 201);
    QCOMPARE(again.status, 201);
    // The repeat is answered with the first payment, same id included.
    QCOMPARE(again.object(), first.object());
    const QJsonArray listed =
        demo.send("GET", "/accounting/payments?invoice_id=inv-order-2", {}, token).object().value("items").toArray();
    // Only one payment is stored for the invoice despite the two POSTs.
    QCOMPARE(listed, QJsonArray{first.object()});
    // A new key is a new payment.
    QVERIFY(demo.send("POST", "/accounting/payments", body, token, "op-8").object().value("id") !=
            first.object().value("id"));
  }
};

ZORVEK_TEST(DemoRoutesTest);
#include "test_demo_routes.moc"
