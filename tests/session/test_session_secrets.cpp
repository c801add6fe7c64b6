/*
 * Runs a whole session while capturing logs, the crash reporter's scope and every crash-report
 * body. The session covers a login, a failing detached request, a branch switch that forces a
 * token refresh after a 401, and a logout. It then checks that no password or token issued along
 * the way appears in any of that text. scopeText flattens the reporter's current user and tags
 * into one string, so the scope can be sampled while signed in and again after logout.
 */
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include "platform/detach.h"
#include "session_fixture.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

using session_test::Account;
using session_test::await;
using session_test::escapeFromSlot;

namespace {

// Joins the user's id, username, email (empty when absent) and data as JSON, then every tag key
// and value. The result is empty when no user and no tags are set.
QString scopeText() {
  const CrashReporter& scope = CrashReporter::instance();
  QString text;
  if (const auto& user = scope.user()) {
    text += user->id + user->username + user->email.value_or(QString()) +
            QString::fromUtf8(QJsonDocument(user->data).toJson());
  }
  for (auto it = scope.tags().begin(); it != scope.tags().end(); ++it) text += it.key() + it.value();
  return text;
}

}  // namespace

class SessionSecretsTest : public QObject {
  Q_OBJECT

 private slots:
  // A whole session, with a token refresh in the middle and errors escaping into crash reporting
  // at each stage, writes no secret anywhere.
  void noSecretReachesLogsOrCrashReports() {
    const QString password = "PW-7731-siri";
    const Account account{"t-1", "u-1", "owner", "AT-9911-siri", "RT-5521-siri"};
    // Also lists the tokens handed out later, the refreshed access token and the pair from the
    // switch, so a leak after rotation is caught too.
    const QStringList secrets{password, account.accessToken, account.refreshToken, "AT2-4410-siri", "AT3-8812-siri",
                              "RT3-6603-siri"};
    SessionFixture f;
    session_test::CrashEndpoint crashes(f.server);
    LogCapture capture;

    QVERIFY(f.login(account, password));
    // The scope is sampled while signed in, and it must name the user, so the search covers a
    // scope that was actually filled.
    QString scopeDuring = scopeText();
    QVERIFY(scopeDuring.contains("u-1"));
    escapeFromSlot("Cart total went negative");
    // A refused call whose answer echoes what it was sent, escaping a detached task.
    f.server.onJson("GET", "/api/v1/reports/daily", 500,
                    QJsonObject{{"detail", "rejected password " + password + " with Bearer " + account.accessToken}});
    detach(
        [](AuthService* service) -> QCoro::Task<> { co_await service->client().get("/reports/daily"); }(
            &f.container->read(authServiceProvider)),
        "reports");

    // The first token has expired: the switch is refused once, the token refreshed, and sent again.
    f.server.on("POST", "/api/v1/auth/switch-branch", [&](const RecordedRequest& r) {
      // Only the first access token is refused, so the resend that carries the refreshed token
      // gets the new pair.
      if (r.header("Authorization") == "Bearer " + account.accessToken)
        return FakeResponse::json(401, QJsonObject{{"detail", "Token expired"}});
      return FakeResponse::json(QJsonObject{{"access_token", "AT3-8812-siri"},
                                            {"refresh_token", "RT3-6603-siri"},
                                            {"branch", session_test::branchJson("b-2", "Mwenge")}});
    });
    f.server.onJson("POST", "/api/v1/auth/refresh", 200, QJsonObject{{"access_token", "AT2-4410-siri"}});
    await(f.auth().switchBranch("b-2"));
    // Exactly one refresh: the 401 led to a single refresh and one resend.
    QCOMPARE(f.server.requestsTo("POST", "/api/v1/auth/refresh").size(), size_t(1));
    scopeDuring += scopeText();

    escapeFromSlot("Branch list was empty");

    await(f.auth().logout());
    QVERIFY(!f.state().isAuthenticated);
    escapeFromSlot("Receipt printer went away");
    // Four events: the three errors escaped from slots and the failure of the detached task.
    QVERIFY(waitUntil([&] { return crashes.events().size() == 4; }));
    // A report made while signed in names the user, so the reports searched below do carry
    // identity data.
    QVERIFY(crashes.events().at(1).value("user").toObject().value("id").toString() == "u-1");

    // A non-empty capture shows logging was recorded at all; an empty log would pass the search
    // trivially.
    QVERIFY(!capture.all().isEmpty());
    const QString everything =
        capture.all().join('\n') + scopeDuring + scopeText() + QString::fromUtf8(crashes.allBodies());
    // QVERIFY2 prints the secret that was found.
    for (const QString& secret : secrets) QVERIFY2(!everything.contains(secret), qPrintable(secret));
  }
};
ZORVEK_TEST(SessionSecretsTest);

#include "test_session_secrets.moc"
