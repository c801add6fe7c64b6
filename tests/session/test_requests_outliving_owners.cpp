#include <QCoreApplication>
#include <QTest>

#include <chrono>

#include "providers/expense_provider.h"
#include "providers/tax_rate_provider.h"
#include "repositories/inventory_repository.h"
#include "repositories/sales_repository.h"
#include "session_fixture.h"
#include "support/test_registry.h"

// A request still on its way when the container goes: the HTTP client aborts it on the way out
// and resumes its coroutine. The coroutine's owner (a repository, the expense editor, the session
// notifier) is gone by then, so it must end right there: no code after the await, no catch
// around it. The task therefore never finishes, and nothing touches the freed owner.
class RequestsOutlivingOwnersTest : public QObject {
  Q_OBJECT

  // Every request of `method` hangs; `start` sends one, the container goes while it hangs.
  template <class T>
  void dropContainerWhileInFlight(SessionFixture& f, const QString& method, QCoro::Task<T> (*start)(SessionFixture&)) {
    const size_t before = f.server.requests().size();
    FakeResponse hanging;
    hanging.hang = true;
    f.server.onResponse(method, QStringLiteral("^/api/v1/.*"), hanging);
    QCoro::Task<T> running = start(f);
    QVERIFY(waitUntil([&] { return f.server.requests().size() > before || running.isReady(); },
                      std::chrono::seconds(60)));
    QVERIFY2(!running.isReady(), "the call ended before its request was sent");
    f.container.reset();
    QCoreApplication::processEvents();
    QVERIFY2(!running.isReady(), "the owner's coroutine went on after its owner was gone");
    f.server.releaseHangs();
  }

  // A scoped notifier held outside its container (as an open sheet's action holds it): the
  // container, with the repository the answer is stored through, goes while the request is out,
  // and the answer then arrives. The notifier must not go on to store it.
  void answerAfterTheContainerUnderAHeldNotifier(SessionFixture& f) {
    FakeResponse late = FakeResponse::json(
        201, QJsonObject{{"id", "tr-9"}, {"tenant_id", "t-1"}, {"name", "VAT"}, {"rate", 18}, {"is_active", true}});
    late.hang = true;
    f.server.onResponse(QStringLiteral("POST"), QStringLiteral("/api/v1/accounting/tax-rates"), late);
    std::shared_ptr<TaxRateNotifier> held = f.container->read(taxRateProvider);
    OrderedJsonObject body;
    body.insert(QStringLiteral("name"), QStringLiteral("VAT"));
    body.insert(QStringLiteral("rate"), 18);
    QCoro::Task<TaxRate> running = held->save(std::nullopt, std::move(body));
    QVERIFY(waitUntil([&] { return f.server.countOf("POST", "/api/v1/accounting/tax-rates") == 1 || running.isReady(); },
                      std::chrono::seconds(60)));
    QVERIFY2(!running.isReady(), "the save ended before its request was sent");
    f.container.reset();
    f.server.releaseHangs();
    // The answer reaches the client the notifier still holds; give it every chance to resume.
    QTest::qWait(300);
    QVERIFY2(!running.isReady(), "the notifier stored an answer after its repository was gone");
    held.reset();
  }

  static QCoro::Task<void> salesSeed(SessionFixture& f) { return f.container->read(salesRepositoryProvider).seedFromService(); }
  static QCoro::Task<void> inventorySeed(SessionFixture& f) {
    return f.container->read(inventoryRepositoryProvider).seedFromService();
  }
  static QCoro::Task<void> expenseEdit(SessionFixture& f) {
    OrderedJsonObject body;
    body.insert(QStringLiteral("description"), QStringLiteral("Umeme"));
    body.insert(QStringLiteral("amount"), 1500.0);
    return f.container->read(expenseEditorProvider).save(QStringLiteral("e-1"), std::move(body));
  }
  static QCoro::Task<void> expenseDelete(SessionFixture& f) {
    return f.container->read(expenseEditorProvider).deleteExpense(QStringLiteral("e-1"));
  }
  static QCoro::Task<ExpenseCategory> categoryCreate(SessionFixture& f) {
    return f.container->read(expenseEditorProvider).createCategory(QStringLiteral("Rent"));
  }
  static QCoro::Task<AuthNotifier::SignInResult> signIn(SessionFixture& f) {
    return f.auth().signIn(QStringLiteral("u-1@example.co.tz"), QStringLiteral("siri-1234"));
  }
  static QCoro::Task<void> branchSwitch(SessionFixture& f) { return f.auth().switchBranch(QStringLiteral("b-2")); }

 private slots:
  void aRepositorySeedEndsWithItsContainer_data() {
    QTest::addColumn<bool>("sales");
    QTest::addRow("sales") << true;
    QTest::addRow("inventory") << false;
  }
  void aRepositorySeedEndsWithItsContainer() {
    QFETCH(bool, sales);
    SessionFixture f;
    dropContainerWhileInFlight(f, QStringLiteral("GET"), sales ? &salesSeed : &inventorySeed);
  }

  void anExpenseWriteEndsWithItsContainer_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("write");
    QTest::addRow("edit") << QStringLiteral("PUT") << 0;
    QTest::addRow("delete") << QStringLiteral("DELETE") << 1;
    QTest::addRow("new category") << QStringLiteral("POST") << 2;
  }
  void anExpenseWriteEndsWithItsContainer() {
    QFETCH(QString, method);
    QFETCH(int, write);
    SessionFixture f;
    if (write == 2) {
      dropContainerWhileInFlight(f, method, &categoryCreate);
    } else {
      dropContainerWhileInFlight(f, method, write == 0 ? &expenseEdit : &expenseDelete);
    }
  }

  void aSignInEndsWithItsContainer() {
    SessionFixture f;
    dropContainerWhileInFlight(f, QStringLiteral("POST"), &signIn);
  }

  void aHeldNotifierEndsWithItsContainer() {
    SessionFixture f;
    QVERIFY(f.login(session_test::Account{QStringLiteral("t-1"), QStringLiteral("u-1")}));
    answerAfterTheContainerUnderAHeldNotifier(f);
  }

  void aBranchSwitchEndsWithItsContainer() {
    SessionFixture f;
    QVERIFY(f.login(session_test::Account{QStringLiteral("t-1"), QStringLiteral("u-1")}));
    dropContainerWhileInFlight(f, QStringLiteral("POST"), &branchSwitch);
  }
};

ZORVEK_TEST(RequestsOutlivingOwnersTest);

#include "test_requests_outliving_owners.moc"
