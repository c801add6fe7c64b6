#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

#include "models/service_models.h"
#include "platform/failure_of.h"
#include "services/service_error.h"
#include "services/service_service.h"
#include "services_world.h"
#include "support/test_registry.h"
#include "utils/api_error.h"
#include "utils/json_reader.h"

namespace {

QJsonObject obj(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

OrderedJsonObject form(const QJsonValue& name, const QJsonValue& price, const QJsonValue& active) {
  OrderedJsonObject map;
  if (!name.isUndefined()) map.insert(QStringLiteral("name"), name);
  if (!price.isUndefined()) map.insert(QStringLiteral("price"), price);
  if (!active.isUndefined()) map.insert(QStringLiteral("is_active"), active);
  return map;
}

}  // namespace

class ServicesDataTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ServicesWorld> w;

 private slots:
  void init() {
    w = std::make_unique<ServicesWorld>();
    w->storeSession();
    // The seed that follows a notifier's first list finds nothing unless a test says otherwise.
    w->server.onJson("GET", "/api/v1/services", 200, QJsonObject{{"items", QJsonArray{}}});
  }
  void cleanup() { w.reset(); }

  void serviceReadsServerRecords_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("hasCreated");
    const QByteArray base = R"("id":"s1","tenant_id":"t1","name":"Delivery")";
    QTest::newRow("number, dates") << "{" + base +
                                          R"(,"price":1500,"is_active":false,"created_at":"2026-12-01T08:00:00Z"})"
                                   << 1500.0 << false << true;
    QTest::newRow("numeric text") << "{" + base + R"(,"price":"2500.5"})" << 2500.5 << true << false;
    QTest::newRow("unreadable price and date")
        << "{" + base + R"(,"price":"abc","created_at":"yesterday"})" << 0.0 << true << false;
    QTest::newRow("null flag is active") << "{" + base + R"(,"is_active":null})" << 0.0 << true << false;
  }
  void serviceReadsServerRecords() {
    QFETCH(QByteArray, json);
    QFETCH(double, price);
    QFETCH(bool, active);
    QFETCH(bool, hasCreated);
    const Service s = Service::fromJson(obj(json));
    QCOMPARE(s.price, price);
    QCOMPARE(s.isActive, active);
    QCOMPARE(s.createdAt.has_value(), hasCreated);
    QCOMPARE(Service::fromJson(s.toJson()), s);
  }

  void serviceWithoutNameIsRefused() {
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, Service::fromJson(obj(R"({"id":"s1","tenant_id":"t1","price":5})")));
  }

  // No status is checked; client errors become the user text, "Network error" when there is none.
  void getServicesAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    QTest::newRow("ok") << 200 << QByteArray(R"({"items":[{"id":"a","tenant_id":"t","name":"A"}]})") << 1 << QString();
    QTest::newRow("other success status") << 203 << QByteArray(R"({"items":[]})") << 0 << QString();
    QTest::newRow("error with detail") << 403 << QByteArray(R"({"detail":"Not allowed here"})") << 0
                                       << QString("Not allowed here");
  }
  void getServicesAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(QString, error);
    w->server.onJson("GET", "/api/v1/services", status, QJsonDocument::fromJson(body).object());
    ServiceService& service = w->container->read(serviceServiceProvider);
    try {
      const QList<Service> services = awaitTask(service.getServices());
      QVERIFY2(error.isEmpty(), "expected a failure");
      QCOMPARE(services.size(), count);
    } catch (const ServiceException& e) {
      QCOMPARE(e.text(), error);
    }
    const auto sent = w->server.requestsTo("GET", "/api/v1/services");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].queryValue("skip"), QString("0"));
    QCOMPARE(sent[0].queryValue("limit"), QString("100"));
    QCOMPARE(sent[0].queryValue("is_active"), QString("true"));
  }

  void createWritesRowAndQueuedPostTogether() {
    QSignalSpy enqueued(&w->syncDao(), &SyncDao::onEnqueued);
    const Service made = awaitTask(w->repository().createService(form(" Delivery ", 1200.0, true)));
    QCOMPARE(made.name, QString("Delivery"));
    QCOMPARE(made.tenantId, QString("t1"));
    const auto row = w->service(made.id);
    QVERIFY(row);
    QCOMPARE(row->price, 1200.0);
    QCOMPARE(row->syncStatus, 1);
    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(1));
    QCOMPARE(queue[0].httpMethod, QString("POST"));
    QCOMPARE(queue[0].endpoint, QString("/services"));
    QCOMPARE(queue[0].entityType, QString("service"));
    QCOMPARE(queue[0].entityLocalId, made.id);
    QCOMPARE(queue[0].branchId, std::optional<QString>("b1"));
    QCOMPARE(queue[0].payloadJson,
             QString(R"({"name":" Delivery ","price":1200,"is_active":true,"_local_id":"%1"})").arg(made.id));
    QTRY_COMPARE(enqueued.count(), 1);
  }

  // The map's name, price and flag: what the local row keeps and what the queue sends.
  void editWritesOnlyWhatIsGiven_data() {
    QTest::addColumn<QJsonValue>("name");
    QTest::addColumn<QJsonValue>("price");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<double>("storedPrice");
    QTest::addColumn<QString>("payload");
    QTest::newRow("no price keeps the price") << QJsonValue("Cut ") << QJsonValue(QJsonValue::Undefined) << "Cut"
                                              << 800.0 << R"({"name":"Cut ","is_active":true})";
    QTest::newRow("price as text") << QJsonValue(QJsonValue::Undefined) << QJsonValue("1500") << "Shave" << 1500.0
                                   << R"({"price":"1500","is_active":true})";
  }
  void editWritesOnlyWhatIsGiven() {
    QFETCH(QJsonValue, name);
    QFETCH(QJsonValue, price);
    QFETCH(QString, storedName);
    QFETCH(double, storedPrice);
    QFETCH(QString, payload);
    w->insertService("s1", "Shave", 800.0, 0);
    const Service edited = awaitTask(w->repository().updateService("s1", form(name, price, true)));
    QCOMPARE(edited.name, storedName);
    QCOMPARE(edited.price, storedPrice);
    const auto row = w->service("s1");
    QCOMPARE(row->name, storedName);
    QCOMPARE(row->price, storedPrice);
    QCOMPARE(row->syncStatus, 1);
    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(1));
    QCOMPARE(queue[0].httpMethod, QString("PUT"));
    QCOMPARE(queue[0].endpoint, QString("/services/s1"));
    QCOMPARE(queue[0].payloadJson, payload);
  }

  // Edits and archives name the id they are given (a device id before its create is sent),
  // percent-encoded.
  void editAndArchiveNameTheGivenId_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    QTest::newRow("device id") << "8c0e-local"
                               << "/services/8c0e-local";
    QTest::newRow("id with a slash") << "a/b c"
                                     << "/services/a%2Fb%20c";
  }
  void editAndArchiveNameTheGivenId() {
    QFETCH(QString, id);
    QFETCH(QString, path);
    w->insertService(id, "Repair", 100.0, 1);
    awaitTask(w->repository().updateService(id, form("Repair", 150.0, true)));
    awaitTask(w->repository().archiveService(id));
    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(2));
    QCOMPARE(queue[0].endpoint, path);
    QCOMPARE(queue[1].httpMethod, QString("PATCH"));
    QCOMPARE(queue[1].endpoint, path + "/archive");
    QCOMPARE(queue[1].payloadJson, QString("{}"));
    QCOMPARE(w->service(id)->isActive, false);
  }

  // A refused queue row takes the service row with it, and no one is told of a queued write.
  void failedQueueInsertLeavesNothing_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("create") << "create";
    QTest::newRow("edit") << "edit";
    QTest::newRow("archive") << "archive";
  }
  void failedQueueInsertLeavesNothing() {
    QFETCH(QString, operation);
    w->insertService("s1", "Repair", 100.0, 0);
    w->exec("CREATE TRIGGER refuse BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue full'); END");
    QSignalSpy enqueued(&w->syncDao(), &SyncDao::onEnqueued);
    auto notifier = w->newNotifier();
    QTRY_VERIFY(!notifier->state().isLoading);
    std::exception_ptr failure;
    if (operation == "create") failure = awaitTask(failureOf(notifier->createService(form("Delivery", 10.0, true))));
    if (operation == "edit")
      failure = awaitTask(failureOf(notifier->updateService("s1", form("Delivery", 10.0, false))));
    if (operation == "archive") failure = awaitTask(failureOf(notifier->archiveService("s1")));
    QVERIFY(failure);
    QVERIFY(!ApiError::message(failure).isEmpty());
    QVERIFY(!notifier->state().errorMessage);  // the state's text is the list's
    const auto rows = w->services();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].name, QString("Repair"));
    QCOMPARE(rows[0].isActive, true);
    QCOMPARE(rows[0].syncStatus, 0);
    QVERIFY(w->queue().empty());
    QCoreApplication::processEvents();
    QCOMPARE(enqueued.count(), 0);
  }

  void wrongTypedValuesFailBeforeAnyWrite_data() {
    QTest::addColumn<QJsonValue>("name");
    QTest::addColumn<QJsonValue>("active");
    QTest::newRow("name a number") << QJsonValue(5) << QJsonValue(true);
    QTest::newRow("flag a text") << QJsonValue("Cut") << QJsonValue("yes");
  }
  void wrongTypedValuesFailBeforeAnyWrite() {
    QFETCH(QJsonValue, name);
    QFETCH(QJsonValue, active);
    auto notifier = w->newNotifier();
    const std::exception_ptr failure = awaitTask(failureOf(notifier->createService(form(name, 10.0, active))));
    QVERIFY(failure);
    QVERIFY(!ApiError::message(failure).isEmpty());
    QVERIFY(w->services().empty());
    QVERIFY(w->queue().empty());
  }

  // The list shows local rows at once; the seed then stores the server's copies except for rows
  // with an unconfirmed change, and never removes one the server no longer lists.
  void seedLeavesLocalChangesAndUnlistedRows() {
    w->insertService("srv-001", "Edited here", 1.0, 1);
    w->insertService("gone", "Only local", 2.0, 0);
    w->server.onJson("GET", "/api/v1/services", 200, ServicesWorld::servicePage(1, 3));
    auto notifier = w->newNotifier();
    QTRY_VERIFY(!notifier->state().isLoading);
    QTRY_COMPARE(notifier->state().services.size(), 4);
    QCOMPARE(w->service("srv-001")->name, QString("Edited here"));
    QCOMPARE(w->service("srv-002")->name, QString("Service 002"));
    QCOMPARE(w->service("srv-002")->syncStatus, 0);
    QCOMPARE(w->service("gone")->isActive, true);
    QCOMPARE(w->server.countOf("GET", "/api/v1/services"), 1);
  }

  void seedReadsEveryPage() {
    w->server.on("GET", "/api/v1/services", [](const RecordedRequest& r) {
      const int skip = r.queryValue("skip").toInt();
      return FakeResponse::json(ServicesWorld::servicePage(skip + 1, std::max(0, std::min(100, 250 - skip))));
    });
    auto notifier = w->newNotifier();
    QTRY_COMPARE(w->services().size(), size_t(250));
    QTRY_COMPARE(notifier->state().services.size(), 100);  // the list's first page
    QVERIFY(notifier->state().hasMore);
    QStringList skips;
    for (const auto& r : w->server.requestsTo("GET", "/api/v1/services")) skips << r.queryValue("skip");
    QCOMPARE(skips, QStringList({"0", "100", "200"}));
  }

  // A server that answers every page number with the same full page is asked for one page more:
  // a page that brings no service not read already ends the seed, and each is stored and shown
  // once. (After twenty asks it answers an empty page, so a seed that would never stop ends.)
  void seedStopsAtAPageReadAlready() {
    std::atomic<int> asked = 0;
    w->server.on("GET", "/api/v1/services", [&asked](const RecordedRequest&) {
      return FakeResponse::json(ServicesWorld::servicePage(1, ++asked > 20 ? 0 : 100));
    });
    awaitTask(w->repository().seedFromService());
    QCOMPARE(w->server.countOf("GET", "/api/v1/services"), 2);
    QCOMPARE(w->services().size(), size_t(100));
    auto notifier = w->newNotifier();
    QTRY_COMPARE(notifier->state().services.size(), 100);
    QStringList shown;
    for (const Service& s : notifier->state().services) shown << s.id;
    shown.removeDuplicates();
    QCOMPARE(shown.size(), 100);
    QVERIFY(!notifier->state().hasMore);
  }

  // The seed is the repository's: without any notifier it stores the server's list, and a caller
  // that no longer wants it when the answer comes gets nothing written.
  void repositorySeedStoresUnlessNoLongerWanted_data() {
    QTest::addColumn<bool>("wanted");
    QTest::newRow("wanted") << true;
    QTest::newRow("no longer wanted") << false;
  }
  void repositorySeedStoresUnlessNoLongerWanted() {
    QFETCH(bool, wanted);
    w->server.onJson("GET", "/api/v1/services", 200, ServicesWorld::servicePage(1, 2));
    awaitTask(w->repository().seedFromService([wanted] { return wanted; }));
    QCOMPARE(w->services().size(), size_t(wanted ? 2 : 0));
    QCOMPARE(w->server.countOf("GET", "/api/v1/services"), 1);
  }

  // A failed seed shows its text only when there is nothing to show.
  void failedSeedShowsTextOnlyOverAnEmptyList_data() {
    QTest::addColumn<bool>("haveLocal");
    QTest::addColumn<QString>("search");
    QTest::newRow("empty list") << false << "";
    QTest::newRow("local services") << true << "";
    // Stored services that the list's search leaves out are still something to show.
    QTest::newRow("local services, none found") << true << "zzz";
  }
  void failedSeedShowsTextOnlyOverAnEmptyList() {
    QFETCH(bool, haveLocal);
    QFETCH(QString, search);
    if (haveLocal) w->insertService("s1", "Repair", 100.0, 0);
    w->server.onJson("GET", "/api/v1/services", 500, QJsonObject{{"detail", "Server trouble"}});
    auto notifier = w->newNotifier();
    notifier->setSearchQuery(search);
    QTRY_COMPARE(w->server.countOf("GET", "/api/v1/services"), 1);
    awaitTask(notifier->seedFromServer());  // the same outcome, awaited
    QCOMPARE(notifier->state().isLoading, false);
    QCOMPARE(notifier->state().errorMessage, haveLocal ? std::nullopt : std::optional<QString>("Server trouble"));
  }

  // A seed that was running for the previous account ends without writing its answer.
  void seedOfThePreviousAccountIsDropped() {
    auto served = std::make_shared<std::atomic<int>>(0);
    w->server.on("GET", "/api/v1/services", [served](const RecordedRequest&) {
      if (++*served <= 2) {  // the previous account's two seeds wait for the test
        FakeResponse answer = FakeResponse::json(ServicesWorld::servicePage(1, 2, "Asha"));
        answer.hang = true;
        return answer;
      }
      return FakeResponse::json(ServicesWorld::servicePage(10, 1, "Juma"));
    });
    auto notifier = w->newNotifier();
    notifier->setAccount("asha|t1");
    QTRY_COMPARE(w->server.countOf("GET", "/api/v1/services"), 1);  // the seed after the first list
    auto seed = notifier->seedFromServer();
    QTRY_COMPARE(w->server.countOf("GET", "/api/v1/services"), 2);

    notifier->setAccount("juma|t2");
    QCOMPARE(notifier->state().isLoading, true);
    QTRY_COMPARE(notifier->state().services.size(), 1);
    w->server.releaseHangs();
    awaitTask(std::move(seed));

    const auto rows = w->services();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].name, QString("Juma 010"));
  }

  void archiveLeavesListAndSearchAtOnce() {
    w->insertService("s1", "Delivery", 100.0, 0);
    w->insertService("s2", "Repair", 100.0, 0);
    auto notifier = w->newNotifier();
    QTRY_COMPARE(notifier->state().services.size(), 2);
    notifier->setSearchQuery("deliv");
    QTRY_COMPARE(notifier->state().services.size(), 1);
    awaitTask(notifier->archiveService("s1"));
    QTRY_VERIFY(notifier->state().services.isEmpty());
    QCOMPARE(notifier->state().anyStored, true);
    QVERIFY(awaitTask(notifier->searchServices("deliv", 10)).isEmpty());
  }

  // The list's search and the new sale's picker search in SQL by the one rule the services
  // always followed: the name holds the text as typed (no trimming), in any case, every script
  // folded as QString folds it, accents kept. Each row's answer is written out, and must also be
  // what QString::contains(Qt::CaseInsensitive) gives over the same names.
  void searchInSqlFollowsTheNameRule_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"Car wash", "Delivery", "Phone repair", "STRASSE", "Straße", "ÉLIMU", "Élimu ya kompyuta",
                          "élimu", "Σίσυφος"};
    QTest::newRow("empty") << "" << all;
    QTest::newRow("capitals") << "REP" << QStringList{"Phone repair"};
    QTest::newRow("a blank") << " " << QStringList{"Car wash", "Phone repair", "Élimu ya kompyuta"};
    QTest::newRow("not trimmed") << "delivery " << QStringList();
    QTest::newRow("accent, small") << "élimu" << QStringList{"ÉLIMU", "Élimu ya kompyuta", "élimu"};
    QTest::newRow("accent, capital") << "ÉLIMU" << QStringList{"ÉLIMU", "Élimu ya kompyuta", "élimu"};
    QTest::newRow("accent kept") << "elimu" << QStringList();
    QTest::newRow("sharp s is no ss") << "straße" << QStringList{"Straße"};
    QTest::newRow("ss is no sharp s") << "SS" << QStringList{"STRASSE"};
    QTest::newRow("greek, final sigma") << "ΣΊΣΥΦΟΣ" << QStringList{"Σίσυφος"};
    QTest::newRow("a like quote") << "'" << QStringList();
    QTest::newRow("a like wildcard") << "%" << QStringList();
  }
  void searchInSqlFollowsTheNameRule() {
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    const QStringList stored{"élimu", "Straße", "Car wash", "Σίσυφος", "Delivery", "ÉLIMU", "Phone repair", "STRASSE",
                             "Élimu ya kompyuta"};
    w->job([stored](DbJobContext& c) {
      for (int i = 0; i < stored.size(); ++i)
        query::insert(c, LocalServicesCompanion{.id = QStringLiteral("s%1").arg(i), .tenantId = QStringLiteral("t1"),
                                                .name = stored[i], .price = 100.0});
      query::insert(c, LocalServicesCompanion{.id = QStringLiteral("off"), .tenantId = QStringLiteral("t1"),
                                              .name = QStringLiteral("Élimu ya zamani"), .price = 100.0,
                                              .isActive = false});
      c.markChanged("local_services");
    });
    QStringList rule;
    for (const QString& name : stored)
      if (name.contains(query, Qt::CaseInsensitive)) rule << name;
    std::sort(rule.begin(), rule.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    QCOMPARE(rule, names);

    auto notifier = w->newNotifier();
    notifier->setSearchQuery(query);
    QTRY_VERIFY(!notifier->state().isLoading && notifier->state().searchQuery == query);
    const auto namesOf = [](const QList<Service>& services) {
      QStringList out;
      for (const Service& s : services) out << s.name;
      return out;
    };
    QTRY_COMPARE(namesOf(notifier->state().services), names);
    QCOMPARE(namesOf(awaitTask(notifier->searchServices(query, 10))), names);
  }

  // The list reads keyset pages in name order (byte order, ties by id) to the end: a page
  // shorter than asked, or a full one with nothing after it, is the last. Names repeat, and with
  // a name alone at the top the two of a name stand on both sides of each page's edge, so a page
  // that continued after the name alone would skip or repeat rows.
  void pagesInNameOrderToTheEnd_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("loneFirst");    // the first name once: every pair after it moves down a row
    QTest::addColumn<QList<int>>("pages");  // the rows shown after each read
    QTest::newRow("none") << 0 << false << QList<int>{0};
    QTest::newRow("a page short") << 99 << false << QList<int>{99};
    QTest::newRow("a full page") << 100 << false << QList<int>{100};
    QTest::newRow("one past") << 101 << false << QList<int>{100, 101};
    QTest::newRow("a shop's") << 250 << false << QList<int>{100, 200, 250};
    QTest::newRow("a name across each edge") << 250 << true << QList<int>{100, 200, 250};
  }
  void pagesInNameOrderToTheEnd() {
    QFETCH(int, count);
    QFETCH(bool, loneFirst);
    QFETCH(QList<int>, pages);
    // Every name twice (ids apart), stored out of order, small and capital first letters mixed.
    QList<QPair<QString, QString>> expected;
    w->job([count, loneFirst, &expected](DbJobContext& c) {
      for (int i = 0; i < count; ++i) {
        const int n = (i * 37) % count;
        const int k = (n + int(loneFirst)) / 2;
        const QString name = (k % 3 ? QStringLiteral("huduma ") : QStringLiteral("Huduma ")) +
                             QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
        const QString id = QStringLiteral("s-%1").arg(n, 3, 10, QLatin1Char('0'));
        query::insert(c, LocalServicesCompanion{.id = id, .tenantId = QStringLiteral("t1"), .name = name, .price = 1.0});
        expected.append({name, id});
      }
      c.markChanged("local_services");
    });
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
      return a.first.toUtf8() != b.first.toUtf8() ? a.first.toUtf8() < b.first.toUtf8() : a.second < b.second;
    });
    // What the row asks of the fixture: rows 100 and 101 share a name, or no two of a name meet
    // at an edge.
    if (count > 100) QCOMPARE(expected[99].first == expected[100].first, loneFirst);

    auto notifier = w->newNotifier();
    QTRY_VERIFY(!notifier->state().isLoading);
    QList<int> shown{int(notifier->state().services.size())};
    while (notifier->state().hasMore) {
      const qsizetype before = notifier->state().services.size();
      notifier->loadMore();
      notifier->loadMore();  // a second ask while one page is read reads nothing more
      QTRY_VERIFY(notifier->state().services.size() > before);
      shown << int(notifier->state().services.size());
    }
    QCOMPARE(shown, pages);
    QList<QPair<QString, QString>> listed;
    for (const Service& s : notifier->state().services) listed.append({s.name, s.id});
    QCOMPARE(listed, expected);
    notifier->loadMore();  // at the end: nothing is read
    QCoreApplication::processEvents();
    QCOMPARE(notifier->state().services.size(), qsizetype(count));

    // The new sale's picker: the first ten of the same order, whatever the list has read.
    const QList<Service> firstTen = awaitTask(notifier->searchServices(QString(), 10));
    QCOMPARE(firstTen.size(), qsizetype(std::min(count, 10)));
    for (int i = 0; i < firstTen.size(); ++i) QCOMPARE(firstTen[i].id, expected[i].second);
  }

  // Every page of the list, searched or not, walks the list's index in its order: no sort of
  // the matching services before the first row can go out.
  void pagesWalkTheListIndex_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("first page") << "";
    QTest::newRow("next page") << " AND (\"name\", \"id\") > (?, ?)";
    QTest::newRow("searched") << " AND instr(fold_case(\"name\"), fold_case(?)) > 0 AND (\"name\", \"id\") > (?, ?)";
  }
  void pagesWalkTheListIndex() {
    QFETCH(QString, where);
    const std::string sql = "EXPLAIN QUERY PLAN SELECT * FROM \"local_services\" WHERE \"is_active\" = 1" +
                            where.toStdString() + " ORDER BY \"name\", \"id\" LIMIT 101";
    const QString plan = w->job([sql](DbJobContext& c) {
      SQLite::Statement explain(c.db, sql);
      QStringList steps;
      while (explain.executeStep()) steps << QString::fromStdString(explain.getColumn(3).getString());
      return steps.join(" | ");
    });
    QVERIFY2(plan.contains("USING INDEX idx_local_services_list") && !plan.contains("TEMP B-TREE"), qPrintable(plan));
  }

  // A write reads again as many rows as the list shows, past its first page: a new service takes
  // its place by name (the last row shown then waits for the next page), an archived one leaves,
  // and no row is lost or shown twice.
  void writesKeepEveryPageShown() {
    w->job([](DbJobContext& c) {
      for (int i = 0; i < 150; ++i)
        query::insert(c, LocalServicesCompanion{.id = QStringLiteral("s-%1").arg(i, 3, 10, QLatin1Char('0')),
                                                .tenantId = QStringLiteral("t1"),
                                                .name = QStringLiteral("Huduma %1").arg(i, 3, 10, QLatin1Char('0')),
                                                .price = 1.0});
      c.markChanged("local_services");
    });
    auto notifier = w->newNotifier();
    QTRY_COMPARE(notifier->state().services.size(), 100);
    notifier->loadMore();
    QTRY_COMPARE(notifier->state().services.size(), 150);
    QVERIFY(!notifier->state().hasMore);

    const Service made = awaitTask(notifier->createService(form("Huduma 120a", 500, true)));
    QTRY_COMPARE(notifier->state().services.at(121).id, made.id);
    QCOMPARE(notifier->state().services.size(), 150);
    QCOMPARE(notifier->state().services.last().name, QStringLiteral("Huduma 148"));
    QVERIFY(notifier->state().hasMore);
    notifier->loadMore();
    QTRY_COMPARE(notifier->state().services.size(), 151);
    QCOMPARE(notifier->state().services.last().name, QStringLiteral("Huduma 149"));
    QVERIFY(!notifier->state().hasMore);

    awaitTask(notifier->archiveService("s-140"));
    QTRY_COMPARE(notifier->state().services.size(), 150);
    QStringList names;
    for (const Service& s : notifier->state().services) names << s.name;
    QVERIFY(!names.contains("Huduma 140"));
    QCOMPARE(names.first(), QStringLiteral("Huduma 000"));
    QCOMPARE(names.last(), QStringLiteral("Huduma 149"));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 150);
  }
};

ZORVEK_TEST(ServicesDataTest);

#include "test_services_data.moc"
