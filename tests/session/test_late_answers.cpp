#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <memory>

#include "providers/inventory_provider.h"
#include "repositories/inventory_repository.h"
#include "services/api_client.h"
#include "session_fixture.h"
#include "support/test_registry.h"
#include "support/stored_session.h"
#include "sync/sync_engine.h"
#include "utils/superseded.h"

using session_test::Account;
using session_test::await;
using session_test::failureText;

namespace {

// Two businesses sharing one till: the owner of A signs out, the owner of B signs in.
const Account ownerA{"t-A", "u-A", "owner", "access-A", "refresh-A"};
const Account ownerB{"t-B", "u-B", "owner", "access-B", "refresh-B"};

const QString kSwitch = QStringLiteral("/api/v1/auth/switch-branch");
const QString kPull = QStringLiteral("/api/v1/sync/pull");
const QString kCustomers = QStringLiteral("/api/v1/sales/customers");

FakeResponse held(FakeResponse answer) {
  answer.hang = true;
  return answer;
}

QJsonObject switchAnswer() {
  return QJsonObject{{"access_token", "access-A-b2"},
                     {"refresh_token", "refresh-A-b2"},
                     {"branch", session_test::branchJson("b-2", "Mwenge")}};
}

bool anyRequestCarries(const FakeServer& server, const QString& token) {
  for (const RecordedRequest& r : server.requests())
    if (r.header("Authorization") == QStringLiteral("Bearer ") + token) return true;
  return false;
}

// A customer of one business, as a pull carries it.
QJsonObject customerOf(const Account& a, const QString& id, const QString& updatedAt) {
  return QJsonObject{{"id", id},
                     {"tenant_id", a.tenantId},
                     {"name", "Mteja wa " + a.tenantId},
                     {"phone", "+255700000" + id.right(3)},
                     {"updated_at", updatedAt}};
}

}  // namespace

// An answer that arrives after the session that asked for it has changed (a branch switch, a
// sign-out and another business's sign-in) stores nothing and deletes nothing: a till changes
// hands while a slow line holds answers.
class LateAnswersTest : public QObject {
  Q_OBJECT

