/*
 * Tests the sales and payment services against the fake server: the request each call sends, what
 * each answer status and body become, and the text when nothing listens. runCall maps a call name
 * to one service call and reduces its result to a short string (comma-joined ids, one id or a
 * status). outcomeOf wraps it, turning a ServiceException into "failed: " plus its text and a
 * JsonTypeError into "unreadable". init builds a fresh AppWorld for each row and cleanup drops it,
 * so recorded requests and routes never carry over.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "services/payment_service.h"
#include "services/sales_service.h"
#include "services/service_error.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// Status defaults to "completed"; the cancel row passes "cancelled" so the result shows which
// answer was read.
QJsonObject orderJson(const QString& id, const QString& status = "completed") {
  return QJsonObject{{"id", id}, {"tenant_id", "t1"}, {"status", status}};
}
QJsonObject customerJson(const QString& name) {
  // The id is "c-" plus the name, e.g. "Neema" gives "c-Neema", the result the customers row
  // expects.
  return QJsonObject{{"id", "c-" + name}, {"tenant_id", "t1"}, {"name", name}};
}
QJsonObject paymentJson(const QString& id) {
  return QJsonObject{{"id", id},         {"invoice_id", "inv/1"},      {"amount", 7000},
                     {"method", "cash"}, {"mobile_ref", QJsonValue()}, {"paid_at", "2026-12-15T07:30:00Z"}};
}

template <class Record>
QString idsOf(const QList<Record>& records) {
  QStringList ids;
  for (const auto& r : records) ids << r.id;
  return ids.join(',');
}

// Runs one call by name; answers a short account of its result.
QString runCall(SalesService& sales, PaymentService& payments, const QString& call) {
  if (call == "getOrders") return idsOf(awaitTask(sales.getOrders(5)));
  // The ids hold "/" and a space, so the request path shows whether they are encoded into one path
  // segment.
  if (call == "getOrder") return awaitTask(sales.getOrder("o/1 x")).id;
  if (call == "getCustomers") return idsOf(awaitTask(sales.getCustomers(500)));
  if (call == "searchCustomers") return idsOf(awaitTask(sales.getCustomers(20, "Neema K")));
  if (call == "cancelOrder") return awaitTask(sales.cancelOrder("o/1")).status;
  if (call == "getPayments") return idsOf(awaitTask(payments.getPayments("inv/1")));
  // One body for both record calls, so both rows compare their sent bytes with the same
  // paymentBody.
  const OrderedJsonObject body{
      {"invoice_id", "inv/1"}, {"amount", 7000.5}, {"method", "mobile_money"}, {"mobile_ref", "QK7P2"}};
  if (call == "recordPayment") return awaitTask(payments.recordPayment(body)).id;
  if (call == "recordPaymentKeyed") return awaitTask(payments.recordPayment(body, QString("op-42"))).id;
  // An unknown name is not caught by outcomeOf, so a misspelt row stops the test instead of giving
  // a text.
  throw std::logic_error("unknown call");
}

// The result, or the text of the failure (the reader's failures by their kind).
QString outcomeOf(SalesService& sales, PaymentService& payments, const QString& call) {
  // Only these two kinds are turned into texts; any other exception leaves the row as a failure.
  try {
    return runCall(sales, payments, call);
  } catch (const ServiceException& e) {
    return "failed: " + e.text();
  } catch (const JsonTypeError&) {
    return "unreadable";
  }
}

}  // namespace

class SalesServicesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppWorld> w;
  // Set in init and cleared in cleanup before the world goes, since it points into the world's
  // container.
  PaymentService* payments = nullptr;

  // Read from the container on each use.
  SalesService& sales() { return w->container->read(salesServiceProvider); }
  QString outcome(const QString& call) { return outcomeOf(sales(), *payments, call); }

 private slots:
  void init() {
    w = std::make_unique<AppWorld>();
    payments = &w->container->read(paymentServiceProvider);
  }
  void cleanup() {
    payments = nullptr;
    // The world is reset only after the payment pointer into it is cleared.
    w.reset();
  }

  // Each call's request as the server sees it: ids stay one path segment, query values encoded.
  void callsSendTheirRequest_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("result");
    // An empty body column means the request must carry no body at all.
    const QByteArray none;
    // The exact bytes expected: keys in insertion order and 7000.5 kept as written.
    const QByteArray paymentBody(
        R"({"invoice_id":"inv/1","amount":7000.5,"method":"mobile_money","mobile_ref":"QK7P2"})");
    // getOrders(5) asks for skip=0&limit=5; the answer order o2,o1 is kept in the result.
    QTest::newRow("orders") << "getOrders"
                            << "GET"
                            << "/api/v1/sales/orders"
                            << "skip=0&limit=5" << none << "" << 200
                            << QJsonObject{{"items", QJsonArray{orderJson("o2"), orderJson("o1")}}} << "o2,o1";
    // "o/1 x" must arrive as o%2F1%20x, one segment rather than two.
    QTest::newRow("one order") << "getOrder"
                               << "GET"
                               << "/api/v1/sales/orders/o%2F1%20x"
                               << "" << none << "" << 200 << orderJson("o/1 x") << "o/1 x";
    QTest::newRow("customers") << "getCustomers"
                               << "GET"
                               << "/api/v1/sales/customers"
                               << "skip=0&limit=500" << none << "" << 200
                               << QJsonObject{{"items", QJsonArray{customerJson("Neema")}}} << "c-Neema";
    // The search term follows skip and limit, its space sent as %20.
    QTest::newRow("customer search") << "searchCustomers"
                                     << "GET"
                                     << "/api/v1/sales/customers"
                                     << "skip=0&limit=20&search=Neema%20K" << none << "" << 200
                                     << QJsonObject{{"items", QJsonArray{}}} << "";
    QTest::newRow("cancel") << "cancelOrder"
                            << "PATCH"
                            << "/api/v1/sales/orders/o%2F1/cancel"
                            << "" << none << "" << 200 << orderJson("o/1", "cancelled") << "cancelled";
    // Payments are asked for 50 at a time, filtered by the invoice id with its slash encoded.
    QTest::newRow("payments") << "getPayments"
                              << "GET"
                              << "/api/v1/accounting/payments"
                              << "skip=0&limit=50&invoice_id=inv%2F1" << none << "" << 200
                              << QJsonObject{{"items", QJsonArray{paymentJson("pay-1"), paymentJson("pay-2")}}}
                              << "pay-1,pay-2";
    QTest::newRow("record payment") << "recordPayment"
                                    << "POST"
                                    << "/api/v1/accounting/payments"
                                    << "" << paymentBody << "" << 201 << paymentJson("pay-3") << "pay-3";
    // Same request as the row above plus the X-Idempotency-Key header "op-42"; every other row
    // expects that header empty.
    QTest::newRow("record payment with a key")
        << "recordPaymentKeyed"
        << "POST"
        << "/api/v1/accounting/payments"
        << "" << paymentBody << "op-42" << 201 << paymentJson("pay-3") << "pay-3";
  }
  void callsSendTheirRequest() {
    QFETCH(QString, call);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(QString, key);
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(QString, result);
    // The route matches any path under /api/v1 for the row's method, so a wrong path still gets an
    // answer and is caught by the checks below.
    w->server.on(method, "^/api/v1/.*$",
                 [status, answer](const RecordedRequest&) { return FakeResponse::json(status, answer); });
    QCOMPARE(outcome(call), result);
    const auto sent = w->server.requests();
    // Exactly one request: the call makes no retry and no second read.
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].method, method);
    QCOMPARE(sent[0].encodedPath, path);
    QCOMPARE(sent[0].query, query);
    QCOMPARE(sent[0].body, body);
    QCOMPARE(sent[0].header("X-Idempotency-Key"), key);
  }

  // What each answer turns into: a result, the server's text, or the call's own failure text.
  void answersGiveResultsOrTexts_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    // For orders and customers, a null or missing items field reads as an empty list.
    QTest::newRow("orders, items null") << "getOrders" << 200 << QByteArray(R"({"items":null})") << "";
    QTest::newRow("orders, no items") << "getOrders" << 200 << QByteArray("{}") << "";
    QTest::newRow("customers, no items") << "getCustomers" << 200 << QByteArray("{}") << "";
    // For payments, by contrast, a missing items field is unreadable.
    QTest::newRow("payments, no items") << "getPayments" << 200 << QByteArray("{}") << "unreadable";
    QTest::newRow("orders, items not a list")
        << "getOrders" << 200 << QByteArray(R"({"items":"none"})") << "unreadable";
    QTest::newRow("order without status")
        << "getOrder" << 200 << QByteArray(R"({"id":"o1","tenant_id":"t1"})") << "unreadable";
    QTest::newRow("cancel refused with a message")
        << "cancelOrder" << 422 << QByteArray(R"({"message":"Only pending orders can be cancelled"})")
        << "failed: Only pending orders can be cancelled";
    // For cancel, a 404 with only a detail shows the reason phrase "Not Found", while the payment
    // calls below show the detail itself.
    QTest::newRow("cancel, detail only") << "cancelOrder" << 404 << QByteArray(R"({"detail":"Order not found"})")
                                         << "failed: Not Found";
    QTest::newRow("payments, detail only")
        << "getPayments" << 404 << QByteArray(R"({"detail":"Invoice not found"})") << "failed: Invoice not found";
    QTest::newRow("record, detail only") << "recordPayment" << 404 << QByteArray(R"({"detail":"Invoice not found"})")
                                         << "failed: Invoice not found";
    QTest::newRow("orders, error code") << "getOrders" << 500 << QByteArray(R"({"error_code":"SALES_DOWN"})")
                                        << "failed: SALES_DOWN";
    // A numeric error code is shown as its digits.
    QTest::newRow("orders, numeric error code") << "getOrders" << 500 << QByteArray(R"({"error_code":503})")
                                                << "failed: 503";
    // A message of only a space is passed over and the detail is shown.
    QTest::newRow("record, blank message then detail")
        << "recordPayment" << 400 << QByteArray(R"({"message":" ","detail":"Amount too large"})")
        << "failed: Amount too large";
    QTest::newRow("customers, not JSON") << "getCustomers" << 502 << QByteArray("<html>gateway</html>")
                                         << "failed: Bad Gateway";
    // For these calls, a 2xx status other than 200 is a failure, its text the call's own words
    // plus the reason phrase.
    QTest::newRow("cancel, no content") << "cancelOrder" << 204 << QByteArray()
                                        << "failed: Failed to cancel order: No Content";
    QTest::newRow("order, created") << "getOrder" << 201 << QByteArray("{}") << "failed: Failed to load order: Created";
    QTest::newRow("customers, accepted") << "getCustomers" << 202 << QByteArray("{}")
                                         << "failed: Failed to load customers: Accepted";
    // Status 299 has no reason phrase, and the text ends in "null".
    QTest::newRow("orders, status without text")
        << "getOrders" << 299 << QByteArray("{}") << "failed: Failed to load orders: null";
    // Payments answered 201 instead of 200 fail with a fixed text and no reason phrase.
    QTest::newRow("payments, created") << "getPayments" << 201 << QByteArray(R"({"items":[]})")
                                       << "failed: Failed to fetch payments";
    // Recording a payment expects 201, so a 200 fails with the call's own text.
    QTest::newRow("record, ok instead of created")
        << "recordPayment" << 200 << QByteArray("{}") << "failed: Failed to record payment";
  }
  void answersGiveResultsOrTexts() {
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    // The same handler is set for all three methods, so whichever one the call uses gets this
    // row's answer.
    for (const char* method : {"GET", "PATCH", "POST"})
      w->server.on(method, "^/api/v1/.*$", [status, body](const RecordedRequest&) {
        FakeResponse answer = FakeResponse::empty(status);
        answer.body = body;
        // A body starting with "{" is sent as JSON, any other as HTML; e.g. "<html>gateway</html>"
        // and the empty 204 body both go as text/html.
        answer.contentType = body.startsWith('{') ? "application/json" : "text/html";
        return answer;
      });
    // this-> is needed because the fetched string named outcome hides the member function.
    QCOMPARE(this->outcome(call), outcome);
  }

  // Without a server to answer, every call fails with the network's own words.
  void noServerGivesANetworkError_data() {
    QTest::addColumn<QString>("call");
    for (const char* call : {"getOrders", "cancelOrder", "getPayments", "recordPayment"}) QTest::newRow(call) << call;
  }
  void noServerGivesANetworkError() {
    QFETCH(QString, call);
    QString closed;
    {
      FakeServer gone;
      closed = gone.baseUrl();
    }
    // A container of its own pointed at that URL, with the world's timeouts and session store.
    ProviderContainer c;
    c.overrideWithValue(apiClientOptionsProvider,
                        std::make_shared<ApiClient::Options>(ApiClient::Options{closed, w->timeout, w->timeout}));
    c.overrideWithValue(secureStoreProvider, std::shared_ptr<SecureStore>(w->store));
    const QString text = outcomeOf(c.read(salesServiceProvider), c.read(paymentServiceProvider), call);
    QCOMPARE(text, QString("failed: Unable to connect. Check your internet connection."));
  }
};

ZORVEK_TEST(SalesServicesTest);
#include "test_sales_services.moc"
