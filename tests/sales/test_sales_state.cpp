#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <memory>

#include "providers/payment_keys.h"
#include "providers/sales_provider.h"
#include "sales_world.h"
#include "support/scoped_connection.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"
#include "utils/api_error.h"

namespace {

QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

QJsonObject paymentJson(const QString& id, double amount, const QString& method) {
  return QJsonObject{{"id", id},         {"invoice_id", "inv-1"},  {"amount", amount},
                     {"method", method}, {"paid_at", "2026-12-14T07:00:00Z"}};
}

// A stored order as the seed or a pull leaves it.
void storeOrder(SalesWorld& w, const QString& id, double total, const QString& status, const QString& saleType,
                const std::optional<QDateTime>& createdAt, const std::optional<QString>& invoiceId = std::nullopt) {
  LocalSaleOrdersCompanion row{.id = id,
                               .tenantId = QStringLiteral("t1"),
                               .saleType = saleType,
                               .status = status,
                               .totalAmount = total,
                               .invoiceId = invoiceId,
                               .createdAt = createdAt,
                               .syncStatus = qint64(0)};
  w.job([row](DbJobContext& c) {
    query::insert(c, row);
    c.markChanged("local_sale_orders");
  });
}

QJsonObject serverOrder(const QString& id, const QString& status, const QString& saleType,
                        const QJsonValue& invoiceId = QJsonValue::Null) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t1"},
                     {"status", status},
                     {"sale_type", saleType},
                     {"total_amount", 4000},
                     {"invoice_id", invoiceId},
                     {"items", QJsonArray{QJsonObject{{"id", id + "-l1"},
                                                      {"product_name", "Sukari"},
                                                      {"quantity", 2},
                                                      {"unit_price", 2000},
                                                      {"line_total", 4000}}}}};
}

// The sales state of a signed-in owner; the server answers the seed's two reads as given.
struct SalesStateWorld : SalesWorld {
  ScriptedAuthNotifier* session = nullptr;

  explicit SalesStateWorld(const QJsonArray& orders = {}, const QJsonArray& customers = {}) {
    storeSession();
    serve(orders, customers);
    session = &installScriptedSession(*container);
    session->publish(scripted_session::owner());
  }
  void serve(const QJsonArray& orders, const QJsonArray& customers = {}) {
    server.onJson("GET", "/api/v1/sales/orders", 200, items(orders));
    server.onJson("GET", "/api/v1/sales/customers", 200, items(customers));
  }
  SalesNotifier& sales() { return container->read(salesProvider); }
  CustomerNotifier& customerBook() { return container->read(customerProvider); }
  size_t seeds() { return server.requestsTo("GET", "/api/v1/sales/orders").size(); }
};

}  // namespace

class SalesStateTest : public QObject {
  Q_OBJECT

 private slots:
  // An empty first list starts one seed and the tab stays loading until it ends; a server
  // without orders ends the loading, and so does a refresh.
  void firstEmptyListSeedsOnce() {
    SalesStateWorld w;
    SalesNotifier& sales = w.sales();
    QVERIFY(sales.state().isLoading);
    QTRY_VERIFY(!sales.state().isLoading);
    QCOMPARE(w.seeds(), size_t(1));
    QVERIFY(!sales.state().errorMessage);

    awaitTask(sales.refresh());
    QVERIFY(!sales.state().isLoading);
    QCOMPARE(w.seeds(), size_t(2));

    w.server.onJson("GET", "/api/v1/sales/orders", 500, QJsonObject{{"message", "Database unavailable"}});
    awaitTask(sales.refresh());
    QCOMPARE(sales.state().errorMessage, std::optional<QString>("Database unavailable"));
    sales.clearError();
    QVERIFY(!sales.state().errorMessage);
  }

