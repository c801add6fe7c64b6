// Changes made to a new expense while its create's fate is unknown, against the demo server,
// which stores every create and replays the first answer to a repeated key: a create the server
// may hold keeps its body and key, the change follows it to the server's id, and the server and
// the device end alike.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>

#include "database/daos/sync_dao.h"
#include "database/query.h"
#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/expense_provider.h"
#include "repositories/accounting_repository.h"
#include "services/expense_service.h"
#include "services/service_error.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/listed_expenses.h"
#include "support/test_registry.h"
#include "sync/sync_engine.h"
#include "utils/formatters.h"

namespace {

const QString kExpenses = QStringLiteral("/api/v1/accounting/expenses");
const QString kDescription = QStringLiteral("Mafuta ya jenereta");

OrderedJsonObject expenseForm(double amount) {
  return OrderedJsonObject{{"category_id", "expcat-transport"}, {"description", kDescription}, {"amount", amount}};
}

// The demo owner signed in and pulled once. The retry that a pass without an answer arms waits
// while the test works; the test starts the passes it needs.
struct ExpenseWorld : AppWorld {
  ExpenseWorld() : AppWorld(Options{.demoRoutes = true}) {
    clock->timeScale = 1000;
    signInAsDemoOwner();
    syncOnce();
    server.setIdempotencyDedup(true);
  }
  ~ExpenseWorld() {
    waitUntil([this] { return !engine().isFlushing(); });
  }

  SyncEngine& engine() { return container->read(syncEngineProvider); }
  AccountingRepository& repository() { return container->read(accountingRepositoryProvider); }
  // The expense screens' editor, without their refreshes of the home tab.
  ExpenseEditor& editor() {
    if (!editor_)
      editor_ = std::make_unique<ExpenseEditor>(repository(), container->readShared(expenseServiceProvider), [] {});
    return *editor_;
  }
  // A new expense whose create the server stores while its answer is lost, after the pass that
  // sent it is over. Answers to the create stay lost until the caller says otherwise.
  Expense createWithLostAnswer(double amount) {
    server.setLoseAnswersTo("POST", kExpenses, true);
    const Expense made = awaitTask(repository().createExpense(expenseForm(amount)));
    waitUntil([this] { return server.countOf("POST", kExpenses) > 0 && !engine().isFlushing(); });
    return made;
  }
  template <class F>
  auto job(F body) {
    return awaitTask(db().run(std::move(body)));
  }

  // The amounts of the expenses described as kDescription, smallest first.
  QList<double> serverAmounts() {
    QList<double> amounts = demo.with([](QJsonObject& d) {
      QList<double> out;
      for (const QJsonValue& e : d.value("expenses").toArray())
        if (e["description"].toString() == kDescription) out << e["amount"].toDouble();
      return out;
    });
    std::sort(amounts.begin(), amounts.end());
    return amounts;
  }
  QList<double> deviceAmounts() {
    return job([](DbJobContext& c) {
      QList<double> out;
      for (const LocalExpense& e :
           query::select<LocalExpense>(c, "WHERE \"description\" = ? ORDER BY \"amount\"", {kDescription}))
        out << e.amount;
      return out;
    });
  }
  // The expense writes still queued and not accepted, as "<method> <endpoint>".
  QStringList unfinishedExpenseWrites() {
    return job([](DbJobContext& c) {
      QStringList out;
      for (const SyncQueueData& row :
           query::select<SyncQueueData>(c, "WHERE \"entity_type\" = 'expense' AND \"status\" != 4 ORDER BY \"id\""))
        out << row.httpMethod + ' ' + row.endpoint;
      return out;
    });
  }
  // The idempotency keys that went out with more than one body.
  QStringList keysSentWithTwoBodies() const {
    QMap<QString, QSet<QByteArray>> bodies;
    for (const RecordedRequest& r : server.requests()) {
      const QString key = r.header(QStringLiteral("X-Idempotency-Key"));
      if (!key.isEmpty()) bodies[key].insert(r.body);
    }
    QStringList twice;
    for (auto it = bodies.cbegin(); it != bodies.cend(); ++it)
      if (it.value().size() > 1) twice << it.key();
    return twice;
  }

