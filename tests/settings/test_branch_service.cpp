/*
 * Tests BranchService against a fake HTTP server. Each test gets a fresh server and a service
 * built over an ApiClient that has an in-memory secure store. Cleanup tears them down in reverse
 * order of creation. The tests cover list parsing and its order, optional fields, failure text
 * taken from the server's detail or from a fallback for each call, and a create body that leaves
 * out an empty location.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "platform/secure_store.h"
#include "services/branch_service.h"
#include "support/await_task.h"
#include "support/fake_server.h"
#include "support/test_registry.h"

namespace {
using namespace std::chrono_literals;
const QString kBranches = QStringLiteral("/api/v1/branches");
}  // namespace

class BranchServiceTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeServer> server;
  std::unique_ptr<BranchService> service;

  // Awaits the task and returns what() of any std::exception, or a marker when it succeeds, so a
  // mismatch shows which outcome occurred.
  template <class T>
  QString failureText(QCoro::Task<T> task) {
    try {
      awaitTask(std::move(task));
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
  }
  template <class T>
  QString failureText(ServerCall<T>&& call) {
    return failureText(std::move(call).unguarded());
  }

 private slots:
  void init() {
    server = std::make_unique<FakeServer>();
    auto store = std::make_shared<InMemorySecureStore>();
    service = std::make_unique<BranchService>(
        std::make_shared<ApiClient>(ApiClient::Options{server->baseUrl(), 5s, 5s}, SecureStorageService(store)));
  }
  void cleanup() {
    // The service is reset before the server whose URL its client holds.
    service.reset();
    server.reset();
  }

  void listReadsItemsInOrder() {
    server->onJson("GET", kBranches, 200,
                   QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "b-2"}, {"name", "Mwenge"}, {"code", "MWE"}},
                                                    QJsonObject{{"id", "b-1"}, {"name", "Kariakoo"}, {"code", "KAR"},
                                                                {"location", "Msimbazi"}, {"is_primary", true}}}}});
    const BranchListResult result = awaitTask(service->listBranches());
    // Items keep the response's order, b-2 before b-1, rather than being sorted by id or by the
    // primary flag.
    QCOMPARE(result.items.size(), 2);
    QCOMPARE(result.items[0].id, QStringLiteral("b-2"));
    // A missing location becomes an empty optional, not an empty string.
    QVERIFY(!result.items[0].location);
    QCOMPARE(result.items[1].location.value_or(QString()), QStringLiteral("Msimbazi"));
    QVERIFY(result.items[1].isPrimary);
  }

  // The server's own text when it sent one, else the call's fallback.
  void failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("listText");
    QTest::addColumn<QString>("createText");
    // With a detail present, both calls report the server's text unchanged.
    QTest::newRow("server text") << 409 << QJsonObject{{"detail", "A branch with this code already exists"}}
                                 << "A branch with this code already exists" << "A branch with this code already exists";
    // With an empty body, each call falls back to its own text.
    QTest::newRow("no text") << 400 << QJsonObject{} << "Could not load branches" << "Could not create branch";
  }
  void failures() {
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    QFETCH(QString, listText);
    QFETCH(QString, createText);
    server->onJson("GET", kBranches, status, body);
    server->onJson("POST", kBranches, status, body);
    QCOMPARE(failureText(service->listBranches()), listText);
    QCOMPARE(failureText(service->createBranch("Sinza", "SIN", "")), createText);
  }

  void createSendsLocationOnlyWhenGiven() {
    server->onJson("POST", kBranches, 201, QJsonObject{{"id", "b-9"}, {"name", "Sinza"}, {"code", "SIN"}});
    const Branch made = awaitTask(service->createBranch("Sinza", "SIN", ""));
    QCOMPARE(made.id, QStringLiteral("b-9"));
    awaitTask(service->createBranch("Sinza", "SIN", "Shekilango"));
    const auto sent = server->requestsTo("POST", kBranches);
    // Exact bytes, with keys in the order name, code, location: an empty location string leaves
    // its key out entirely.
    QCOMPARE(sent.at(0).body, QByteArray(R"({"name":"Sinza","code":"SIN"})"));
    QCOMPARE(sent.at(1).body, QByteArray(R"({"name":"Sinza","code":"SIN","location":"Shekilango"})"));
  }
};

ZORVEK_TEST(BranchServiceTest);

#include "test_branch_service.moc"