 private slots:
  // A write confirmed while the switch is out, whose first send failed, goes out under the old
  // branch before its tables go; when it cannot, the switch is refused and the write stays.
  void switchHeldWhileAWriteIsConfirmed_data() {
    QTest::addColumn<bool>("lineRecovers");
    QTest::newRow("sent first, then switched") << true;
    QTest::newRow("line still down: switch refused") << false;
  }
  void switchHeldWhileAWriteIsConfirmed() {
    QFETCH(bool, lineRecovers);
    SessionFixture f;
    f.server.setIdempotencyDedup(true);
    f.server.onJson("GET", kPull, 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    QVERIFY(f.login(ownerA));
    auto sends = std::make_shared<std::atomic<int>>(0);
    f.server.on("POST", kCustomers, [sends, lineRecovers](const RecordedRequest&) {
      const int n = ++*sends;
      return n > 1 && lineRecovers ? FakeResponse::json(201, QJsonObject{{"id", "c-server"}})
                                   : FakeResponse::empty(503);
    });
    f.server.onResponse("POST", kSwitch, held(FakeResponse::json(200, switchAnswer())));

    QCoro::Task<> switching = f.auth().switchBranch("b-2");
    QVERIFY(waitUntil([&] { return f.server.countOf("POST", kSwitch) == 1; }));
    f.queueRow(0);  // confirmed while the switch is out
    await(f.container->read(syncEngineProvider).flush());
    QCOMPARE(sends->load(), 1);  // its send failed on the flaky line

    f.server.releaseHangs();
    const QString failure = failureText(std::move(switching));
    f.settleSync();
    if (lineRecovers) {
      QCOMPARE(failure, QString());
      QCOMPARE(sends->load(), 2);
      QCOMPARE(f.queueRows(), qint64(0));
      QCOMPARE(f.state().activeBranch->id, QString("b-2"));
      QCOMPARE(storedSessionValue(f.store, "access_token"), QString("access-A-b2"));
    } else {
      QCOMPARE(failure, AuthNotifier::unresolvedChangesText());
      QCOMPARE(f.queueRows(), qint64(1));
      QCOMPARE(f.state().activeBranch->id, QString("b-1"));
      QCOMPARE(storedSessionValue(f.store, "access_token"), ownerA.accessToken);
      QVERIFY(!f.state().isLoading);
    }
  }

  // Two switches of the same owner, the second answered first: the first one's late answer stores
  // nothing, and it fails as overtaken (Superseded), which a page does not show, rather than as a
  // session that changed under the person. The second switch's branch and tokens stay.
  void switchOvertakenByTheSamePersonsNextSwitch() {
    SessionFixture f;
    f.server.onJson("GET", kPull, 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    QVERIFY(f.login(ownerA));
    f.server.on("POST", kSwitch, [](const RecordedRequest& r) {
      const QString branch = r.json().toObject().value("branch_id").toString();
      FakeResponse answer = FakeResponse::json(200, QJsonObject{{"access_token", "access-A-" + branch},
                                                                {"refresh_token", "refresh-A-" + branch},
                                                                {"branch", session_test::branchJson(branch, branch)}});
      answer.hang = branch == "b-2";  // the first switch's line holds its answer
      return answer;
    });
    QCoro::Task<> first = f.auth().switchBranch("b-2");
    QVERIFY(waitUntil([&] { return f.server.countOf("POST", kSwitch) == 1; }));
    await(f.auth().switchBranch("b-3"));
    QCOMPARE(f.state().activeBranch->id, QString("b-3"));

    f.server.releaseHangs();
    bool overtaken = false;
    try {
      await(std::move(first));
    } catch (const Superseded&) {
      overtaken = true;
    } catch (const std::exception& e) {
      QFAIL(qPrintable(QStringLiteral("the first switch failed as: ") + QString::fromUtf8(e.what())));
    }
    QVERIFY(overtaken);
    f.settleSync();
    QCOMPARE(f.state().activeBranch->id, QString("b-3"));
    QCOMPARE(storedSessionValue(f.store, "access_token"), QString("access-A-b-3"));
    QVERIFY(storedSessionValue(f.store, "active_branch").contains("\"b-3\""));
    QVERIFY(!f.state().isLoading);
  }

  // A's switch answered after A signed out and B signed in stores none of A's tokens under B,
  // wipes nothing of B's, and B's next write goes out as B.
  void switchAnsweredAfterAnotherBusinessSignedIn() {
    SessionFixture f;
    f.server.onJson("GET", kPull, 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    QVERIFY(f.login(ownerA));
    f.server.onResponse("POST", kSwitch, held(FakeResponse::json(200, switchAnswer())));
    QCoro::Task<> switching = f.auth().switchBranch("b-2");
    QVERIFY(waitUntil([&] { return f.server.countOf("POST", kSwitch) == 1; }));

    await(f.auth().logout());
    QVERIFY(f.login(ownerB));
    f.queueRow(0);  // B's sale, not yet sent

    f.server.releaseHangs();
    QCOMPARE(failureText(std::move(switching)), AuthNotifier::endedSessionText());
    QCOMPARE(storedSessionValue(f.store, "access_token"), ownerB.accessToken);
    QCOMPARE(storedSessionValue(f.store, "refresh_token"), ownerB.refreshToken);
    QCOMPARE(storedSessionValue(f.store, "tenant_id"), ownerB.tenantId);
    QVERIFY(storedSessionValue(f.store, "active_branch").contains("\"b-1\""));
    QCOMPARE(f.queueRows(), qint64(1));
    QCOMPARE(f.state().tenant->id, ownerB.tenantId);
    QCOMPARE(f.state().activeBranch->id, QString("b-1"));

    f.server.onJson("POST", kCustomers, 201, QJsonObject{});
    await(f.container->read(syncEngineProvider).flush(true));
    const auto sent = f.server.requestsTo("POST", kCustomers);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].header("Authorization"), QString("Bearer ") + ownerB.accessToken);
  }

  // A's token refresh answered after A signed out and B signed in: nothing is stored over B's
  // token, B's session is not ended, and no request goes out with the refreshed token of A.
  void refreshAnsweredAfterAnotherBusinessSignedIn() {
    SessionFixture f;
    f.server.onJson("GET", kPull, 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    QVERIFY(f.login(ownerA));
    const QString orders = QStringLiteral("/api/v1/sales/orders");
    f.server.on("GET", orders, [](const RecordedRequest& r) {
      return r.header("Authorization") == QStringLiteral("Bearer access-A")
                 ? FakeResponse::empty(401)
                 : FakeResponse::json(200, QJsonObject{{"items", QJsonArray{}}});
    });
    f.server.onResponse("POST", "/api/v1/auth/refresh",
                        held(FakeResponse::json(200, QJsonObject{{"access_token", "access-A-refreshed"}})));
    ApiClient& client = f.container->read(apiClientProvider);
    QCoro::Task<ApiResponse> first = client.get("/sales/orders");
    QVERIFY(waitUntil([&] { return f.server.countOf("POST", "/api/v1/auth/refresh") == 1; }));
    QCoro::Task<ApiResponse> parked = client.get("/sales/orders");
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", orders) == 2 && client.pendingRequestCount() == 1; }));

    await(f.auth().logout());
    QVERIFY(f.login(ownerB));
    f.server.releaseHangs();
    QVERIFY(!failureText(std::move(first)).isEmpty());
    QVERIFY(!failureText(std::move(parked)).isEmpty());

    QCOMPARE(storedSessionValue(f.store, "access_token"), ownerB.accessToken);
    QVERIFY(!SessionSignals::instance().sessionExpired.value());
    QVERIFY(f.state().isAuthenticated);
    QVERIFY(!anyRequestCarries(f.server, "access-A-refreshed"));
    const ApiResponse mine = await(client.get("/sales/orders"));
    QCOMPARE(mine.statusCode, 200);
    QCOMPARE(f.server.requestsTo("GET", orders).back().header("Authorization"),
             QString("Bearer ") + ownerB.accessToken);
  }

  // A's pull answered after A signed out and B signed in: B's tables hold only B's records,
  // B's pull starts from nothing, and B's mark is B's own. "ordinary": A had pulled once before.
  void pullAnsweredAfterAnotherBusinessSignedIn_data() {
    QTest::addColumn<bool>("ordinary");
    QTest::newRow("first pull") << false;
    QTest::newRow("ordinary pull") << true;
  }
  void pullAnsweredAfterAnotherBusinessSignedIn() {
    QFETCH(bool, ordinary);
    SessionFixture f;
    auto holdA = std::make_shared<std::atomic<bool>>(!ordinary);
    // Each business's server answers with its own records changed after `since`; A's answers
    // wait while `holdA` is set.
    f.server.on("GET", kPull, [holdA](const RecordedRequest& r) {
      const bool isA = r.header("Authorization") == QStringLiteral("Bearer access-A");
      const QString since = r.queryValue("since");
      QJsonArray customers;
      if (isA) {
        customers.append(customerOf(ownerA, "cust-A01", "2026-12-14T08:00:00Z"));
      } else if (since < QStringLiteral("2026-12-10T00:00:00Z")) {
        customers.append(customerOf(ownerB, "cust-B01", "2026-12-10T00:00:00Z"));
      }
      FakeResponse answer = FakeResponse::json(QJsonObject{
          {"pulled_at", isA ? "2026-12-14T09:00:00Z" : "2026-12-15T10:00:00Z"}, {"customers", customers}});
      answer.hang = isA && holdA->load();
      return answer;
    });
    QVERIFY(f.loginDeletingUnsentChanges(ownerA, ordinary));
    if (ordinary) {
      QCOMPARE(f.scalar("SELECT count(*) FROM local_customers"), qint64(1));
      holdA->store(true);
      f.container->read(syncEngineProvider).startForcedPass();
    }
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", kPull) == (ordinary ? 2 : 1); }));

    await(f.auth().logout());
    QVERIFY(f.loginDeletingUnsentChanges(ownerB, false));
    f.server.releaseHangs();
    f.settleSync();

    QCOMPARE(f.scalar("SELECT count(*) FROM local_customers WHERE tenant_id = 't-A'"), qint64(0));
    QCOMPARE(f.scalar("SELECT count(*) FROM local_customers WHERE id = 'cust-B01'"), qint64(1));
    const auto pulls = f.server.requestsTo("GET", kPull);
    QCOMPARE(pulls.back().header("Authorization"), QString("Bearer ") + ownerB.accessToken);
    QCOMPARE(pulls.back().queryValue("since"), QString("2000-01-01T00:00:00Z"));
    QCOMPARE(f.scalar("SELECT last_pulled_at FROM sync_meta WHERE entity = 'global'"),
             QDateTime::fromString("2026-12-15T10:00:00Z", Qt::ISODate).toSecsSinceEpoch());
  }

  // A seed of A's catalog answered after B signed in stores nothing in B's catalog.
  void seedAnsweredAfterAnotherBusinessSignedIn() {
    SessionFixture f;
    f.server.onJson("GET", kPull, 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    QVERIFY(f.login(ownerA));
    const QJsonObject product{{"id", "prod-A"},     {"tenant_id", ownerA.tenantId}, {"name", "Sukari 1kg"},
                              {"sku", "SUK-1"},     {"unit", "kg"},                 {"selling_price", 3500},
                              {"cost_price", 3000}, {"stock_quantity", 12},         {"is_active", true}};
    f.server.onResponse("GET", "/api/v1/inventory/products",
                        held(FakeResponse::json(QJsonObject{{"items", QJsonArray{product}}, {"total", 1}})));
    f.server.onJson("GET", "/api/v1/inventory/categories", 200, QJsonObject{{"items", QJsonArray{}}});
    QCoro::Task<> seeding = f.container->read(inventoryRepositoryProvider).seedFromService();
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", "/api/v1/inventory/products") == 1; }));

    await(f.auth().logout());
    QVERIFY(f.login(ownerB));
    f.server.releaseHangs();
    QVERIFY(!failureText(std::move(seeding)).isEmpty());
    QCOMPARE(f.scalar("SELECT count(*) FROM local_products"), qint64(0));
  }

  // A category A created, answered after B signed in, is not stored in B's tables; and the key
  // of a create whose answer was lost meanwhile is not handed to B's create of the same name.
  void createAnsweredAfterAnotherBusinessSignedIn_data() {
    QTest::addColumn<bool>("answerLost");
    QTest::newRow("answered") << false;
    QTest::newRow("answer lost") << true;
  }
  void createAnsweredAfterAnotherBusinessSignedIn() {
    QFETCH(bool, answerLost);
    SessionFixture f;
    f.server.onJson("GET", kPull, 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    QVERIFY(f.login(ownerA));
    const QString categories = QStringLiteral("/api/v1/inventory/categories");
    // Held until the till has changed hands; a lost answer is lost again when the HTTP stack
    // sends the keyed write once more.
    auto posts = std::make_shared<std::atomic<int>>(0);
    f.server.on("POST", categories, [posts, answerLost](const RecordedRequest&) {
      FakeResponse created =
          FakeResponse::json(201, QJsonObject{{"id", "cat-A"}, {"tenant_id", "t-A"}, {"name", "Vinywaji"}});
      created.hang = ++*posts == 1;
      created.dropConnection = answerLost;
      return created;
    });
    CategoryCreator& creator = f.container->read(categoryCreatorProvider);
    auto creating = creator.create("Vinywaji");
    QVERIFY(waitUntil([&] { return f.server.countOf("POST", categories) == 1; }));

    await(f.auth().logout());
    QVERIFY(f.login(ownerB));
    f.server.releaseHangs();
    const QString failure = failureText(std::move(creating));
    QCOMPARE(failure.isEmpty(), !answerLost);
    QCOMPARE(f.scalar("SELECT count(*) FROM local_product_categories"), qint64(0));

    f.server.onJson("POST", categories, 201,
                    QJsonObject{{"id", "cat-B"}, {"tenant_id", ownerB.tenantId}, {"name", "Vinywaji"}});
    await(creator.create("Vinywaji"));
    const auto sent = f.server.requestsTo("POST", categories);
    QCOMPARE(sent.back().header("X-Idempotency-Key").isEmpty(), false);
    QVERIFY(sent.back().header("X-Idempotency-Key") != sent.front().header("X-Idempotency-Key"));
    QCOMPARE(f.scalar("SELECT count(*) FROM local_product_categories WHERE id = 'cat-B'"), qint64(1));
  }
};
ZORVEK_TEST(LateAnswersTest);

#include "test_late_answers.moc"