  // Counters just after midnight: today's sales are orders created since 00:00 local time, and a
  // cancelled order is no sale (it counts among all orders only).
  void countersJustAfterMidnight() {
    SalesStateWorld w;
    w.clock->set(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 30)));
    const QDateTime today(QDate(2026, 12, 14), QTime(0, 0, 10));
    storeOrder(w, "today-cash", 1000, "completed", "cash", today);
    storeOrder(w, "yesterday", 2000, "completed", "cash", QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)));
    storeOrder(w, "today-cancelled", 500, "cancelled", "cash", today);
    storeOrder(w, "credit-last-month", 3000, "pending", "credit", QDateTime(QDate(2026, 11, 14), QTime(9, 0)));
    storeOrder(w, "credit-cancelled", 700, "Cancelled", "credit", today);
    storeOrder(w, "utc-today", 400, "completed", "cash", QDateTime(QDate(2026, 12, 13), QTime(21, 0, 5), Qt::UTC));
    // A status in capitals counts as its own; one that is neither pending nor completed in neither.
    const QDateTime lastMonth(QDate(2026, 11, 20), QTime(10, 0));
    storeOrder(w, "capitals", 800, "COMPLETED", "cash", lastMonth);
    storeOrder(w, "refunded-credit", 900, "refunded", "credit", lastMonth);
    storeOrder(w, "on-hold", 600, "awaiting", "cash", lastMonth);
    SalesNotifier& sales = w.sales();
    QTRY_COMPARE(sales.state().counters.totalOrders, 9);
    const OrderCounters& c = sales.state().counters;
    QCOMPARE(c.pendingOrders, 1);
    QCOMPARE(c.completedOrders, 4);
    QCOMPARE(c.todaySalesAmount, 1400.0);
    QCOMPARE(c.creditOrdersCount, 2);
    QCOMPARE(c.creditOrdersAmount, 3900.0);
    QCOMPARE(w.seeds(), size_t(0));

    const auto shown = [&] {
      QStringList ids;
      for (const SaleOrder& o : sales.state().orders) ids << o.id;
      return ids;
    };
    sales.setSearchQuery("PEND");
    QTRY_COMPARE(shown(), QStringList{"credit-last-month"});
    sales.setSearchQuery("cancel");
    QTRY_COMPARE(shown(), (QStringList{"today-cancelled", "credit-cancelled"}));  // one time: by id
    sales.setSearchQuery("month");
    QTRY_COMPARE(shown(), QStringList{"credit-last-month"});
    // The figures are the whole table's, whatever the search.
    QCOMPARE(sales.state().counters.totalOrders, 9);
  }

  // The list reads a page at a time, newest first, as far as it is asked to; a write reads the
  // rows shown again from the top, as many as are shown, and a sale shows on top at once.
  void pagesAndWritesKeepTheRowsShown() {
    SalesStateWorld w;
    const int total = SalesNotifier::kPageSize * 2 + 50;
    const QDateTime newest(QDate(2026, 12, 14), QTime(9, 0));
    w.job([&](DbJobContext& c) {
      for (int i = 0; i < total; ++i)
        query::insert(c, LocalSaleOrdersCompanion{.id = QString("o-%1").arg(i, 3, 10, QChar('0')),
                                                  .tenantId = QStringLiteral("t1"),
                                                  .saleType = QStringLiteral("cash"),
                                                  .status = QStringLiteral("completed"),
                                                  .totalAmount = 100.0,
                                                  .createdAt = newest.addSecs(-600LL * i),
                                                  .syncStatus = qint64(0)});
      c.markChanged("local_sale_orders");
    });
    SalesNotifier& sales = w.sales();
    QTRY_COMPARE(sales.state().orders.size(), SalesNotifier::kPageSize);
    QVERIFY(sales.state().hasMore);
    QTRY_COMPARE(sales.state().counters.totalOrders, total);
    sales.loadMore();
    sales.loadMore();  // one page at a time
    QTRY_COMPARE(sales.state().orders.size(), 2 * SalesNotifier::kPageSize);
    sales.loadMore();
    QTRY_COMPARE(sales.state().orders.size(), total);
    QVERIFY(!sales.state().hasMore);
    for (int i = 0; i < total; ++i) QCOMPARE(sales.state().orders.at(i).id, QString("o-%1").arg(i, 3, 10, QChar('0')));

    // A sale is on top at once and stays there once the table's rows are read again; every row
    // read before stays shown.
    w.insertProduct("p1", "Sukari", "kg", 10);
    const SaleOrder made = awaitTask(sales.createOrder(OrderedJsonObject{
        {"sale_type", "cash"},
        {"items", QJsonArray{QJsonObject{{"product_id", "p1"}, {"quantity", 1}, {"unit_price", 1500}}}}}));
    QCOMPARE(sales.state().orders.first().id, made.id);
    QVERIFY(!sales.state().orders.first().items);
    QTRY_COMPARE(sales.state().counters.totalOrders, total + 1);
    QTRY_COMPARE(sales.state().orders.size(), total + 1);
    QCOMPARE(sales.state().orders.first().id, made.id);
    QCOMPARE(sales.state().orders.last().id, QString("o-%1").arg(total - 1, 3, 10, QChar('0')));

    // A row written elsewhere changes in place; a search reads its own first page.
    w.job([](DbJobContext& c) {
      c.db.exec("UPDATE local_sale_orders SET status = 'cancelled' WHERE id = 'o-230'");
      c.markChanged("local_sale_orders");
    });
    QTRY_COMPARE(sales.state().orders.at(231).status, QString("cancelled"));
    sales.setSearchQuery("o-23");
    QTRY_COMPARE(sales.state().orders.size(), 10);
    QVERIFY(!sales.state().hasMore);
    QCOMPARE(sales.state().orders.first().id, QString("o-230"));
  }

  // A sale shows at once and once, whichever comes first: the notifier's own publication or the
  // table's next list.
  void newSaleIsListedOnce() {
    SalesStateWorld w;
    storeOrder(w, "older", 1000, "completed", "cash", QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    SalesNotifier& sales = w.sales();
    QTRY_COMPARE(sales.state().orders.size(), 1);
    w.insertProduct("p1", "Sukari", "kg", 10);
    const OrderedJsonObject sale{
        {"sale_type", "cash"},
        {"payment_method", "cash"},
        {"items", QJsonArray{QJsonObject{{"product_id", "p1"}, {"quantity", 2}, {"unit_price", 1500}}}}};
    const SaleOrder made = awaitTask(sales.createOrder(sale));
    QCOMPARE(made.totalAmount, 3000.0);
    const auto timesListed = [&] {
      int n = 0;
      for (const SaleOrder& o : sales.state().orders) n += o.id != "older";
      return n;
    };
    QCOMPARE(timesListed(), 1);
    QTRY_COMPARE(w.orders().size(), size_t(2));
    QTest::qWait(20);
    QCOMPARE(timesListed(), 1);
    QTRY_COMPARE(sales.state().counters.totalOrders, 2);  // the counters come with the table's next read

    // A refused sale comes back to whoever recorded it; the shared state, which every sales
    // screen shows, keeps no trace of it.
    int published = 0;
    const ScopedConnection publishedWatch(
        QObject::connect(&sales, &SalesNotifier::changed, this, [&published] { ++published; }));
    QString refused;
    try {
      awaitTask(sales.createOrder(OrderedJsonObject{{"items", QJsonArray{QJsonObject{{"product_id", "p1"}}}}}));
    } catch (...) {
      refused = ApiError::message(std::current_exception());
    }
    QVERIFY(!refused.isEmpty());
    QVERIFY(!sales.state().errorMessage);
    QCOMPARE(published, 0);
  }

  // A cancel stores the server's answer at once: the list shows "cancelled" before any pull. A
  // refused cancel shows the server's text and changes nothing.
  void cancelShowsInTheListAtOnce() {
    SalesStateWorld w;
    storeOrder(w, "o-1", 4000, "pending", "credit", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QString("inv-1"));
    SalesNotifier& sales = w.sales();
    QTRY_COMPARE(sales.state().orders.size(), 1);

    w.server.onJson("PATCH", "/api/v1/sales/orders/o-1/cancel", 422,
                    QJsonObject{{"message", "Only pending orders can be cancelled"}});
    QString refused;
    try {
      awaitTask(sales.cancelOrder("o-1"));
    } catch (...) {
      refused = ApiError::message(std::current_exception());
    }
    QCOMPARE(refused, QString("Only pending orders can be cancelled"));
    QVERIFY(!sales.state().errorMessage);
    QCOMPARE(sales.state().orders.first().status, QString("pending"));

    w.server.onJson("PATCH", "/api/v1/sales/orders/o-1/cancel", 200,
                    serverOrder("o-1", "cancelled", "credit", "inv-1"));
    awaitTask(sales.cancelOrder("o-1"));
    QTRY_COMPARE(sales.state().orders.first().status, QString("cancelled"));
    QTRY_COMPARE(sales.state().counters.creditOrdersCount, 0);
  }

  // Sign-out and another business: the state starts over and the new account's empty tables are
  // seeded.
  void anotherAccountStartsOver() {
    SalesStateWorld w;
    SalesNotifier& sales = w.sales();
    QTRY_VERIFY(!sales.state().isLoading);
    sales.setSearchQuery("asha");
    w.session->publish(AuthState{});
    QVERIFY(sales.state().isLoading);
    QCOMPARE(sales.state().searchQuery, QString());

    AuthState other = scripted_session::owner();
    other.tenant->id = QStringLiteral("t-2");
    w.session->publish(other);
    QTRY_COMPARE(w.seeds(), size_t(2));
  }
};
ZORVEK_TEST(SalesStateTest);

