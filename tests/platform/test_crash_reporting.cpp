/*
 * Tests the crash reporter singleton against a fake server. Before each test, `init` builds a
 * fresh server that answers POST /crash, clears the reporter's scope and points the reporter at
 * that server, with a pending-report file in a temporary directory. `cleanup` clears the scope
 * again and re-inits the reporter with empty options. Because the reporter is one shared instance,
 * this order keeps one test's user, tags and endpoint from reaching the next. The tests check
 * scope handling, what is posted for errors escaping handlers, detached tasks and start-up, the
 * fatal-signal report sent on the next start, and that secrets never reach logs or events.
 */
#include <QCoroTask>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTest>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "config/build_settings.h"
#include "config/crash_reporting_config.h"
#include "app/crash_reporting_application.h"
#include "platform/crash_reporter.h"
#include "platform/detach.h"
#include "platform/secure_store.h"
#include "services/auth_service.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/fake_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

using namespace std::chrono_literals;

// An object whose handler fails the way a careless slot would.
class Throwing : public QObject {
 public:
  // Only a `QEvent::User` throws; every other event goes to the base class, so the object can
  // still be created and destroyed normally.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Stock level went negative");
    return QObject::event(e);
  }
};

// With `withEmail` false the email stays unset, so `releaseAndScope` can check that the reporter's
// user then has no email.
User user(bool withEmail = true) {
  User u;
  u.id = "u-1";
  u.name = "Asha";
  if (withEmail) u.email = "asha@duka.tz";
  u.role = "owner";
  u.tenantId = "t-1";
  return u;
}

Tenant tenant() {
  Tenant t;
  t.id = "t-1";
  t.name = "Duka la Asha";
  return t;
}

}  // namespace