  // The ids of the expenses described as kDescription: on the server, on the device, on a list.
  QStringList serverIds() {
    QStringList ids = demo.with([](QJsonObject& d) {
      QStringList out;
      for (const QJsonValue& e : d.value("expenses").toArray())
        if (e["description"].toString() == kDescription) out << e["id"].toString();
      return out;
    });
    ids.sort();
    return ids;
  }
  QStringList deviceIds() {
    return job([](DbJobContext& c) {
      QStringList out;
      for (const LocalExpense& e : query::select<LocalExpense>(c, "WHERE \"description\" = ? ORDER BY \"id\"",
                                                               {kDescription}))
        out << e.id;
      return out;
    });
  }
  static QStringList shownIds(const ExpenseListNotifier& list) {
    QStringList ids;
    for (const Expense& e : list.state().expenses)
      if (e.description == kDescription) ids << e.id;
    ids.sort();
    return ids;
  }
  // An expense list over the editor above, loaded.
  std::shared_ptr<ExpenseListNotifier> loadedList() {
    auto list = std::make_shared<ExpenseListNotifier>(repository(), editor());
    awaitTask(list->load());
    return list;
  }

  std::unique_ptr<ExpenseEditor> editor_;
};

// Whether the pull ran after `method`'s first request to an expense and before its last.
bool pullRanBetweenTries(const std::vector<RecordedRequest>& requests, const QString& method) {
  std::optional<size_t> first, last;
  for (size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].method != method || !requests[i].path.startsWith(kExpenses + '/')) continue;
    if (!first) first = i;
    last = i;
  }
  if (!first || *first == *last) return false;
  for (size_t i = *first + 1; i < *last; ++i)
    if (requests[i].method == "GET" && requests[i].path == "/api/v1/sync/pull") return true;
  return false;
}

}  // namespace

class ExpenseLostAnswerTest : public QObject {
  Q_OBJECT