class CustomerStateTest : public QObject {
  Q_OBJECT

 private slots:
  // The search matches names in any case, phones by their digits and e-mails in any case.
  void searchMatchesNamePhoneOrEmail_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("capitals") << "ASHA" << QStringList{"Asha Juma"};
    QTest::newRow("digits of a phone") << "712" << QStringList{"Asha Juma", "Neema"};
    QTest::newRow("e-mail") << "@DUKA" << QStringList{"Baraka Ali"};
    QTest::newRow("empty") << "" << QStringList{"Asha Juma", "Baraka Ali", "Neema"};
  }
  void searchMatchesNamePhoneOrEmail() {
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    SalesStateWorld w;
    for (const auto& [id, name, phone, email] :
         {std::tuple{"c1", "Asha Juma", "0712345678", ""}, std::tuple{"c2", "Baraka Ali", "", "baraka@duka.co.tz"},
          std::tuple{"c3", "Neema", "255712000000", ""}}) {
      LocalCustomersCompanion row{.id = id, .tenantId = QStringLiteral("t1"), .name = name};
      if (*phone) row.phone = QString(phone);
      if (*email) row.email = QString(email);
      w.job([row](DbJobContext& c) {
        query::insert(c, row);
        c.markChanged("local_customers");
      });
    }
    CustomerNotifier& book = w.customerBook();
    QTRY_COMPARE(book.state().customers.size(), 3);
    auto shown = [&book] {
      QStringList n;
      for (const Customer& c : book.state().customers) n << c.name;
      return n;
    };
    book.setSearchQuery(query);
    QTRY_COMPARE(shown(), names);
    QCOMPARE(book.state().searchQuery, query);

    // A search typed over before its rows are read shows the last one's rows only.
    book.setSearchQuery("Baraka");
    book.setSearchQuery(query);
    QTest::qWait(50);
    QCOMPARE(shown(), names);
  }

  // A failed save ends the saving and reaches the form with its text.
  void failedSaveEndsSavingAndReachesTheForm() {
    SalesStateWorld w;
    CustomerNotifier& book = w.customerBook();
    QTRY_VERIFY(!book.state().isLoading);
    QString thrown;
    try {
      awaitTask(book.updateCustomer("c1", OrderedJsonObject{{"name", 42}}));
    } catch (const std::exception&) {
      thrown = ApiError::message(std::current_exception());
    }
    // The form shows the text; the list's load error stays the list's.
    QVERIFY(!thrown.isEmpty());
    QVERIFY(!book.state().isSaving);
    QVERIFY(!book.state().errorMessage);

    const Customer made = awaitTask(book.createCustomer(OrderedJsonObject{{"name", " Zawadi "}, {"phone", "0755"}}));
    QCOMPARE(made.name, QString("Zawadi"));
    QVERIFY(!book.state().isSaving && !book.state().errorMessage);
    QTRY_COMPARE(book.state().customers.size(), 1);
  }
};
ZORVEK_TEST(CustomerStateTest);