// `server` is rebuilt in every `init`, so request counts start at zero in each test. `dir` holds
// the pending-report file that the fatal-signal test looks for.
class CrashReportingTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeServer> server;
  TempDir dir;

  // The release comes from the same `resolveRelease` that the tests compare posted events against,
  // so the two always agree.
  void initReporter() {
    CrashReporter::Options options;
    options.endpoint = server->baseUrl() + "/crash";
    options.environment = CrashReportingConfig::environment();
    options.release = CrashReportingConfig::resolveRelease();
    options.pendingReportPath = dir.file("pending.json");
    CrashReporter::instance().init(options);
  }
  // Decodes each body posted to /crash in the order it was received. Posting happens
  // asynchronously, so tests poll this through `waitUntil` instead of reading it once.
  QList<QJsonObject> events() const {
    QList<QJsonObject> result;
    for (const auto& r : server->requestsTo("POST", "/crash")) result << r.json().toObject();
    return result;
  }
  // `sendEvent` reaches `Throwing::event`, which throws. The check expects `notifyGuarded` to
  // catch it and answer false instead of letting the exception propagate.
  void escapeFromHandler() {
    Throwing target;
    QEvent event(QEvent::User);
    QVERIFY(!CrashReporter::instance().notifyGuarded([&] { return QCoreApplication::sendEvent(&target, &event); }));
  }

 private slots:
  // The scope is cleared before the reporter is initialised, so a user or tags left by an earlier
  // test are not part of this one.
  void init() {
    server = std::make_unique<FakeServer>();
    server->onJson("POST", "/crash", 200, QJsonObject{});
    CrashReporter::instance().resetScope();
    initReporter();
  }
  // Re-initialising with empty options detaches the reporter from this server before the server is
  // destroyed.
  void cleanup() {
    CrashReporter::instance().resetScope();
    CrashReporter::instance().init({});
    server.reset();
  }

  // The release has the form "zorvek_mobile@<versionName>+<buildNumber>", built from the build
  // settings.
  void releaseAndScope() {
    QCOMPARE(CrashReportingConfig::resolveRelease(),
             QString("zorvek_mobile@%1+%2").arg(BuildSettings::versionName, BuildSettings::buildNumber));
    auto& reporter = CrashReporter::instance();
    CrashReportingConfig::setUser(user(false), tenant());
    QVERIFY(reporter.user());
    QVERIFY(!reporter.user()->email);
    QCOMPARE(reporter.user()->username, QString("Asha"));
    QCOMPARE(reporter.user()->data, (QJsonObject{{"role", "owner"}, {"tenant_id", "t-1"}, {"tenant_name", "Duka la Asha"}}));
    QCOMPARE(reporter.tags().value("tenant_id"), QString("t-1"));
    QCOMPARE(reporter.tags().value("user_role"), QString("owner"));

    // Set without a tenant, the user's data holds only the role and the user's own tenant id. The
    // `tenant_id` tag keeps the earlier tenant, while `user_role` follows the new user.
    User other = user();
    other.tenantId = "t-2";
    other.role = "cashier";
    CrashReportingConfig::setUser(other);
    QCOMPARE(reporter.user()->data, (QJsonObject{{"role", "cashier"}, {"tenant_id", "t-2"}}));
    QCOMPARE(reporter.tags().value("tenant_id"), QString("t-1"));  // unchanged without a tenant
    QCOMPARE(reporter.tags().value("user_role"), QString("cashier"));

    // Clearing the user also removes every tag, not only the user.
    CrashReportingConfig::clearUser();
    QVERIFY(!reporter.user());
    QVERIFY(reporter.tags().isEmpty());  // the account tags leave with the user
  }

  void escapingErrorIsPostedWithTheScope() {
    CrashReportingConfig::setUser(user(), tenant());
    // The push is recorded as the breadcrumb "push /home -> /sales/new", which must be the last
    // one in the posted event.
    CrashNavigationObserver observer;
    RouteState home;
    home.path = "/home";
    RouteState sales;
    sales.path = "/sales/new";
    observer.didPush(sales, &home);
    escapeFromHandler();
    QVERIFY(waitUntil([&] { return events().size() == 1; }));
    const QJsonObject event = events().at(0);
    QCOMPARE(event.value("release").toString(), CrashReportingConfig::resolveRelease());
    QCOMPARE(event.value("environment").toString(), QString("production"));
    QCOMPARE(event.value("exception").toObject().value("value").toString(), QString("Stock level went negative"));
    QCOMPARE(event.value("user").toObject().value("id").toString(), QString("u-1"));
    QCOMPARE(event.value("user").toObject().value("email").toString(), QString("asha@duka.tz"));
    QCOMPARE(event.value("tags").toObject().value("tenant_id").toString(), QString("t-1"));
    QCOMPARE(event.value("breadcrumbs").toArray().last().toObject().value("message").toString(),
             QString("push /home -> /sales/new"));

    // After the user is cleared, the next event has no "user" key at all, rather than an empty
    // one.
    CrashReportingConfig::clearUser();
    escapeFromHandler();
    QVERIFY(waitUntil([&] { return events().size() == 2; }));
    QVERIFY(!events().at(1).contains("user"));
  }

  // A task nobody awaits is logged and reported when it fails; its text is redacted in both.
  void detachedTaskFailureIsLoggedAndReported() {
    // The server's error detail contains token-like text, which must not appear anywhere in the
    // captured log.
    ApiClient client(ApiClient::Options{server->baseUrl(), 5s, 5s}, SecureStorageService(std::make_shared<InMemorySecureStore>()));
    server->onJson("GET", "/api/v1/broken", 500, QJsonObject{{"detail", "refused token=abc123"}});
    LogCapture log;
    // The task is started without being awaited. Its label "sync button" becomes the exception's
    // mechanism and appears in the single log line.
    detach([](ApiClient* c) -> QCoro::Task<> { co_await c->get("/broken"); }(&client), "sync button");
    QVERIFY(waitUntil([&] { return events().size() == 1; }));
    const auto exception = events().at(0).value("exception").toObject();
    QCOMPARE(exception.value("type").toString(), QString("ApiException"));
    QCOMPARE(exception.value("mechanism").toString(), QString("sync button"));
    const QStringList lines = log.of("ZorvekTask");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.at(0).startsWith("Background task \"sync button\" failed: "), qPrintable(lines.at(0)));
    QVERIFY2(!log.all().join('\n').contains("abc123"), qPrintable(log.all().join('\n')));
  }

  // Start-up runs inside the client: set up from the build settings, and an error escaping the
  // start function is reported and answered as a failed start.
  void initRunsStartUpInsideReporting() {
    // Events are watched through `eventCaptured`, because `CrashReportingConfig::init` replaces
    // the options from `initReporter` with ones built from the build settings.
    QList<QJsonObject> seen;
    auto connection = connect(&CrashReporter::instance(), &CrashReporter::eventCaptured, this,
                              [&](const QJsonObject& e) { seen << e; });
    bool ran = false;
    // When the start function returns normally, `init` answers true and no event is captured.
    QVERIFY(CrashReportingConfig::init([&] { ran = true; }));
    QVERIFY(ran);
    const CrashReporter::Options& options = CrashReporter::instance().options();
    QCOMPARE(options.endpoint, QString::fromUtf8(BuildSettings::crashReportEndpoint));
    QCOMPARE(options.release, CrashReportingConfig::resolveRelease());
    QCOMPARE(options.environment, QString("production"));
    QCOMPARE(options.traceSampleRate, 0.2);
    QVERIFY(!options.debug);
    QVERIFY(seen.isEmpty());

    // A throwing start function makes `init` answer false and produces exactly one event, with
    // mechanism "start-up".
    QVERIFY(!CrashReportingConfig::init([] { throw std::runtime_error("Theme file unreadable"); }));
    disconnect(connection);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].value("exception").toObject().value("mechanism").toString(), QString("start-up"));
    QCOMPARE(seen[0].value("exception").toObject().value("value").toString(), QString("Theme file unreadable"));
  }

  void withoutEndpointOnlyLogs() {
    // The test copies the current options and clears only the endpoint. It then waits 100 ms so
    // that any post would have had time to arrive.
    CrashReporter::Options options = CrashReporter::instance().options();
    options.endpoint.clear();
    CrashReporter::instance().init(options);
    escapeFromHandler();
    QTest::qWait(100);
    QCOMPARE(events().size(), 0);
  }

  void fatalSignalReportIsSentAtTheNextStart() {
    CrashReportingConfig::setUser(user(), tenant());
    // The child gets a copy of the scope set just above. It installs the fatal handlers and raises
    // SIGSEGV; `_exit(0)` is reached only if the signal does not end it.
    const pid_t child = fork();
    if (child == 0) {
      CrashReporter::instance().installFatalHandlers();
      std::raise(SIGSEGV);
      _exit(0);
    }
    int status = 0;
    // `WIFSIGNALED` confirms the child died from the signal. The file existing shows the handler
    // wrote its report before the process ended.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(QFile::exists(dir.file("pending.json")));

    // The parent sends the pending report as a fatal event naming the signal number and carrying
    // the child's user and tags. Sending it removes the file.
    awaitTask(CrashReporter::instance().sendPendingReport());
    QVERIFY(waitUntil([&] { return events().size() == 1; }));
    const QJsonObject event = events().at(0);
    QCOMPARE(event.value("level").toString(), QString("fatal"));
    QCOMPARE(event.value("exception").toObject().value("value").toString(), QString("The last run ended on signal %1").arg(SIGSEGV));
    QCOMPARE(event.value("user").toObject().value("id").toString(), QString("u-1"));
    QCOMPARE(event.value("tags").toObject().value("tenant_id").toString(), QString("t-1"));
    QVERIFY(!QFile::exists(dir.file("pending.json")));
  }

  void noSecretInLogsOrEvents() {
    // The four secrets are the password, the access token from login, the refresh token and the
    // access token from the refresh.
    const QStringList secrets{"SECRET-PW-31a", "SECRET-ACCESS-1-77b", "SECRET-REFRESH-c09", "SECRET-ACCESS-2-e4d"};
    // It is static because `qInstallMessageHandler` takes a plain function pointer, and only a
    // lambda without captures converts to one.
    static QStringList captured;
    captured.clear();
    // Every debug category is switched on, so debug logging that carried a credential would be
    // captured too.
    QLoggingCategory::setFilterRules("*.debug=true");
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
      captured << QString::fromUtf8(ctx.category ? ctx.category : "") + ": " + msg;
    });
    QList<QJsonObject> seen;
    auto connection = connect(&CrashReporter::instance(), &CrashReporter::eventCaptured, this,
                              [&](const QJsonObject& e) { seen << e; });

    auto store = std::make_shared<InMemorySecureStore>();
    QJsonObject answer{{"access_token", secrets[1]}, {"refresh_token", secrets[2]}, {"token_type", "bearer"},
                       {"tenant", QJsonObject{{"id", "t-1"}, {"name", "Duka"}}},
                       {"user", QJsonObject{{"id", "u-1"}, {"name", "Asha"}, {"role", "owner"}, {"tenant_id", "t-1"}}}};
    server->onJson("POST", "/api/v1/auth/login", 200, answer);
    server->onJson("POST", "/api/v1/auth/refresh", 200, QJsonObject{{"access_token", secrets[3]}});
    // Reports answer 401 unless the bearer token is the refreshed one. The client therefore has to
    // refresh first, and then gets a 500, which escapes the detached task as the first event.
    server->on("GET", "/api/v1/reports", [&](const RecordedRequest& r) {
      return r.header("Authorization") == "Bearer " + secrets[3] ? FakeResponse::json(500, QJsonObject{{"detail", "Report failed"}})
                                                                : FakeResponse::json(401, QJsonObject{});
    });
    auto client = std::make_shared<ApiClient>(ApiClient::Options{server->baseUrl(), 5s, 5s}, SecureStorageService(store));
    AuthService auth(client, SecureStorageService(store));
    const LoginResponse login = awaitTask(auth.login("asha", secrets[0]));
    CrashReportingConfig::setUser(login.user, login.tenant);
    // A refresh, then an error that escapes into the crash client.
    detach([](ApiClient* c) -> QCoro::Task<> { co_await c->get("/reports"); }(client.get()), "reports");
    QVERIFY(waitUntil([&] { return seen.size() == 1; }));
    // A careless message that quotes credentials is redacted.
    CrashReporter::instance().captureException(
        std::make_exception_ptr(std::runtime_error(("login with password=" + secrets[0] + " Authorization: Bearer " + secrets[1]).toStdString())),
        "test");
    // Logout, clearing the user and an escaping handler error give the third event, which must
    // carry no user.
    awaitTask(auth.logout());
    CrashReportingConfig::clearUser();
    escapeFromHandler();

    disconnect(connection);
    // The handler and filter rules are restored before the checks, so a failing check, which
    // returns early, cannot leave them installed.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("");
    QCOMPARE(seen.size(), 3);
    QVERIFY(!seen.last().contains("user"));
    // Each secret is checked against every captured log line, every event as JSON, and every raw
    // body posted to /crash.
    for (const QString& secret : secrets) {
      for (const QString& line : captured) QVERIFY2(!line.contains(secret), qPrintable("log: " + line));
      for (const QJsonObject& e : seen) {
        const QString text = QString::fromUtf8(QJsonDocument(e).toJson());
        QVERIFY2(!text.contains(secret), qPrintable("event: " + text));
      }
      for (const auto& r : server->requestsTo("POST", "/crash")) QVERIFY(!r.body.contains(secret.toUtf8()));
    }
  }
};

ZORVEK_TEST(CrashReportingTest);
#include "test_crash_reporting.moc"