 private slots:
  // The create is stored but its answer lost; the expense is then edited or deleted on the
  // device. The create is sent again as it was (the server replays its answer), the change
  // follows to the server's id, and both ends hold the change. The device holds it all along:
  // also when the expense list read the server's list before the create was answered (the copy
  // waits for that answer), and when the change is refused once, so that a pull runs between the
  // create's answer and the change's.
  void aChangeAfterALostCreateAnswerLandsOnce_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("listFirst");
    QTest::addColumn<bool>("refusedOnce");
    for (const char* change : {"edit", "delete"}) {
      QTest::addRow("%s", change) << change << false << false;
      QTest::addRow("%s, refused once", change) << change << false << true;
      QTest::addRow("%s, the list loaded first", change) << change << true << false;
      QTest::addRow("%s, the list loaded first, refused once", change) << change << true << true;
    }
  }
  void aChangeAfterALostCreateAnswerLandsOnce() {
    QFETCH(QString, change);
    QFETCH(bool, listFirst);
    QFETCH(bool, refusedOnce);
    const QString method = change == "edit" ? QStringLiteral("PUT") : QStringLiteral("DELETE");
    const QList<double> expected = change == "edit" ? QList<double>{6000} : QList<double>{};
    ExpenseWorld w;
    const Expense made = w.createWithLostAnswer(4500);
    QVERIFY(w.server.countOf("POST", kExpenses) > 0);
    QCOMPARE(w.serverAmounts(), QList<double>{4500});
    if (listFirst) {
      std::shared_ptr<ExpenseListNotifier> list = w.container->read(expenseListProvider);
      awaitTask(list->load());
      QCOMPARE(w.deviceAmounts(), QList<double>{4500});  // the server's copy waits for the create's answer
    }

    if (change == "edit")
      awaitTask(w.editor().save(made.id, expenseForm(6000)));
    else
      awaitTask(w.editor().deleteExpense(made.id));

    w.server.setLoseAnswersTo("POST", kExpenses, false);
    if (refusedOnce) {
      w.server.onResponse(method, "^/api/v1/accounting/expenses/.*$",
                          FakeResponse::json(500, QJsonObject{{"detail", "Try again later"}}));
      w.syncOnce();
      QCOMPARE(w.serverAmounts(), QList<double>{4500});
      QCOMPARE(w.deviceAmounts(), expected);
      w.server.clearRoutes();
      installDemoRoutes(w.server, w.demo);
    }
    w.syncOnce();
    if (refusedOnce) QVERIFY(pullRanBetweenTries(w.server.requests(), method));
    QVERIFY(waitUntil([&] { return !w.engine().isFlushing(); }));

    QCOMPARE(w.serverAmounts(), expected);
    QCOMPARE(w.deviceAmounts(), expected);
    QCOMPARE(w.unfinishedExpenseWrites(), QStringList());
    QCOMPARE(w.keysSentWithTwoBodies(), QStringList());
    for (const RecordedRequest& post : w.server.requestsTo("POST", kExpenses))
      QCOMPARE(post.json()["amount"].toDouble(), 4500.0);
    w.syncOnce();  // a later pass changes nothing
    QCOMPARE(w.deviceAmounts(), expected);
  }

  // The server stored a new expense but its answer was lost. Its copy, read by the expense list
  // or by a pull (the create's resend refused, so the pass goes on to pull), is an id the device
  // does not know with the content of that create: it is not stored beside the device's row, so
  // the list shows the expense once and today's total counts it once. Once the create is
  // answered, the device's row carries the server's id, and the copy is stored over it.
  void aServerCopyOfAnUnansweredCreateWaitsForTheAnswer_data() {
    QTest::addColumn<bool>("pulled");
    QTest::newRow("the list's read") << false;
    QTest::newRow("a pull") << true;
  }
  void aServerCopyOfAnUnansweredCreateWaitsForTheAnswer() {
    QFETCH(bool, pulled);
    ExpenseWorld w;
    std::shared_ptr<ExpenseListNotifier> list = w.loadedList();
    const double today = list->state().summary.today;
    const Expense made = w.createWithLostAnswer(4500);
    QVERIFY(w.server.countOf("POST", kExpenses) > 0);
    w.server.setLoseAnswersTo("POST", kExpenses, false);
    QCOMPARE(w.serverAmounts(), QList<double>{4500});
    if (pulled) {
      // The resend meets a refusal rather than the stored answer, and the pass pulls.
      w.server.setIdempotencyDedup(false);
      w.server.onResponse("POST", kExpenses, FakeResponse::json(503, QJsonObject{{"detail", "Try again later"}}));
      const int pulls = w.server.countOf("GET", "/api/v1/sync/pull");
      w.syncOnce();
      QVERIFY(w.server.countOf("GET", "/api/v1/sync/pull") > pulls);
      QCOMPARE(w.deviceIds(), QStringList{made.id});
      w.server.clearRoutes();
      installDemoRoutes(w.server, w.demo);
      w.server.setIdempotencyDedup(true);
    }
    awaitTask(list->load());
    QCOMPARE(w.deviceIds(), QStringList{made.id});
    QCOMPARE(ExpenseWorld::shownIds(*list), QStringList{made.id});
    QCOMPARE(list->state().summary.today, roundMoney(today + 4500));

    w.syncOnce();
    const QStringList serverIds = w.serverIds();
    QCOMPARE(serverIds.size(), 1);
    QCOMPARE(w.deviceIds(), serverIds);
    QVERIFY(waitUntil([&] { return ExpenseWorld::shownIds(*list) == serverIds; }));
    awaitTask(list->load());
    QCOMPARE(w.deviceAmounts(), QList<double>{4500});
    QCOMPARE(ExpenseWorld::shownIds(*list), serverIds);
    QCOMPARE(list->state().summary.today, roundMoney(today + 4500));
  }

  // The list follows what a sync pass writes to the local expenses, without a refresh. The
  // device's new expense is deleted while a copy of the server's stands beside it (as an earlier
  // version of the app stored one); the pass that lands the create and then the delete removes
  // the copy: it leaves the list and today's total drops. A pull's new expense joins the list.
  void theListFollowsASyncPassWithoutARefresh() {
    ExpenseWorld w;
    std::shared_ptr<ExpenseListNotifier> list = w.loadedList();
    const double today = list->state().summary.today;
    const Expense made = w.createWithLostAnswer(4500);
    QVERIFY(w.server.countOf("POST", kExpenses) > 0);
    w.server.setLoseAnswersTo("POST", kExpenses, false);
    const QString copyId = w.serverIds().constFirst();
    awaitTask(w.db().accountingDao().insertExpense(LocalExpensesCompanion{.id = copyId,
                                                                          .tenantId = QString(DemoStore::tenantId),
                                                                          .categoryId = QStringLiteral("expcat-transport"),
                                                                          .description = kDescription,
                                                                          .amount = 4500.0,
                                                                          .incurredAt = made.incurredAt}));
    awaitTask(list->load());
    QStringList both{made.id, copyId};
    both.sort();
    QCOMPARE(ExpenseWorld::shownIds(*list), both);
    QCOMPARE(list->state().summary.today, roundMoney(today + 9000));
    awaitTask(list->deleteExpense(made.id));
    QTRY_COMPARE(ExpenseWorld::shownIds(*list), QStringList{copyId});  // the list follows the table

    w.syncOnce();
    QCOMPARE(w.serverIds(), QStringList());
    QCOMPARE(w.deviceIds(), QStringList());
    QVERIFY2(waitUntil([&] { return ExpenseWorld::shownIds(*list).isEmpty(); }),
             qPrintable(ExpenseWorld::shownIds(*list).join(", ")));
    QCOMPARE(list->state().summary.today, roundMoney(today));

    w.demo.with([&](QJsonObject& d) {
      QJsonArray expenses = d.value("expenses").toArray();
      expenses.append(QJsonObject{{"id", "exp-other-till"},
                                  {"tenant_id", DemoStore::tenantId},
                                  {"category_id", "expcat-transport"},
                                  {"description", kDescription},
                                  {"amount", 1250.5},
                                  {"incurred_at", w.clock->now().toUTC().toString(Qt::ISODate)}});
      d["expenses"] = expenses;
    });
    w.syncOnce();
    QVERIFY(waitUntil([&] { return ExpenseWorld::shownIds(*list) == QStringList{"exp-other-till"}; }));
    QCOMPARE(list->state().summary.today, roundMoney(today + 1250.5));
    QVERIFY(waitUntil([&] { return !list->hasRunningLoads(); }));
  }

  // A pass has read the queue and is held by an earlier write when the new expense is edited or
  // deleted: its create was never sent, so it changes in place (or goes) and nothing else is
  // queued, and the pass sends the create as it stands when it takes it, or not at all.
  void aChangeBeforeTheCreateIsEverSentChangesItInPlace_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("edit") << "edit";
    QTest::newRow("delete") << "delete";
  }
  void aChangeBeforeTheCreateIsEverSentChangesItInPlace() {
    QFETCH(QString, change);
    ExpenseWorld w;
    const QJsonObject emptyPull{{"pulled_at", w.clock->now().toUTC().toString(Qt::ISODate)}};
    // The next pass holds in its pull, so the two writes queued meanwhile are read by one pass.
    FakeResponse heldPull = FakeResponse::json(emptyPull);
    heldPull.hang = true;
    w.server.onResponse("GET", "/api/v1/sync/pull", heldPull);
    const int pulls = w.server.countOf("GET", "/api/v1/sync/pull");
    detach(w.engine().flush(true), QStringLiteral("held pass"));
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", "/api/v1/sync/pull") > pulls; }));

    // The earlier write: the server holds it back, then refuses it.
    FakeResponse heldRefusal = FakeResponse::json(503, QJsonObject{{"detail", "Try again later"}});
    heldRefusal.hang = true;
    w.server.onResponse("POST", "/api/v1/sales/customers", heldRefusal);
    const QDateTime now = w.clock->now();
    awaitTask(
        w.container->read(syncDaoProvider)
            .enqueue(SyncQueueCompanion{.operationId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                        .entityType = QStringLiteral("customer"),
                                        .entityLocalId = QStringLiteral("cust-held"),
                                        .httpMethod = QStringLiteral("POST"),
                                        .endpoint = QStringLiteral("/sales/customers"),
                                        .payloadJson = QStringLiteral(R"({"name":"Mteja","_local_id":"cust-held"})"),
                                        .createdAt = now,
                                        .nextRetryAt = now}));
    const Expense made = awaitTask(w.repository().createExpense(expenseForm(4500)));
    w.server.onResponse("GET", "/api/v1/sync/pull", FakeResponse::json(emptyPull));
    w.server.releaseHangs();
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", "/api/v1/sales/customers") > 0; }));

    if (change == "edit")
      awaitTask(w.editor().save(made.id, expenseForm(6000)));
    else
      awaitTask(w.editor().deleteExpense(made.id));
    QCOMPARE(w.unfinishedExpenseWrites(), change == "edit" ? QStringList{"POST /accounting/expenses"} : QStringList());
    w.server.releaseHangs();
    QVERIFY(waitUntil([&] { return !w.engine().isFlushing(); }));

    const QList<double> expected = change == "edit" ? QList<double>{6000} : QList<double>{};
    QCOMPARE(w.server.countOf("POST", kExpenses), int(expected.size()));
    for (const RecordedRequest& r : w.server.requests()) QVERIFY(!r.path.startsWith(kExpenses + '/'));
    QCOMPARE(w.serverAmounts(), expected);
    QCOMPARE(w.deviceAmounts(), expected);
    QCOMPARE(w.unfinishedExpenseWrites(), QStringList());
  }

  // An expense the server already holds, deleted while the connection drops the answer: the
  // server deleted it, so the delete pressed again finds it gone (404), and that is a success
  // that removes the device's row too. A 404 without a lost answer before it stays a failure.
  void aDeletePressedAgainAfterALostAnswerEndsTheExpense() {
    ExpenseWorld w;
    const Expense made = awaitTask(w.repository().createExpense(expenseForm(4500)));
    w.syncOnce();
    QVERIFY(waitUntil([&] { return w.unfinishedExpenseWrites().isEmpty() && !w.engine().isFlushing(); }));
    const QString serverId = listedExpenses(*w.container).constFirst().id;
    QVERIFY(serverId != made.id);
    QCOMPARE(w.serverAmounts(), QList<double>{4500});

    w.server.setLoseAnswersTo("DELETE", kExpenses + '/' + serverId, true);
    const std::exception_ptr lost = awaitTask(failureOf(w.editor().deleteExpense(serverId)));
    QVERIFY(failedWithoutAnswer(lost));
    QCOMPARE(w.serverAmounts(), QList<double>{});
    QCOMPARE(w.deviceAmounts(), QList<double>{4500});

    w.server.setLoseAnswersTo("DELETE", kExpenses + '/' + serverId, false);
    awaitTask(w.editor().deleteExpense(serverId));
    QCOMPARE(w.deviceAmounts(), QList<double>{});
    QCOMPARE(w.server.countOf("DELETE", kExpenses + '/' + serverId), 2);

    // Never sent before: the server's 404 is the user's error.
    const std::exception_ptr refused = awaitTask(failureOf(w.editor().deleteExpense(QStringLiteral("exp-unknown"))));
    QCOMPARE(answeredStatus(refused), 404);
  }
};

ZORVEK_TEST(ExpenseLostAnswerTest);
#include "test_expense_lost_answers.moc"