class OrderDetailTest : public QObject {
  Q_OBJECT

 private slots:
  // The local copy, unless it may lack its invoice (a pending credit order without one) or is
  // missing: then the server's, stored locally. Offline the local copy stands; without one the
  // read fails. A device id the server has since replaced reads the order under its server id.
  void detailReadsLocalOrServer_data() {
    QTest::addColumn<QString>("stored");  // "cash", "credit", "credit+invoice", "none", "re-keyed"
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("shownStatus");  // empty: the read fails
    QTest::addColumn<bool>("askedServer");
    QTest::newRow("completed cash order") << "cash" << true << "completed" << false;
    QTest::newRow("credit with invoice") << "credit+invoice" << true << "pending" << false;
    QTest::newRow("credit without invoice, online") << "credit" << true << "completed" << true;
    QTest::newRow("credit without invoice, offline") << "credit" << false << "pending" << true;
    QTest::newRow("not stored, online") << "none" << true << "completed" << true;
    QTest::newRow("not stored, offline") << "none" << false << "" << true;
    QTest::newRow("re-keyed, offline") << "re-keyed" << false << "completed" << false;
  }
  void detailReadsLocalOrServer() {
    QFETCH(QString, stored);
    QFETCH(bool, online);
    QFETCH(QString, shownStatus);
    QFETCH(bool, askedServer);
    SalesStateWorld w;
    const QDateTime made(QDate(2026, 12, 1), QTime(9, 0));
    if (stored == "cash") storeOrder(w, "o-1", 4000, "completed", "cash", made);
    if (stored == "credit") storeOrder(w, "o-1", 4000, "pending", "credit", made);
    if (stored == "credit+invoice") storeOrder(w, "o-1", 4000, "pending", "credit", made, QString("inv-1"));
    if (stored == "re-keyed") {
      storeOrder(w, "srv-1", 4000, "completed", "cash", made);
      w.exec(
          "INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, entity_server_id, http_method, endpoint,"
          " payload_json, status, created_at, next_retry_at) VALUES ('op-1', 'sale_order', 'o-1', 'srv-1', 'POST',"
          " '/sales/orders', '{}', 4, 1765700000, 1765700000)");
    }
    if (online) {
      w.server.onJson("GET", "/api/v1/sales/orders/o-1", 200, serverOrder("o-1", "completed", "credit", "inv-1"));
    } else {
      w.server.on("GET", "^/api/v1/sales/orders/.*$", [](const RecordedRequest&) {
        FakeResponse lost;
        lost.dropConnection = true;
        return lost;
      });
    }
    const std::shared_ptr<OrderDetailNotifier> held = w.container->read(orderDetailProvider, QString("o-1"));
    OrderDetailNotifier& detail = *held;
    QTRY_VERIFY(!detail.state().isLoading);
    QCOMPARE(!w.server.requestsTo("GET", "/api/v1/sales/orders/o-1").empty(), askedServer);
    if (shownStatus.isEmpty()) {
      QVERIFY(detail.state().hasError());
      return;
    }
    QVERIFY2(detail.state().hasValue(), qPrintable(detail.state().error.value_or("")));
    QCOMPARE(detail.state().value->status, shownStatus);
    QVERIFY(detail.state().value->items);
    if (online && askedServer) QCOMPARE(w.orders().front().invoiceId, std::optional<QString>("inv-1"));
  }

