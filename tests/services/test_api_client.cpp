/*
 * Exercises ApiClient against a local FakeServer, or a raw QTcpServer where the answer must be
 * malformed or streamed at the byte level. The tests check headers and encoding, how answers
 * outside 200..299 and transport failures become ApiException kinds, and the single token refresh
 * that a 401 can start. init() gives each test a fresh server and in-memory secure store and
 * clears the process-wide SessionSignals, and each test builds its own client from options().
 * capture() turns a request's outcome into a CallResult so several requests can be started before
 * any is awaited, and call() runs one request to its end.
 */
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include "platform/secure_store.h"
#include "services/api_client.h"
#include "services/session_signals.h"
#include "support/app_world.h"
#include "support/fake_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "support/stored_session.h"
#include "utils/api_error.h"

namespace {

using namespace std::chrono_literals;

// The outcome of one call, for tests that start several at once.
struct CallResult {
  // After capture, response is set only on success and error only when an ApiException came out;
  // any other exception leaves capture and reaches its awaiter.
  std::optional<ApiResponse> response;
  std::optional<ApiException> error;
};

// Takes the request task by value, so the caller hands it over and a test can start several
// captures before it waits on any of them.
QCoro::Task<CallResult> capture(QCoro::Task<ApiResponse> task) {
  CallResult result;
  try {
    // Awaiting the moved task is what surfaces the client's ApiException; it is caught below and
    // stored instead of failing the test.
    result.response = co_await std::move(task);
  } catch (const ApiException& e) {
    result.error = e;
  }
  co_return result;
}

// Blocks in QCoro::waitFor until the one request has ended, for tests that send requests strictly
// one after another.
CallResult call(QCoro::Task<ApiResponse> task) { return QCoro::waitFor(capture(std::move(task))); }

// An endpoint that accepts only the given bearer token.
FakeServer::Handler acceptsOnly(const QString& token) {
  // The token is captured by value so the handler outlives this function. The path is echoed back
  // so a test can tell which request an answer belongs to, for example "/api/v1/items/2". A
  // missing or different bearer token gets 401 with detail "Token expired", which is what starts a
  // refresh.
  return [token](const RecordedRequest& r) {
    if (r.header("Authorization") == "Bearer " + token)
      return FakeResponse::json(QJsonObject{{"path", r.path}});
    return FakeResponse::json(401, QJsonObject{{"detail", "Token expired"}});
  };
}

}  // namespace

class ApiClientTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeServer> server;
  // Shared between the test, which seeds and inspects keys directly, and the SecureStorageService
  // handed to each client.
  std::shared_ptr<InMemorySecureStore> store;

  // Time-outs as long as the test world's: a request on a busy machine is late, not lost.
  ApiClient::Options options(std::chrono::milliseconds receiveTimeout = 30s) const {
    // Only the receive time-out varies between tests (300 ms, 400 ms); the base URL always points
    // at this test's server, and the other time-out stays at 30 s.
    return ApiClient::Options{server->baseUrl(), 30s, receiveTimeout};
  }
  void signIn(const QString& access = "old-access", const QString& refresh = "refresh-1") {
    // Writes the three keys of a signed-in session. Tests that count what is left in the store
    // rely on exactly these keys being written.
    store->setValue("access_token", access);
    store->setValue("refresh_token", refresh);
    store->setValue("user_id", "u-1");
  }
  // The refresh answer; a held one waits for the server's releaseHangs(), so that every 401 of a
  // burst arrives while it runs.
  void refreshAnswers(int status, const QJsonObject& body, bool held = false) {
    FakeResponse answer = FakeResponse::json(status, body);
    // When held, the server keeps the refresh open until releaseHangs(), so later 401s must queue
    // behind it instead of starting their own refresh.
    answer.hang = held;
    // Registering again for the refresh route takes over from the earlier answer, as the second
    // try in unansweredRefreshKeepsTheSession relies on.
    server->onResponse("POST", "/api/v1/auth/refresh", answer);
  }
  // Whether the one refresh has reached the server with `parked` more requests waiting on it.
  bool refreshAwaitedBy(const ApiClient& client, qsizetype parked) const {
    // Polls until exactly one refresh has arrived and `parked` requests wait on it. With three
    // requests, the first 401 starts the refresh and the other two are parked, so the call is
    // refreshAwaitedBy(client, 2).
    return waitUntil([&] {
      return server->countOf("POST", "/api/v1/auth/refresh") == 1 && client.pendingRequestCount() == parked;
    });
  }

 private slots:
  void init() {
    server = std::make_unique<FakeServer>();
    store = std::make_shared<InMemorySecureStore>();
    // SessionSignals is a process-wide singleton: a flag left set by an earlier test would let a
    // later check pass without its own request ever setting it.
    SessionSignals::instance().sessionExpired.setValue(false);
    SessionSignals::instance().upgradeRequired.setValue(std::nullopt);
  }
  // Destroying the server after each test closes its port and drops any answer still held.
  void cleanup() { server.reset(); }

  void sendsCommonHeadersTokenAndEncodedQuery() {
    signIn("tok-A");
    server->onJson("GET", "/api/v1/things", 200, QJsonArray{1, 2});
    ApiClient client(options(), SecureStorageService(store));
    // The query values hold a '+' and a space, which must stay distinguishable once encoded.
    const auto r = call(client.get("/things", {{"q", "a+b c"}, {"limit", "5"}}));
    QVERIFY(r.response);
    QCOMPARE(r.response->data, QJsonValue(QJsonArray{1, 2}));

    const auto sent = server->requestsTo("GET", "/api/v1/things").at(0);
    QCOMPARE(sent.header("Content-Type"), QString("application/json"));
    QCOMPARE(sent.header("Accept"), QString("application/json"));
    QCOMPARE(sent.header("X-Zorvek-Client"), QString("desktop"));
    QCOMPARE(sent.header("X-Zorvek-Platform"), QString("windows"));
    // Only presence is checked here, not any particular version or build value.
    QVERIFY(!sent.header("X-Zorvek-Version").isEmpty());
    QVERIFY(!sent.header("X-Zorvek-Build").isEmpty());
    QCOMPARE(sent.header("Authorization"), QString("Bearer tok-A"));
    // '+' becomes %2B and the space %20, so the server cannot read either one as the other, and
    // the parameters keep their given order.
    QCOMPARE(sent.query, QString("q=a%2Bb%20c&limit=5"));
  }

  void requestUpperCasesMethodAndAddsHeaders() {
    // The store holds the key but its value is empty; the client must treat that as signed out,
    // which the missing Authorization header checked below shows.
    store->setValue("access_token", "");  // an empty token is no session
    server->onJson("PATCH", "/api/v1/items/7", 200, QJsonObject{});
    ApiClient client(options(), SecureStorageService(store));
    // OrderedJsonObject keeps insertion order, so the expected body has "b" before "a", the
    // reverse of the alphabetical key order a QJsonObject would write.
    OrderedJsonObject body{{"b", 1}, {"a", 2}};
    // The method is given in lower case but the server only matches "PATCH", so the call succeeds
    // only if the client upper-cases it.
    QVERIFY(call(client.request("patch", "/items/7", body, {{"X-Idempotency-Key", "op-1"}})).response);
    const auto sent = server->requestsTo("PATCH", "/api/v1/items/7").at(0);
    QCOMPARE(sent.header("X-Idempotency-Key"), QString("op-1"));
    QVERIFY(!sent.headers.contains("authorization"));
    QCOMPARE(sent.body, QByteArray(R"({"b":1,"a":2})"));
  }

  void answersOutsideSuccessRangeCarryTheAnswer() {
    // 201 lies inside 200..299, so it is a response and not an error.
    server->onJson("POST", "/api/v1/things", 201, QJsonObject{{"id", "t-1"}});
    FakeResponse page;
    // A 502 with an HTML body: the error still carries the response, and the non-JSON text ends up
    // in its data as a JSON string.
    page.status = 502;
    page.body = "<html>Bad gateway</html>";
    page.contentType = "text/html";
    server->onResponse("GET", "/api/v1/page", page);
    ApiClient client(options(), SecureStorageService(store));
    const auto created = call(client.post("/things", QJsonObject{{"name", "x"}}));
    QVERIFY(created.response);
    QCOMPARE(created.response->statusCode, 201);

    const auto failed = call(client.get("/page"));
    QVERIFY(failed.error);
    QCOMPARE(failed.error->kind(), ApiErrorKind::badResponse);
    QCOMPARE(failed.error->statusCode(), 502);
    QCOMPARE(failed.error->response()->data, QJsonValue("<html>Bad gateway</html>"));
  }

  void timeoutsAndConnectionFailuresAreTold() {
    FakeResponse hang = FakeResponse::json(QJsonObject{});
    hang.hang = true;
    server->onResponse("GET", "/api/v1/slow", hang);
    // A 300 ms receive time-out against a handler that stays silent until it is released.
    ApiClient client(options(300ms), SecureStorageService(store));
    const auto slow = call(client.get("/slow"));
    // The server is released only after the call has returned with its time-out, so the late
    // answer finds no request waiting for it.
    server->releaseHangs();
    QVERIFY(slow.error);
    QCOMPARE(slow.error->kind(), ApiErrorKind::receiveTimeout);

    int closedPort = 0;
    {
      FakeServer gone;
      closedPort = gone.port();
    }
    ApiClient nowhere(ApiClient::Options{QString("http://127.0.0.1:%1").arg(closedPort), 30s, 30s}, SecureStorageService(store));
    const auto refused = call(nowhere.get("/x"));
    QVERIFY(refused.error);
    QCOMPARE(refused.error->kind(), ApiErrorKind::connectionError);
  }

  void nearSimultaneous401sShareOneRefresh() {
    signIn();
    // The route pattern matches /api/v1/items/ followed by digits. Only the refreshed token is
    // accepted, so each first try gets a 401.
    server->on("GET", "^/api/v1/items/\\d+$", acceptsOnly("new-access"));
    // The refresh is held so that all three 401s arrive while it is still running.
    refreshAnswers(200, {{"access_token", "new-access"}}, true);
    ApiClient client(options(), SecureStorageService(store));

    // All three requests are started before any is awaited; capture lets them progress side by
    // side.
    auto a = capture(client.get("/items/1"));
    auto b = capture(client.get("/items/2"));
    auto c = capture(client.get("/items/3"));
    // Request a started the refresh; b and c are the two requests parked behind it.
    QVERIFY(refreshAwaitedBy(client, 2));
    server->releaseHangs();
    // After the release, each request is retried with the new token; each echoed path below shows
    // which answer came back.
    const auto ra = QCoro::waitFor(std::move(a));
    const auto rb = QCoro::waitFor(std::move(b));
    const auto rc = QCoro::waitFor(std::move(c));

    // Three 401s cost exactly one refresh.
    QCOMPARE(server->countOf("POST", "/api/v1/auth/refresh"), 1);
    QCOMPARE(ra.response->data.toObject().value("path").toString(), QString("/api/v1/items/1"));
    QCOMPARE(rb.response->data.toObject().value("path").toString(), QString("/api/v1/items/2"));
    QCOMPARE(rc.response->data.toObject().value("path").toString(), QString("/api/v1/items/3"));
    QCOMPARE(storedSessionValue(store, "access_token"), QString("new-access"));
    // The refresh answer carried only an access_token, so the stored refresh token must be left as
    // it was.
    QCOMPARE(storedSessionValue(store, "refresh_token"), QString("refresh-1"));  // never replaced by a refresh
    QVERIFY(!client.isRefreshing());
    QCOMPARE(client.pendingRequestCount(), 0);

    const auto refresh = server->requestsTo("POST", "/api/v1/auth/refresh").at(0);
    // The refresh sends the stored refresh token in its body and no bearer header, but still
    // carries the common client headers.
    QCOMPARE(refresh.json().toObject(), (QJsonObject{{"refresh_token", "refresh-1"}}));
    QVERIFY(!refresh.headers.contains("authorization"));
    QCOMPARE(refresh.header("X-Zorvek-Client"), QString("desktop"));
    QVERIFY(!SessionSignals::instance().sessionExpired.value());
  }

  // Only a 200 whose access_token is a non-blank string counts as a refresh. Each row breaks one
  // part of that rule: the status, the key's presence, its type, its emptiness, or whitespace-only
  // text.
  void refusedRefreshEndsTheSessionOnce_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("400") << 400 << QJsonObject{{"detail", "Invalid refresh token"}};
    QTest::newRow("201 counts as refused") << 201 << QJsonObject{{"access_token", "new-access"}};
    QTest::newRow("200 without token") << 200 << QJsonObject{{"token", "new-access"}};
    QTest::newRow("200 with non-text token") << 200 << QJsonObject{{"access_token", 5}};
    // A token that is no token: stored, it would leave the till looking signed in and reaching nothing.
    QTest::newRow("200 with empty token") << 200 << QJsonObject{{"access_token", ""}};
    QTest::newRow("200 with blank token") << 200 << QJsonObject{{"access_token", "  "}};
  }
  void refusedRefreshEndsTheSessionOnce() {
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    signIn();
    // A key that is not part of the session; the empty store checked below shows a refused refresh
    // clears every stored key, not only the session's.
    store->setValue("setup_checklist_dismissed", "true");
    server->on("GET", "^/api/v1/items/\\d+$", acceptsOnly("new-access"));
    refreshAnswers(status, body, true);
    ApiClient client(options(), SecureStorageService(store));
    // The spy counts changed emissions from here on; init() has already reset the value to false.
    QSignalSpy expired(&SessionSignals::instance().sessionExpired, &NotifierBase::changed);

    auto a = capture(client.get("/items/1"));
    auto b = capture(client.get("/items/2"));
    auto c = capture(client.get("/items/3"));
    QVERIFY(refreshAwaitedBy(client, 2));
    server->releaseHangs();
    // The request that started the refresh and both parked ones all fail with the original 401.
    for (auto* task : {&a, &b, &c}) {
      const auto r = QCoro::waitFor(std::move(*task));
      QVERIFY(r.error);
      QCOMPARE(r.error->statusCode(), 401);
    }
    QCOMPARE(server->countOf("POST", "/api/v1/auth/refresh"), 1);
    QVERIFY(store->values().isEmpty());
    // Three failed requests still end the session once, with a single change of the flag.
    QCOMPARE(expired.count(), 1);
    QVERIFY(SessionSignals::instance().sessionExpired.value());
    QVERIFY(!client.isRefreshing());
  }

  // An access token with no refresh token: the 401 cannot be refreshed, so the session ends
  // straight away.
  void withoutRefreshTokenNoRefreshIsTried() {
    store->setValue("access_token", "old-access");
    server->on("GET", "/api/v1/me", acceptsOnly("never"));
    ApiClient client(options(), SecureStorageService(store));
    const auto r = call(client.get("/me"));
    QCOMPARE(r.error->statusCode(), 401);
    QCOMPARE(server->countOf("POST", "/api/v1/auth/refresh"), 0);
    QVERIFY(store->values().isEmpty());
    QVERIFY(SessionSignals::instance().sessionExpired.value());
  }

  // A 401 on the refresh path itself must not start another refresh; the one request counted below
  // is the caller's own.
  void a401OnTheRefreshPathEndsTheSessionWithoutRefresh() {
    signIn();
    server->onJson("POST", "/api/v1/auth/refresh", 401, QJsonObject{});
    ApiClient client(options(), SecureStorageService(store));
    const auto r = call(client.post("/auth/refresh", QJsonObject{{"refresh_token", "x"}}));
    QCOMPARE(r.error->statusCode(), 401);
    QCOMPARE(server->countOf("POST", "/api/v1/auth/refresh"), 1);  // only the caller's own request
    QVERIFY(store->values().isEmpty());
    QVERIFY(SessionSignals::instance().sessionExpired.value());
  }

  // Without an access token a 401 belongs to the caller alone: the store keeps both its keys and
  // the session is not marked expired.
  void a401WithoutSessionIsOnlyTheCallersError() {
    // A sign-in with wrong credentials: a refresh token may linger, but no access token is stored.
    store->setValue("refresh_token", "refresh-1");
    store->setValue("user_id", "u-1");
    server->onJson("POST", "/api/v1/auth/login", 401, QJsonObject{{"detail", "Invalid credentials"}});
    ApiClient client(options(), SecureStorageService(store));
    QSignalSpy expired(&SessionSignals::instance().sessionExpired, &NotifierBase::changed);
    const auto r = call(client.post("/auth/login", QJsonObject{{"identifier", "a"}, {"password", "b"}}));
    QCOMPARE(r.error->statusCode(), 401);
    // The user-facing message comes from the server's "detail" text.
    QCOMPARE(ApiError::message(*r.error), QString("Invalid credentials"));
    QCOMPARE(server->countOf("POST", "/api/v1/auth/refresh"), 0);
    QCOMPARE(store->values().size(), 2);
    QCOMPARE(expired.count(), 0);
  }

  // A refresh that never gets an answer (held by the server, then the line cut): the request
  // that asked for it and the one that waited on it both fail as it did, the session stays as it
  // was, and the next 401 tries again.
  void unansweredRefreshKeepsTheSession() {
    signIn();
    server->on("GET", "^/api/v1/items/\\d+$", acceptsOnly("new-access"));
    FakeResponse unanswered = FakeResponse::json(QJsonObject{{"access_token", "new-access"}});
    unanswered.hang = true;
    // The server holds the refresh and, once released, closes the connection without answering.
    unanswered.dropConnection = true;
    server->onResponse("POST", "/api/v1/auth/refresh", unanswered);
    ApiClient client(options(), SecureStorageService(store));

    auto a = capture(client.get("/items/1"));
    auto b = capture(client.get("/items/2"));
    // One request is parked here, because request a started the refresh.
    QVERIFY(waitUntil([&] {
      return server->countOf("POST", "/api/v1/auth/refresh") == 1 && client.pendingRequestCount() == 1;
    }));
    server->releaseHangs();
    const auto ra = QCoro::waitFor(std::move(a));
    const auto rb = QCoro::waitFor(std::move(b));
    // Both requests fail the way the refresh failed, with connectionError rather than a 401.
    for (const auto& r : {ra, rb}) {
      QVERIFY(r.error);
      QCOMPARE(r.error->kind(), ApiErrorKind::connectionError);
    }
    QCOMPARE(server->countOf("POST", "/api/v1/auth/refresh"), 1);
    // A refresh that got no answer proves nothing about the tokens, so both are kept and the
    // session is not marked expired.
    QCOMPARE(storedSessionValue(store, "access_token"), QString("old-access"));
    QCOMPARE(storedSessionValue(store, "refresh_token"), QString("refresh-1"));
    QVERIFY(!SessionSignals::instance().sessionExpired.value());
    QVERIFY(!client.isRefreshing());
    QCOMPARE(client.pendingRequestCount(), 0);

    // The next 401 tries again.
    refreshAnswers(200, {{"access_token", "new-access"}});
    // Request items/3 gets a 401 with the old token, starts a second refresh, and its retry
    // succeeds.
    QVERIFY(call(client.get("/items/3")).response);
    QCOMPARE(server->countOf("POST", "/api/v1/auth/refresh"), 2);
    QCOMPARE(storedSessionValue(store, "access_token"), QString("new-access"));
  }

  // A refresh the server holds past the client's receive time-out ends with that time-out, and
  // keeps the session. The time-out is short, so on a busy machine the request itself may time
  // out before its 401 arrives: such a try starts no refresh and shows nothing, and is made again.
  void refreshHeldPastTheTimeOutEndsWithIt() {
    signIn();
    server->on("GET", "^/api/v1/items/\\d+$", acceptsOnly("new-access"));
    FakeResponse held = FakeResponse::json(QJsonObject{{"access_token", "new-access"}});
    held.hang = true;
    server->onResponse("POST", "/api/v1/auth/refresh", held);
    // The 400 ms receive time-out is shorter than the held refresh, which answers only when
    // released.
    ApiClient client(options(400ms), SecureStorageService(store));

    std::optional<CallResult> refreshed;
    QElapsedTimer spent;
    spent.start();
    while (!refreshed && spent.elapsed() < ZORVEK_LOADED_WAIT_MS) {
      // Counting refreshes before each try shows whether this try was the one that reached the
      // refresh.
      const int refreshes = server->countOf("POST", "/api/v1/auth/refresh");
      const CallResult r = call(client.get("/items/1"));
      // Releasing after each try frees the held refresh so the next try starts clean.
      server->releaseHangs();  // a late answer finds the request gone
      QVERIFY(r.error);
      if (server->countOf("POST", "/api/v1/auth/refresh") > refreshes) refreshed = r;
      else QCOMPARE(r.error->kind(), ApiErrorKind::receiveTimeout);
    }
    QVERIFY2(refreshed, "no try got its 401 within the time-out");
    // The refreshing request ends with the refresh's own time-out.
    QCOMPARE(refreshed->error->kind(), ApiErrorKind::receiveTimeout);
    QCOMPARE(storedSessionValue(store, "access_token"), QString("old-access"));
    QCOMPARE(storedSessionValue(store, "refresh_token"), QString("refresh-1"));
    QVERIFY(!SessionSignals::instance().sessionExpired.value());
    QVERIFY(!client.isRefreshing());
  }

  void aResent401FailsWithoutAnotherRefresh() {
    signIn();
    // The token "never" is never stored, so even the retry after a successful refresh gets a 401.
    server->on("GET", "/api/v1/stubborn", acceptsOnly("never"));
    refreshAnswers(200, {{"access_token", "new-access"}});
    ApiClient client(options(), SecureStorageService(store));
    const auto r = call(client.get("/stubborn"));
    QCOMPARE(r.error->statusCode(), 401);
    // One refresh and two GETs: the retry carried the new token, and a second 401 is returned
    // without refreshing again.
    QCOMPARE(server->countOf("POST", "/api/v1/auth/refresh"), 1);
    QCOMPARE(server->countOf("GET", "/api/v1/stubborn"), 2);
    QCOMPARE(server->requestsTo("GET", "/api/v1/stubborn").at(1).header("Authorization"), QString("Bearer new-access"));
  }

  void upgradeRequiredFollows426Detail_data() {
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<bool>("published");
    QTest::newRow("object detail") << QJsonValue(QJsonObject{
        {"detail", QJsonObject{{"status", "optional"}, {"latest_build", 40}, {"title", "Update"}}}}) << true;
    QTest::newRow("text detail") << QJsonValue(QJsonObject{{"detail", "Upgrade"}}) << false;
    QTest::newRow("no detail") << QJsonValue(QJsonObject{{"message", "Upgrade"}}) << false;
    QTest::newRow("text body") << QJsonValue("Upgrade required") << false;
  }
  void upgradeRequiredFollows426Detail() {
    QFETCH(QJsonValue, body);
    QFETCH(bool, published);
    // 426 is answered with each row's body, object or plain text.
    server->onResponse("GET", "/api/v1/x", FakeResponse::json(426, body));
    ApiClient client(options(), SecureStorageService(store));
    QSignalSpy told(&SessionSignals::instance().upgradeRequired, &NotifierBase::changed);
    const auto r = call(client.get("/x"));
    QCOMPARE(r.error->statusCode(), 426);
    QCOMPARE(SessionSignals::instance().upgradeRequired.value().has_value(), published);
    if (published) {
      QCOMPARE(SessionSignals::instance().upgradeRequired.value()->status, AppUpdateStatus::optional);
      QCOMPARE(SessionSignals::instance().upgradeRequired.value()->latestBuild, 40);
      // The same policy again is told again.
      QVERIFY(call(client.get("/x")).error);
      QCOMPARE(told.count(), 2);
    }
  }

  void noSecretReachesLogsOrErrors() {
    const QStringList secrets{"SECRET-ACCESS-OLD-9f1", "SECRET-REFRESH-7c2", "SECRET-ACCESS-NEW-5d3", "SECRET-PASSWORD-4e8"};
    // Static because qInstallMessageHandler takes a plain function pointer, so the lambda cannot
    // capture a local; it is cleared since a static keeps its lines between runs.
    static QStringList captured;
    captured.clear();
    // Debug output in every category is switched on so debug logging is checked too.
    QLoggingCategory::setFilterRules("*.debug=true");
    // The previous handler is kept so it can be restored below and later tests log normally.
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
      captured << QString::fromUtf8(ctx.category ? ctx.category : "") + ": " + msg;
    });
    QStringList texts;
    // Each error is collected in three renderings: what(), message(), and the user-facing
    // ApiError::message.
    auto note = [&](const CallResult& r) {
      if (!r.error) return;
      texts << QString::fromUtf8(r.error->what()) << r.error->message() << ApiError::message(*r.error);
    };

    // The first two strings are the stored access and refresh tokens, the third the refreshed
    // token, the fourth a password.
    signIn(secrets[0], secrets[1]);
    server->on("GET", "/api/v1/me", acceptsOnly(secrets[2]));
    server->onJson("POST", "/api/v1/auth/login", 401, QJsonObject{{"detail", "Invalid credentials"}});
    ApiClient client(options(), SecureStorageService(store));
    refreshAnswers(200, {{"access_token", secrets[2]}});
    // The first /me gets a 401, the refresh succeeds and the retry succeeds, so note records
    // nothing.
    note(call(client.get("/me")));  // refresh succeeds
    // The old token is put back so the next /me gets a 401 again.
    store->setValue("access_token", secrets[0]);
    FakeResponse lost = FakeResponse::json(QJsonObject{{"access_token", secrets[2]}});
    // Without hang, the connection is closed at once with no answer.
    lost.dropConnection = true;
    server->onResponse("POST", "/api/v1/auth/refresh", lost);
    note(call(client.get("/me")));  // refresh unanswered
    refreshAnswers(400, {{"detail", "Invalid refresh token"}});
    // The access token is still the old one, since an unanswered refresh keeps the session, so
    // this refresh is refused and the session ends.
    note(call(client.get("/me")));  // refresh refused: forced sign-out
    // After the sign-out, a failed sign-in puts the password on the wire in the request body.
    note(call(client.post("/auth/login", QJsonObject{{"identifier", "asha"}, {"password", secrets[3]}})));

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("");
    QVERIFY(SessionSignals::instance().sessionExpired.value());
    // Without any captured lines the checks below would pass vacuously.
    QVERIFY(!captured.isEmpty());
    for (const QString& secret : secrets) {
      for (const QString& line : captured) QVERIFY2(!line.contains(secret), qPrintable("log line: " + line));
      for (const QString& text : texts) QVERIFY2(!text.contains(secret), qPrintable("error text: " + text));
    }
  }

  void closingTheClientCancelsWhatIsInFlight() {
    FakeResponse hang = FakeResponse::json(QJsonObject{});
    hang.hang = true;
    server->onResponse("GET", "/api/v1/slow", hang);
    auto client = std::make_unique<ApiClient>(options(), SecureStorageService(store));
    auto pending = capture(client->get("/slow"));
    // Waiting until the server holds the request makes sure the reply is in flight when the client
    // is destroyed.
    QVERIFY(waitUntil([&] { return server->countOf("GET", "/api/v1/slow") == 1; }));
    // Destroying the client ends the pending request, which the awaited result reports as
    // cancelled.
    client.reset();
    const auto r = QCoro::waitFor(std::move(pending));
    server->releaseHangs();
    QVERIFY(r.error);
    QCOMPARE(r.error->kind(), ApiErrorKind::cancelled);
  }

  // The answer has arrived, and the client closes before the caller resumes: the caller is told
  // the request was cancelled, not handed the answer of a client that is gone (its service, or
  // the repository that owned it, may be gone too).
  void answerAfterTheClientClosedReadsAsCancelled() {
    server->onJson("GET", "/api/v1/quick", 200, QJsonObject{{"ok", true}});
    auto client = std::make_unique<ApiClient>(options(), SecureStorageService(store));
    // Finds the network manager the client owns as a child; the test needs it to see when a reply
    // finishes.
    auto* pool = client->findChild<QNetworkAccessManager*>();
    QVERIFY(pool);
    // The manager tells of a finished reply before the reply's end resumes the caller (a queued
    // event): a close queued from here lands between the two.
    connect(pool, &QNetworkAccessManager::finished, pool, [&client] {
      // Queued, so the reset runs on a later turn of the event loop: after finished, but before
      // the caller is resumed.
      QMetaObject::invokeMethod(
          qApp, [&client] { client.reset(); }, Qt::QueuedConnection);
    });
    const auto r = call(client->get("/quick"));
    // A null client shows the reset ran while the call was still pending.
    QVERIFY(!client);
    // The request did reach the server, so an answer existed and was deliberately not handed over.
    QCOMPARE(server->countOf("GET", "/api/v1/quick"), 1);
    QVERIFY(!r.response);
    QVERIFY(r.error);
    QCOMPARE(r.error->kind(), ApiErrorKind::cancelled);
  }

  // A write without a key reaches the server at most once: when the connection closes before
  // any answer, the caller is told, and the HTTP stack does not send it again (a second sign-in,
  // a second one-time code). It also never goes out on a connection an earlier request left open.
  void writeWithoutKeyIsSentOnce_data() {
    QTest::addColumn<QString>("method");
    // warmConnection first sends a GET, so a kept-alive connection exists that the write must not
    // go out on.
    QTest::addColumn<bool>("warmConnection");
    QTest::newRow("sign-in on a new connection") << "POST" << false;
    QTest::newRow("sign-in after a kept-alive read") << "POST" << true;
    QTest::newRow("body-less delete after a kept-alive read") << "DELETE" << true;
  }
  void writeWithoutKeyIsSentOnce() {
    QFETCH(QString, method);
    QFETCH(bool, warmConnection);
    FakeResponse lost = FakeResponse::json(QJsonObject{{"access_token", "a"}});
    // The server closes the connection without answering the write.
    lost.dropConnection = true;
    server->onResponse(method, "/api/v1/auth/login", lost);
    server->onJson("GET", "/api/v1/warm", 200, QJsonObject{});
    ApiClient client(options(), SecureStorageService(store));
    if (warmConnection) QVERIFY(call(client.get("/warm")).response);

    const auto r = call(method == "POST" ? client.post("/auth/login", QJsonObject{{"email", "a@b.tz"}})
                                         : client.del("/auth/login"));

    QVERIFY(r.error);
    QCOMPARE(r.error->kind(), ApiErrorKind::connectionError);
    // Exactly one arrival: nothing resent the write after the connection was lost.
    QCOMPARE(server->countOf(method, "/api/v1/auth/login"), 1);
    if (method == "POST") QCOMPARE(server->requestsTo("POST", "/api/v1/auth/login")[0].json()["email"].toString(), QString("a@b.tz"));
  }

  // Redirects are answers like any other outside 200..299; the other address is never asked.
  void redirectsAreNotFollowed_data() {
    QTest::addColumn<int>("status");
    // One row per redirect status, named after the number.
    for (int status : {301, 302, 303, 307, 308}) QTest::newRow(qPrintable(QString::number(status))) << status;
  }
  void redirectsAreNotFollowed() {
    QFETCH(int, status);
    FakeResponse redirect = FakeResponse::empty(status);
    // The Location points at a route on the same server that would answer 200, so any followed
    // redirect would be counted.
    redirect.headers.insert("Location", server->baseUrl() + "/elsewhere");
    server->onResponse("POST", "/api/v1/things", redirect);
    // Both POST and GET are redirected, since following can change the method (303 turns POST into
    // GET).
    server->onResponse("GET", "/api/v1/things", redirect);
    server->onJson("GET", "/elsewhere", 200, QJsonObject{{"id", "x"}});
    ApiClient client(options(), SecureStorageService(store));

    for (const auto& r : {call(client.post("/things", QJsonObject{{"a", 1}})), call(client.get("/things"))}) {
      QVERIFY(r.error);
      QCOMPARE(r.error->kind(), ApiErrorKind::badResponse);
      QCOMPARE(r.error->statusCode(), status);
    }
    // Neither method ever reached the other address.
    QCOMPARE(server->countOf("GET", "/elsewhere") + server->countOf("POST", "/elsewhere"), 0);
  }

  void cookiesAreNeitherKeptNorSent() {
    FakeResponse withCookie = FakeResponse::json(QJsonObject{});
    // The first answer sets a cookie; the second request is checked for a Cookie header.
    withCookie.headers.insert("Set-Cookie", "session=abc; Path=/");
    server->onResponse("GET", "/api/v1/first", withCookie);
    server->onJson("GET", "/api/v1/second", 200, QJsonObject{});
    ApiClient client(options(), SecureStorageService(store));
    QVERIFY(call(client.get("/first")).response);
    QVERIFY(call(client.get("/second")).response);
    QVERIFY(server->requestsTo("GET", "/api/v1/second")[0].header("Cookie").isEmpty());
  }

  // An answer that ends before its declared length is a lost connection, not a short success.
  void answerCutShortIsAConnectionError() {
    QTcpServer raw;
    // A raw socket server is used because the answer must break HTTP framing.
    QVERIFY(raw.listen(QHostAddress::LocalHost));
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&raw] {
      QTcpSocket* socket = raw.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        // The answer is sent only once the end of the request headers has arrived; a GET has no
        // body.
        if (!socket->readAll().contains("\r\n\r\n")) return;
        // Content-Length declares 100 bytes but only 11 are sent before the close, so the body
        // falls 89 bytes short.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"id\": \"x\"}");
        socket->flush();
        socket->disconnectFromHost();
      });
    });
    ApiClient client(ApiClient::Options{QString("http://127.0.0.1:%1").arg(raw.serverPort()), 5s, 5s}, SecureStorageService(store));
    const auto r = call(client.get("/short"));
    QVERIFY(r.error);
    // connectionError rather than a short success or a time-out shows the early close was
    // detected.
    QCOMPARE(r.error->kind(), ApiErrorKind::connectionError);
  }

  // A large answer arrives in many pieces and is read over several turns of the event loop; it
  // must come out whole, whether its length was declared or it ends when the connection closes.
  void largeAnswerArrivesWhole_data() {
    QTest::addColumn<bool>("declaredLength");
    QTest::newRow("declared length") << true;
    QTest::newRow("ends at close") << false;
  }
  void largeAnswerArrivesWhole() {
    QFETCH(bool, declaredLength);
    QJsonArray items;
    // 60000 items make a body larger than 1 MiB, as checked below, so it arrives over many reads.
    for (int i = 0; i < 60000; ++i) items.append(QJsonObject{{"id", QString("item-%1").arg(i)}, {"n", i}});
    const QByteArray body = QJsonDocument(QJsonObject{{"items", items}, {"end", "here"}}).toJson(QJsonDocument::Compact);
    QVERIFY(body.size() > 1024 * 1024);

    QTcpServer raw;
    QString baseUrl = server->baseUrl();
    if (declaredLength) {
      // The trailing flags are left false, so the server answers at once with the full length
      // declared.
      server->onResponse("GET", "/api/v1/big", FakeResponse{200, body, "application/json", {}, {}, false, false});
    } else {
      QVERIFY(raw.listen(QHostAddress::LocalHost));
      QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&raw, body] {
        QTcpSocket* socket = raw.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          // Neither row declares a Content-Length here: with Connection: close, the body ends when
          // the socket closes.
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
          socket->write(body);
          // Closes only once the whole body has left the write buffer, so the close marks the true
          // end of the body.
          QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0) socket->disconnectFromHost();
          });
        });
      });
      // The client is pointed at the raw server instead of the FakeServer.
      baseUrl = QString("http://127.0.0.1:%1").arg(raw.serverPort());
    }
    ApiClient client(ApiClient::Options{baseUrl, 10s, 10s}, SecureStorageService(store));
    const auto r = call(client.get("/big"));
    QVERIFY(r.response);
    // The body must match byte for byte, and the last item and the trailing key must survive
    // parsing.
    QCOMPARE(r.response->body, body);
    const QJsonObject answer = r.response->data.toObject();
    QCOMPARE(answer.value("items").toArray().size(), 60000);
    QCOMPARE(answer.value("items").toArray().last().toObject().value("id").toString(), QString("item-59999"));
    QCOMPARE(answer.value("end").toString(), QString("here"));
  }

  void sharedClientComesFromItsProvider() {
    ProviderContainer container;
    // Registers the providers against this test's server and store.
    AppWorld::wire(container, *server, store);
    ApiClient& a = container.read(apiClientProvider);
    // Two reads return the same object: the container holds one shared client.
    QCOMPARE(&a, &container.read(apiClientProvider));
    QCOMPARE(a.options().baseUrl, server->baseUrl());
  }
};

ZORVEK_TEST(ApiClientTest);
#include "test_api_client.moc"
