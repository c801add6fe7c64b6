/*
 * Exercises the fake HTTP server that the other tests talk to, each case over a real network
 * manager on the loopback. The `send` helper issues one request and spins a local event loop until
 * the reply finishes, then copies out the status, the transport error and the body. The cases
 * check that the server records headers, query values and JSON bodies, matches routes by exact
 * path or regex, lets the newest route win, and holds answers until they are released. They also
 * check that it drops connections after the handler has run, loses one route's answers on demand,
 * and replays answers for repeated idempotency keys.
 */
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <atomic>
#include <thread>

#include "support/fake_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {
// The outcome of one request. `status` stays 0 when no HTTP answer arrived, because the missing
// status attribute converts to 0.
struct Answer {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
};

// Sends one request and waits for its end with the event loop (tests only).
Answer send(QNetworkAccessManager& nam, const QString& method, const QString& url, const QByteArray& body = {},
            const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
  QNetworkRequest request{QUrl(url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  QNetworkReply* reply = nam.sendCustomRequest(request, method.toUtf8(), body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // Read only after `finished`, so the status, the error and the whole body are final.
  Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(), reply->readAll()};
  // The reply belongs to the caller; `deleteLater` frees it on a later event-loop pass, after its
  // data has been copied.
  reply->deleteLater();
  return a;
}
}  // namespace

class FakeServerTest : public QObject {
  Q_OBJECT
 private slots:
  void recordsHeadersAndBodies() {
    FakeServer server;
    server.onJson("POST", "/api/v1/things", 201, QJsonObject{{"id", "t-1"}});
    QNetworkAccessManager nam;
    const auto a = send(nam, "POST", server.baseUrl() + "/api/v1/things?skip=0&limit=5", R"({"name":"x"})",
                        {{"X-Zorvek-Client", "desktop"}});
    QCOMPARE(a.status, 201);
    QCOMPARE(QJsonDocument::fromJson(a.body).object().value("id").toString(), QString("t-1"));

    // Only the path is matched here: the request went out with a query string and is still found
    // by `/api/v1/things`.
    const auto recorded = server.requestsTo("POST", "/api/v1/things");
    QCOMPARE(recorded.size(), size_t(1));
    QCOMPARE(recorded[0].header("X-Zorvek-Client"), QString("desktop"));
    QCOMPARE(recorded[0].queryValue("limit"), QString("5"));
    QCOMPARE(recorded[0].json().toObject().value("name").toString(), QString("x"));
  }

  void regexRoutesCaptureAndNewestWins() {
    FakeServer server;
    // The regex's capture group arrives in `pathParams`, so "abc" from the URL becomes the
    // answered id.
    server.on("GET", "^/api/v1/items/([^/]+)$", [](const RecordedRequest& r) {
      return FakeResponse::json(QJsonObject{{"id", r.pathParams.at(0)}});
    });
    QNetworkAccessManager nam;
    QCOMPARE(QJsonDocument::fromJson(send(nam, "GET", server.baseUrl() + "/api/v1/items/abc").body)
                 .object().value("id").toString(), QString("abc"));
    // This route is registered after the regex route and overlaps it, so the 410 shows that the
    // later registration is chosen.
    server.onJson("GET", "/api/v1/items/abc", 410, QJsonObject{});
    QCOMPARE(send(nam, "GET", server.baseUrl() + "/api/v1/items/abc").status, 410);
    QCOMPARE(send(nam, "GET", server.baseUrl() + "/api/v1/unknown").status, 404);
  }

  void hangsUntilReleased() {
    FakeServer server;
    FakeResponse hang = FakeResponse::json(QJsonObject{{"ok", true}});
    hang.hang = true;
    server.onResponse("GET", "/api/v1/slow", hang);

    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(server.baseUrl() + "/api/v1/slow")));
    // Waiting until the request is recorded proves that the handler was reached before the hang is
    // judged.
    QVERIFY(waitUntil([&] { return server.requests().size() == 1; }));
    // The pause gives a non-hanging answer time to arrive, so `!isFinished` afterwards means the
    // answer is held.
    QTest::qWait(100);
    QVERIFY(!reply->isFinished());
    server.releaseHangs();
    QVERIFY(waitUntil([&] { return reply->isFinished(); }));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
  }

  void dropsTheConnectionAfterTheHandlerRan() {
    FakeServer server;
    std::atomic<int> handled{0};
    server.on("POST", "/api/v1/sales/orders", [&](const RecordedRequest&) {
      ++handled;
      FakeResponse r = FakeResponse::json(201, QJsonObject{{"id", "srv-1"}});
      r.dropConnection = true;
      return r;
    });
    QNetworkAccessManager nam;
    const auto a = send(nam, "POST", server.baseUrl() + "/api/v1/sales/orders", "{}");
    // Qt sends a request once more by itself when a connection closes before any answer, so
    // the handler may have run twice; the client still ends with a transport error.
    QVERIFY(handled.load() >= 1);
    QVERIFY(a.error != QNetworkReply::NoError);
    QVERIFY(a.error < QNetworkReply::ContentAccessDenied);  // a transport error, not an HTTP status
  }

  // Answers to one route are lost after its handler ran, while the switch is on; other routes
  // and other methods on the same path are answered.
  void losesTheAnswersToOneRoute() {
    FakeServer server;
    std::atomic<int> handled{0};
    server.on("POST", "/api/v1/accounting/payments", [&](const RecordedRequest&) {
      ++handled;
      return FakeResponse::json(201, QJsonObject{{"id", "p1"}});
    });
    server.onJson("GET", "/api/v1/accounting/payments", 200, QJsonObject{{"items", QJsonArray{}}});
    QNetworkAccessManager nam;
    const QString url = server.baseUrl() + "/api/v1/accounting/payments";
    // The method is given in lower case, yet the POST below loses its answer, so the test expects
    // the method to match without regard to case.
    server.setLoseAnswersTo("post", "/api/v1/accounting/payments", true);
    const auto lost = send(nam, "POST", url, "{}");
    QVERIFY(handled.load() >= 1);
    QVERIFY(lost.error != QNetworkReply::NoError && lost.error < QNetworkReply::ContentAccessDenied);
    // The same path with GET is still answered while POST answers are lost.
    QCOMPARE(send(nam, "GET", url).status, 200);
    server.setLoseAnswersTo("POST", "/api/v1/accounting/payments", false);
    QCOMPARE(send(nam, "POST", url, "{}").status, 201);
  }

  void deduplicatesRepeatedIdempotencyKeys() {
    FakeServer server;
    server.setIdempotencyDedup(true);
    std::atomic<int> created{0};
    server.on("POST", "/api/v1/sales/orders", [&](const RecordedRequest&) {
      const int n = ++created;
      return FakeResponse::json(201, QJsonObject{{"id", QString("srv-%1").arg(n)}});
    });
    QNetworkAccessManager nam;
    const auto first = send(nam, "POST", server.baseUrl() + "/api/v1/sales/orders", "{}", {{"X-Idempotency-Key", "op-1"}});
    const auto again = send(nam, "POST", server.baseUrl() + "/api/v1/sales/orders", "{}", {{"X-Idempotency-Key", "op-1"}});
    const auto other = send(nam, "POST", server.baseUrl() + "/api/v1/sales/orders", "{}", {{"X-Idempotency-Key", "op-2"}});
    // Three posts ran the handler only twice: the second "op-1" post got the stored answer without
    // a new order.
    QCOMPARE(created.load(), 2);
    QCOMPARE(first.body, again.body);
    QCOMPARE(again.status, 201);
    QVERIFY(other.body != first.body);
    // The replayed request is still recorded, so the count is 3, not 2.
    QCOMPARE(server.countOf("POST", "/api/v1/sales/orders"), 3);
  }
};

ZORVEK_TEST(FakeServerTest);
#include "test_fake_server.moc"