  // A submission again of the payment the cashier means goes out under the key of the one whose
  // answer was lost, while no read of the server's payments lists it. Another payment (to the
  // cent), the same one after an answer, after the server listed it, or recorded as another,
  // goes out under a new key.
  void paymentKeyFollowsThePaymentMeant_data() {
    QTest::addColumn<QString>("firstAnswer");  // to 1500 in cash: "lost", "stored" or "refused"
    QTest::addColumn<bool>("listed");          // the payments read after it list it
    QTest::addColumn<bool>("another");         // sent again as another payment
    QTest::addColumn<double>("amount");        // then sent
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("sameKey");
    QTest::newRow("lost, sent again") << "lost" << false << false << 1500.0 << "cash" << true;
    QTest::newRow("lost, the same to the cent") << "lost" << false << false << 1500.004 << "cash" << true;
    QTest::newRow("lost, a cent more") << "lost" << false << false << 1500.01 << "cash" << false;
    QTest::newRow("lost, another method") << "lost" << false << false << 1500.0 << "mobile_money" << false;
    QTest::newRow("lost, listed by the read") << "lost" << true << false << 1500.0 << "cash" << false;
    QTest::newRow("lost, recorded as another") << "lost" << false << true << 1500.0 << "cash" << false;
    QTest::newRow("stored, sent again") << "stored" << true << false << 1500.0 << "cash" << false;
    QTest::newRow("refused, sent again") << "refused" << false << false << 1500.0 << "cash" << false;
  }
  void paymentKeyFollowsThePaymentMeant() {
    QFETCH(QString, firstAnswer);
    QFETCH(bool, listed);
    QFETCH(bool, another);
    QFETCH(double, amount);
    QFETCH(QString, method);
    QFETCH(bool, sameKey);
    const char* payments = "/api/v1/accounting/payments";
    SalesStateWorld w;
    w.server.setIdempotencyDedup(true);
    storeOrder(w, "o-1", 4000, "pending", "credit", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QString("inv-1"));
    auto posted = std::make_shared<std::atomic<int>>(0);
    w.server.on("GET", payments, [posted, listed](const RecordedRequest&) {
      QJsonArray list;
      for (int i = 1; listed && i <= *posted; ++i) list.append(paymentJson(QString("p%1").arg(i), 1500, "cash"));
      return FakeResponse::json(items(list));
    });
    w.server.on("POST", payments, [posted, firstAnswer](const RecordedRequest& r) {
      if (firstAnswer == "refused" && *posted == 0) {
        ++*posted;
        return FakeResponse::json(422, QJsonObject{{"detail", "Invoice is already paid"}});
      }
      const QJsonObject body = r.json().toObject();
      return FakeResponse::json(201, paymentJson(QString("p%1").arg(++*posted), body.value("amount").toDouble(),
                                                 body.value("method").toString()));
    });
    w.server.setLoseAnswersTo("POST", payments, firstAnswer == "lost");
    const std::shared_ptr<OrderDetailNotifier> held = w.container->read(orderDetailProvider, QString("o-1"));
    OrderDetailNotifier& detail = *held;
    QTRY_VERIFY(detail.state().paidAmount);
    const PaymentRequest first{.invoiceId = "inv-1", .amount = 1500, .method = "cash"};
    bool failed = false;
    try {
      awaitTask(detail.recordPayment(first));
    } catch (const std::exception&) {
      failed = true;
    }
    QCOMPARE(failed, firstAnswer != "stored");
    // The page reads the server's copy after every answer, and after none.
    QTRY_VERIFY(!detail.state().awaitingServer && !detail.state().isLoading);
    w.server.setLoseAnswersTo("POST", payments, false);
    const int reads = w.server.countOf("GET", payments);
    awaitTask(detail.recordPayment({.invoiceId = "inv-1", .amount = amount, .method = method}, another));
    QTRY_VERIFY(w.server.countOf("GET", payments) > reads);
    const auto sent = w.server.requestsTo("POST", payments);
    QCOMPARE(sent.back().header("X-Idempotency-Key") == sent.front().header("X-Idempotency-Key"), sameKey);
    QCOMPARE(sent.back().json().toObject().value("method").toString(), method);
  }

  // Whether the page asks before the same payment goes out again. A payment whose answer was lost
  // may be on the server until a read of its payments tells; once a read lists it, the cashier
  // pressing again may mean a retry, until a new sheet starts a new payment. A read that does not
  // list it settles it: sent again, it keeps its key. Without the payments of before, only a new
  // sheet after a read settles it.
  void paymentMayAlreadyBeRecorded_data() {
    QTest::addColumn<QString>("answer");  // to 1500 in cash: "lost" or "stored"
    QTest::addColumn<bool>("readBefore");  // the invoice's payments were read before it went out
    QTest::addColumn<QString>("read");     // the read after it: "held", "lists it", "without it"
    QTest::addColumn<bool>("asks");        // after that read
    QTest::addColumn<bool>("asksInANewSheet");
    QTest::newRow("lost, no read yet") << "lost" << true << "held" << true << true;
    QTest::newRow("lost, read lists it") << "lost" << true << "lists it" << true << false;
    QTest::newRow("lost, read without it") << "lost" << true << "without it" << false << false;
    QTest::newRow("lost, nothing read before") << "lost" << false << "lists it" << true << false;
    QTest::newRow("stored") << "stored" << true << "lists it" << false << false;
  }
  void paymentMayAlreadyBeRecorded() {
    QFETCH(QString, answer);
    QFETCH(bool, readBefore);
    QFETCH(QString, read);
    QFETCH(bool, asks);
    QFETCH(bool, asksInANewSheet);
    const char* payments = "/api/v1/accounting/payments";
    SalesStateWorld w;
    w.server.setIdempotencyDedup(true);
    storeOrder(w, "o-1", 4000, "pending", "credit", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QString("inv-1"));
    struct Server {
      std::atomic<bool> posted = false;
      std::atomic<bool> answering;
      std::atomic<bool> holding = false;
    };
    auto server = std::make_shared<Server>();
    server->answering = readBefore;
    w.server.on("GET", payments, [server, read](const RecordedRequest&) {
      if (!server->answering) return FakeResponse::json(503, QJsonObject{{"detail", "Try later"}});
      QJsonArray list{paymentJson("p0", 500, "cash")};
      if (server->posted && read == "lists it") list.append(paymentJson("p1", 1500, "cash"));
      FakeResponse answer = FakeResponse::json(items(list));
      answer.hang = server->holding;
      return answer;
    });
    w.server.on("POST", payments, [server](const RecordedRequest&) {
      server->posted = true;
      return FakeResponse::json(201, paymentJson("p1", 1500, "cash"));
    });
    w.server.setLoseAnswersTo("POST", payments, answer == "lost");
    const std::shared_ptr<OrderDetailNotifier> held = w.container->read(orderDetailProvider, QString("o-1"));
    OrderDetailNotifier& detail = *held;
    awaitTask(detail.reload());
    QCOMPARE(bool(detail.state().paidAmount), readBefore);
    server->answering = true;
    server->holding = read == "held";
    const int reads = w.server.countOf("GET", payments);
    const PaymentRequest payment{.invoiceId = "inv-1", .amount = 1500, .method = "cash"};
    try {
      awaitTask(detail.recordPayment(payment));
    } catch (const std::exception&) {
    }
    QTRY_VERIFY(w.server.countOf("GET", payments) > reads);
    if (read != "held") QTRY_VERIFY(!detail.state().awaitingServer);
    QCOMPARE(detail.mayAlreadyBeRecorded(payment), asks);
    // Another amount is never in doubt.
    QVERIFY(!detail.mayAlreadyBeRecorded({.invoiceId = "inv-1", .amount = 1500.01, .method = "cash"}));
    detail.startNewPayment();
    QCOMPARE(detail.mayAlreadyBeRecorded(payment), asksInANewSheet);
    server->holding = false;
    w.server.releaseHangs();
    QTRY_VERIFY(!detail.state().awaitingServer);
  }

  // After a payment whose answer is lost, while the server drops the reads of the order, the
  // detail reads it again by itself: after 5 s, then each time twice as late up to every 30 s,
  // never sooner; once the server answers, it has settled and reads nothing more by itself.
  void unansweredReadIsTriedAgainEverLater() {
    const QString order = "/api/v1/sales/orders/o-1";
    SalesStateWorld w;
    storeOrder(w, "o-1", 4000, "pending", "credit", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QString("inv-1"));
    w.server.onJson("GET", order, 200, serverOrder("o-1", "pending", "credit", "inv-1"));
    w.server.onJson("GET", "/api/v1/accounting/payments", 200, items({}));
    w.server.setLoseAnswersTo("GET", order, true);
    w.server.setLoseAnswersTo("POST", "/api/v1/accounting/payments", true);
    const std::shared_ptr<OrderDetailNotifier> held = w.container->read(orderDetailProvider, QString("o-1"));
    OrderDetailNotifier& detail = *held;
    QTRY_VERIFY(detail.state().paidAmount);
    try {
      awaitTask(detail.recordPayment({.invoiceId = "inv-1", .amount = 1500, .method = "cash"}));
    } catch (const std::exception&) {
    }
    QTRY_VERIFY(!detail.state().isLoading);
    QVERIFY(detail.state().awaitingServer);
    // (A request whose connection drops may be sent twice by the HTTP stack: reads are counted
    // by the detail's loading state, requests only as "more".)
    int requests = w.server.countOf("GET", order);
    using namespace std::chrono_literals;
    for (const std::chrono::milliseconds wait : {5000ms, 10000ms, 20000ms, 30000ms, 30000ms}) {
      // A read starts at once when it is due: its state says so before any answer.
      w.clock->advance(wait - 1ms);
      QVERIFY(!detail.state().isLoading);
      w.clock->advance(1ms);
      QVERIFY(detail.state().isLoading);
      QTRY_VERIFY(!detail.state().isLoading);
      QVERIFY(w.server.countOf("GET", order) > requests);
      requests = w.server.countOf("GET", order);
      QVERIFY(detail.state().awaitingServer);
    }

    w.server.setLoseAnswersTo("GET", order, false);
    w.clock->advance(30s);
    QVERIFY(detail.state().isLoading);
    QTRY_VERIFY(!detail.state().awaitingServer && !detail.state().isLoading);
    requests = w.server.countOf("GET", order);
    w.clock->advance(std::chrono::hours(1));
    QVERIFY(!detail.state().isLoading);
    QCOMPARE(w.server.countOf("GET", order), requests);
  }

  // A payment whose answer was lost, its page then closed: the detail is released with it, but
  // the payment's key is the signed-in account's. The page opened again asks before the same
  // payment goes out, and sent again it carries the same key, so the server stores it once.
  // Another user or business signing in meanwhile drops the key; signing out and in again as
  // the same account keeps it.
  void keyOutlivesTheReleasedDetail_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("kept");
    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("signed out and in again") << "same account" << true;
    QTest::newRow("another business") << "another business" << false;
    QTest::newRow("another user") << "another user" << false;
  }
  void keyOutlivesTheReleasedDetail() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, kept);
    const QString payments = "/api/v1/accounting/payments";
    SalesStateWorld w;
    w.server.setIdempotencyDedup(true);
    storeOrder(w, "o-1", 4000, "pending", "credit", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QString("inv-1"));
    w.server.onJson("GET", "/api/v1/sales/orders/o-1", 200, serverOrder("o-1", "pending", "credit", "inv-1"));
    // The server refuses to list payments: no read settles the lost one.
    w.server.onJson("GET", payments, 503, QJsonObject{{"detail", "Try later"}});
    auto stored = std::make_shared<std::atomic<int>>(0);  // handled once per key (dedup)
    w.server.on("POST", payments, [stored](const RecordedRequest&) {
      return FakeResponse::json(201, paymentJson(QString("p%1").arg(++*stored), 1500, "cash"));
    });
    const PaymentRequest payment{.invoiceId = "inv-1", .amount = 1500, .method = "cash"};
    const QString detailId = "o-1";
    {
      w.server.setLoseAnswersTo("POST", payments, true);
      const std::shared_ptr<OrderDetailNotifier> detail = w.container->read(orderDetailProvider, detailId);
      QTRY_VERIFY(detail->state().hasValue() && !detail->state().isLoading);
      QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(detail->recordPayment(payment)));
      QTRY_VERIFY(!detail->state().awaitingServer && !detail->state().isLoading);
      QVERIFY(detail->mayAlreadyBeRecorded(payment));
    }
    QVERIFY(!w.container->isHeld(orderDetailProvider, detailId));
    if (meanwhile != "nothing") {
      w.session->publish(AuthState{});
      AuthState next = meanwhile == "another user" ? scripted_session::signedIn("cashier") : scripted_session::owner();
      if (meanwhile == "another business") next.tenant->id = QStringLiteral("t-2");
      w.session->publish(next);
    }

    w.server.setLoseAnswersTo("POST", payments, false);
    const std::shared_ptr<OrderDetailNotifier> reopened = w.container->read(orderDetailProvider, detailId);
    QCOMPARE(reopened->mayAlreadyBeRecorded(payment), kept);
    awaitTask(reopened->recordPayment(payment));
    // (The HTTP stack may send a request whose connection drops twice, with its key.)
    const auto sent = w.server.requestsTo("POST", payments);
    QCOMPARE(sent.back().header("X-Idempotency-Key") == sent.front().header("X-Idempotency-Key"), kept);
    QCOMPARE(stored->load(), kept ? 1 : 2);
  }

  // The detail released while its payment is out: the answer, lost when it comes, reaches no
  // page (the payment's own task never resumes) and is still kept for the account, so the page
  // opened again asks first.
  void releasedWhileThePaymentIsOut() {
    const QString payments = "/api/v1/accounting/payments";
    SalesStateWorld w;
    w.server.setIdempotencyDedup(true);
    storeOrder(w, "o-1", 4000, "pending", "credit", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QString("inv-1"));
    w.server.onJson("GET", payments, 503, QJsonObject{{"detail", "Try later"}});
    w.server.on("POST", payments, [](const RecordedRequest&) {
      FakeResponse answer = FakeResponse::json(201, paymentJson("p1", 1500, "cash"));
      answer.hang = true;
      return answer;
    });
    w.server.setLoseAnswersTo("POST", payments, true);
    const PaymentRequest payment{.invoiceId = "inv-1", .amount = 1500, .method = "cash"};
    const QString detailId = "o-1";
    PaymentKeys& keys = w.container->read(paymentKeysProvider);
    std::optional<QCoro::Task<Payment>> paying;
    {
      const std::shared_ptr<OrderDetailNotifier> detail = w.container->read(orderDetailProvider, detailId);
      QTRY_VERIFY(detail->state().hasValue() && !detail->state().isLoading);
      paying.emplace(detail->recordPayment(payment));
      QTRY_COMPARE(w.server.countOf("POST", payments), 1);
      QVERIFY(detail->state().awaitingServer);
    }
    QVERIFY(!w.container->isHeld(orderDetailProvider, detailId));
    QCOMPARE(keys.paymentsOut("inv-1"), 1);
    w.server.releaseHangs();
    QTRY_VERIFY(keys.paymentsOut("inv-1") == 0);
    QVERIFY(keys.mayAlreadyBeRecorded(payment));
    QVERIFY(keys.isUnsettled("inv-1"));
    QVERIFY(!paying->isReady());

    const std::shared_ptr<OrderDetailNotifier> reopened = w.container->read(orderDetailProvider, detailId);
    QTRY_VERIFY(reopened->state().hasValue() && !reopened->state().isLoading);
    QVERIFY(reopened->mayAlreadyBeRecorded(payment));
  }

  // A reload keeps the order shown until the new answer.
  void reloadKeepsTheOrderShown() {
    SalesStateWorld w;
    storeOrder(w, "o-1", 4000, "pending", "credit", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QString("inv-1"));
    const std::shared_ptr<OrderDetailNotifier> held = w.container->read(orderDetailProvider, QString("o-1"));
    OrderDetailNotifier& detail = *held;
    QTRY_VERIFY(detail.state().hasValue());
    auto reloading = detail.reload();
    QVERIFY(detail.state().isLoading);
    QCOMPARE(detail.state().value->id, QString("o-1"));
    awaitTask(std::move(reloading));
    QVERIFY(!detail.state().isLoading && detail.state().hasValue());
  }
};
ZORVEK_TEST(OrderDetailTest);

#include "test_sales_state.moc"
