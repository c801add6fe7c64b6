/*
 * Tests the audit log's paging notifier, the service's query building and answer reading, the
 * ordered JSON reader, and the changes card's flattening and value formatting. Each stateful test
 * builds an AuditWorld, whose scripted "/audit-logs" serves slices of `count` generated entries,
 * and whose failNext and holdNext flags fail or hang only the next answer. Tests reach the
 * notifier through opened(), which waits for page one, then drive it with loadMore, refresh,
 * setFilters and account changes, checking state and the recorded requests. Each X_data slot feeds
 * rows that X reads with QFETCH; the reader, flatten, format and copyWith tests need no world.
 */
#include <QtTest>

#include <QTimeZone>

#include "audit/audit_world.h"
#include "screens/audit/changes_card.h"
#include "services/audit_log_service.h"
#include "support/test_registry.h"
#include "utils/api_error.h"

using audit_test::entryJson;
using audit_test::raw;

namespace {

// The reader's own text (a person is told the app's words; the reader's names the key).
QString failureOf(ServerCall<AuditLogPage> call) {
  // Awaits the call and turns a failure into text: a std::exception yields its what() text,
  // anything else goes through ApiError::message, and an empty string means the call succeeded.
  auto task = std::move(call).unguarded();
  try {
    awaitTask(std::move(task));
  } catch (const std::exception& e) {
    // readingTheAnswer relies on this branch, checking that the returned text names the missing
    // key "summary".
    return QString::fromUtf8(e.what());
  } catch (...) {
    return ApiError::message(std::current_exception());
  }
  return {};
}

QStringList queryKeys(const RecordedRequest& r) {
  QStringList keys;
  // Keys are kept in the order they appear in the raw query, so the comparisons check both which
  // parameters were sent and their order.
  for (const auto& [key, value] : QUrlQuery(r.query).queryItems()) keys << key;
  return keys;
}

}  // namespace

class AuditLogStateTest : public QObject {
  Q_OBJECT
 private slots:
  // Pages of 50 until the total is reached; a first page that holds every entry has no more.
  void pagesUntilTheTotal() {
    // The world holds 120 entries, so pages of 50 give 50, then 100, then 120 (the last slice runs
    // from skip 100 to min(120, 150)).
    AuditWorld w;
    AuditLogNotifier& log = w.opened();
    QCOMPARE(w.state().items.size(), 50);
    QVERIFY(w.state().hasMore);
    awaitTask(log.loadMore());
    QCOMPARE(w.state().items.size(), 100);
    QVERIFY(w.state().hasMore);
    awaitTask(log.loadMore());
    QCOMPARE(w.state().items.size(), 120);
    QVERIFY(!w.state().hasMore);
    QCOMPARE(w.state().items.at(119).id, QString("e-119"));
    const auto requests = w.lists();
    QCOMPARE(int(requests.size()), 3);
    QCOMPARE(requests[1].queryValue("skip"), QString("50"));
    QCOMPARE(requests[2].queryValue("skip"), QString("100"));
    for (const auto& r : requests) QCOMPARE(r.queryValue("limit"), QString("50"));
    // With hasMore false, loadMore sends nothing, so the count stays at 3.
    awaitTask(log.loadMore());
    QCOMPARE(w.listCount(), 3);

    AuditWorld full;
    // Set before opened(), because the first read of the provider fetches page one; with a total
    // of 50, one page holds every entry.
    full.count = 50;
    full.opened();
    QCOMPARE(full.state().items.size(), 50);
    QVERIFY(!full.state().hasMore);
    awaitTask(full.log().loadMore());
    QCOMPARE(full.listCount(), 1);
  }

  // Pages that bring entries shown already: the log shows each entry once, and a page with no
  // entry not shown yet is the last, whatever the total says. Fed page one again and again, it
  // asks twice; after an entry came at the top (each later page starts one entry earlier), it
  // reads on from where the server's list went on and shows every entry.
  void pagesOfEntriesShownAlready_data() {
    QTest::addColumn<bool>("samePage");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("shown");
    QTest::newRow("page one for every page") << true << 2 << 50;
    QTest::newRow("an entry added at the top") << false << 3 << 120;
  }
  void pagesOfEntriesShownAlready() {
    QFETCH(bool, samePage);
    QFETCH(int, requests);
    QFETCH(int, shown);
    AuditWorld w;
    w.server.on("GET", "/api/v1/audit-logs", [samePage](const RecordedRequest& r) {
      const int skip = r.queryValue("skip").toInt();
      // Every request answers entries 0..49 with a claimed total of 1000, so only the rule about
      // pages with no new entry can end the paging.
      if (samePage) return raw(audit_test::pageJson(0, 50, 1000));
      // Mimics one entry added at the top: any later page starts one entry before its skip and
      // claims 121, while the served entries still end at e-119.
      const int from = skip == 0 ? 0 : skip - 1;
      return raw(audit_test::pageJson(from, std::min(120, from + 50), skip == 0 ? 120 : 121));
    });
    AuditLogNotifier& log = w.opened();
    // Capped at 30 rounds, so a notifier that never stops paging fails the checks below instead of
    // looping forever.
    for (int round = 0; round < 30 && w.state().hasMore; ++round) awaitTask(log.loadMore());
    QVERIFY(!w.state().hasMore);
    QCOMPARE(w.listCount(), requests);
    QStringList ids;
    for (const AuditLog& entry : w.state().items) ids << entry.id;
    QCOMPARE(ids.size(), shown);
    // Removing duplicates must not shrink the list: each id appears once.
    ids.removeDuplicates();
    QCOMPARE(ids.size(), shown);
    // Entries are e-0 upward in order, so the last id is e-49 or e-119.
    QCOMPARE(ids.last(), QStringLiteral("e-%1").arg(shown - 1));
  }

  // The query of a page: an empty action is no action; times in UTC with milliseconds.
  void query_data() {
    QTest::addColumn<QString>("action");  // "-" for none
    QTest::addColumn<QDateTime>("start");  // invalid for none
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("expected");
    const QTimeZone plusThree(3 * 3600);
    QTest::newRow("nothing") << "-" << QDateTime() << QDateTime() << "skip=0&limit=50";
    QTest::newRow("empty action") << "" << QDateTime() << QDateTime() << "skip=0&limit=50";
    // At UTC+3, 2024-04-01 00:00 is 2024-03-31 21:00 UTC, and 2024-04-02 23:59:59 is 20:59:59 UTC,
    // each written with .000 milliseconds.
    QTest::newRow("local midnight at UTC+3")
        << "delete" << QDateTime(QDate(2024, 4, 1), QTime(0, 0), plusThree)
        << QDateTime(QDate(2024, 4, 2), QTime(23, 59, 59), plusThree)
        << "skip=0&limit=50&action=delete&start_date=2024-03-31T21:00:00.000Z&end_date=2024-04-02T20:59:59.000Z";
  }
  void query() {
    QFETCH(QString, action);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, expected);
    AuditWorld w;
    AuditLogService& service = w.container->read(auditLogServiceProvider);
    // The "-" and invalid-time markers become nullopt, while the empty-action row passes an empty
    // string that must still produce no action key.
    const std::optional<QString> a = action == "-" ? std::nullopt : std::optional(action);
    const std::optional<QDateTime> from = start.isValid() ? std::optional(start) : std::nullopt;
    const std::optional<QDateTime> to = end.isValid() ? std::optional(end) : std::nullopt;
    awaitTask(service.list(a, from, to, 0));
    // Fully decoded, so the colons in the times compare as written in the expected text.
    QCOMPARE(QUrlQuery(w.lists().back().query).toString(QUrl::FullyDecoded), expected);
  }

  // clearFilters asks for the first page with only skip and limit.
  void clearFiltersSendsOnlyThePage() {
    AuditWorld w;
    AuditLogNotifier& log = w.opened();
    // Only action and startDate are set, so the refetch for the new filters carries just those two
    // keys after skip and limit.
    log.setFilters(AuditLogFilters{}.copyWith({.action = QString("delete"), .startDate = QDateTime::currentDateTime()}));
    QVERIFY(w.settle(2));
    QCOMPARE(queryKeys(w.lists().back()), QStringList({"skip", "limit", "action", "start_date"}));
    log.clearFilters();
    QVERIFY(w.settle(3));
    QCOMPARE(queryKeys(w.lists().back()), QStringList({"skip", "limit"}));
    QVERIFY(w.state().filters.isEmpty());
  }

  // An empty patch changes nothing, a named value replaces its field, an explicit nullopt clears
  // it, and unnamed fields keep their values.
  void filtersCopyWith() {
    const QDateTime at(QDate(2024, 3, 3), QTime(0, 0));
    const AuditLogFilters set{QString("delete"), at, at.addDays(1)};
    QCOMPARE(set.copyWith({}), set);
    QCOMPARE(set.copyWith({.action = QString("create")}).action, std::optional<QString>("create"));
    const AuditLogFilters cleared = set.copyWith({.action = std::nullopt, .endDate = std::nullopt});
    QVERIFY(!cleared.action);
    QCOMPARE(cleared.startDate, std::optional<QDateTime>(at));
    QVERIFY(!cleared.endDate);
  }

  // A page of an older query never lands under newer filters: a further page asked for before
  // a filter change, and a slow refresh overtaken by a newer one, are dropped.
  void olderAnswersAreDropped() {
    AuditWorld w;
    AuditLogNotifier& log = w.opened();
    // The next answer hangs, so the loadMore request (the second) stays open while the filters
    // change.
    w.holdNext = true;
    auto late = log.loadMore();
    QVERIFY(waitUntil([&w] { return w.listCount() == 2; }));
    // The filter change fetches page one again (the third request); the held page must not be
    // appended after it.
    log.setFilters(log.state().filters.copyWith({.action = QString("delete")}));
    QVERIFY(waitUntil([&w] { return w.listCount() == 3 && !w.state().isLoading; }));
    QCOMPARE(w.state().items.size(), 50);
    // Released only now, the older page arrives after the newer query's page and must be dropped,
    // leaving 50 rows and no load in progress.
    w.server.releaseHangs();
    awaitTask(std::move(late));
    QCOMPARE(w.state().items.size(), 50);
    QVERIFY(!w.state().isLoadingMore);

    // Two refreshes: the first is held and answers last, for fewer entries.
    w.holdNext = true;
    auto slow = log.refresh();
    QVERIFY(waitUntil([&w] { return w.listCount() == 4; }));
    // The second refresh sees 30 entries; the slow one is released after count returns to 120 and
    // would bring 50 with more, so keeping 30 shows it was dropped.
    w.count = 30;
    awaitTask(log.refresh());
    QCOMPARE(w.state().items.size(), 30);
    w.count = 120;
    w.server.releaseHangs();
    awaitTask(std::move(slow));
    QCOMPARE(w.state().items.size(), 30);
    QVERIFY(!w.state().hasMore);
  }

  // A failed refresh keeps the rows of the same filters (and a failed page keeps hasMore); for
  // other filters it clears the rows, so no page is fetched at their offset.
  void failedRefresh() {
    AuditWorld w;
    AuditLogNotifier& log = w.opened();
    // The next answer is a 500 whose detail "Server down" becomes errorMessage, while the rows of
    // the unchanged filters stay.
    w.failNext = true;
    awaitTask(log.refresh());
    QCOMPARE(w.state().items.size(), 50);
    QVERIFY(w.state().hasMore);
    QCOMPARE(w.state().errorMessage, std::optional<QString>("Server down"));
    // clearError removes only the message; the rows are kept.
    log.clearError();
    QVERIFY(!w.state().errorMessage);
    QCOMPARE(w.state().items.size(), 50);

    w.failNext = true;
    awaitTask(log.loadMore());
    QCOMPARE(w.state().items.size(), 50);
    QVERIFY(w.state().hasMore);
    QCOMPARE(w.state().errorMessage, std::optional<QString>("Server down"));

    w.failNext = true;
    // The first page for the new filters fails, so rows are cleared and hasMore is false, which
    // makes the loadMore below send nothing (still 4 requests).
    log.setFilters(log.state().filters.copyWith({.action = QString("delete")}));
    QVERIFY(w.settle(4));
    QVERIFY(w.state().items.isEmpty());
    QVERIFY(!w.state().hasMore);
    QCOMPARE(w.state().errorMessage, std::optional<QString>("Server down"));
    awaitTask(log.loadMore());
    QCOMPARE(w.listCount(), 4);
  }

  // The list stays with the account: reopening asks nothing; another account's first opening
  // fetches its own first page.
  void accountScope() {
    AuditWorld w;
    AuditLogNotifier& log = w.opened();
    log.setFilters(log.state().filters.copyWith({.action = QString("delete")}));
    QVERIFY(w.settle(2));
    // Opening again on the same account with loaded state asks nothing; processEvents gives any
    // queued fetch a chance to be sent before counting.
    log.open();
    QCoreApplication::processEvents();
    QCOMPARE(w.listCount(), 2);
    QCOMPARE(w.state().filters.action, std::optional<QString>("delete"));
    QCOMPARE(w.state().items.size(), 50);

    // Publishing an empty AuthState resets items and filters at once.
    w.session.publish(AuthState{});
    QVERIFY(w.state().items.isEmpty());
    QVERIFY(w.state().filters.isEmpty());
    // With no account signed in, opening fetches nothing.
    log.open();
    QCoreApplication::processEvents();
    QCOMPARE(w.listCount(), 2);
    // Signing in does not fetch by itself; only the next open does, and it asks with no filters.
    w.session.publish(scripted_session::signedIn("owner"));
    QCOMPARE(w.listCount(), 2);
    log.open();
    QVERIFY(w.settle(3));
    QCOMPARE(w.state().items.size(), 50);
    QCOMPARE(queryKeys(w.lists().back()), QStringList({"skip", "limit"}));
  }

  // Reading: the change map keeps the server's key order, nested too; one entry that breaks a
  // rule fails the whole page; an id is one path segment. A long answer (a field of a megabyte)
  // is read the same, away from the window's thread.
  void readingTheAnswer_data() {
    QTest::addColumn<QByteArray>("agent");
    QTest::newRow("short") << QByteArray("Agent");
    // 51,200 copies of the six-byte "Agent ", 307,200 bytes in all.
    QTest::newRow("long") << QByteArray("Agent ").repeated(300 * 1024 / 6);
  }
  void readingTheAnswer() {
    QFETCH(QByteArray, agent);
    AuditWorld w;
    AuditLogService& service = w.container->read(auditLogServiceProvider);
    // Swaps the user_agent value in an entry for this row's agent text.
    auto withAgent = [agent](QByteArray entry) {
      return entry.replace("\"user_agent\":\"Agent\"", "\"user_agent\":\"" + agent + "\"");
    };
    // The handler echoes the decoded path segment back as the entry's id.
    w.server.on("GET", "^/api/v1/audit-logs/(.+)$", [withAgent](const RecordedRequest& r) {
      return raw(withAgent(entryJson(7, R"({"z":{"before":{"z":1,"a":2},"after":3},"a":[true,null,{"y":1,"b":2}]})"))
                     .replace("\"e-7\"", "\"" + r.pathParams.at(0).toUtf8() + "\""));
    });
    // The id holds a slash and a blank; it must travel as one encoded segment, a%2Fb%20c.
    const AuditLog entry = awaitTask(service.get("a/b c"));
    QCOMPARE(w.server.requests().back().encodedPath, QString("/api/v1/audit-logs/a%2Fb%20c"));
    QCOMPARE(entry.id, QString("a/b c"));
    QCOMPARE(entry.userAgent, QString::fromLatin1(agent));
    QVERIFY(entry.changes);
    // Compact output must equal the sent text byte for byte, so z stays before a at every level.
    QCOMPARE(entry.changes->toJson(), QByteArray(R"({"z":{"before":{"z":1,"a":2},"after":3},"a":[true,null,{"y":1,"b":2}]})"));

    w.server.on("GET", "/api/v1/audit-logs", [withAgent](const RecordedRequest&) {
      // The second entry lacks summary, so the whole page fails and the error names that key.
      return raw("{\"items\":[" + withAgent(entryJson(1)) + "," + entryJson(2).replace("\"summary\":\"Entry 2\",", "") +
                 "],\"total\":2}");
    });
    QVERIFY(failureOf(service.list({}, {}, {}, 0)).contains("summary"));
    w.server.on("GET", "/api/v1/audit-logs", [withAgent](const RecordedRequest&) {
      return raw("{\"items\":[" + withAgent(entryJson(1)) + "],\"total\":1}");
    });
    const AuditLogPage page = awaitTask(service.list({}, {}, {}, 0));
    QCOMPARE(page.items.size(), 1);
    QCOMPARE(page.items[0].userAgent, QString::fromLatin1(agent));
  }

  void orderedReader_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("compact");
    // -1.5e2 is written back as -150.
    QTest::newRow("order kept, nested") << QByteArray(R"( {"z": {"y": 1, "b": [2, {"d": 0, "c": -1.5e2}]}, "a": "x"} )")
                                        << QByteArray(R"({"z":{"y":1,"b":[2,{"d":0,"c":-150}]},"a":"x"})");
    QTest::newRow("escapes and pairs") << QByteArray("[\"a\\\"\\\\\\/\\n\", \"\\u00e9\\ud83d\\ude00\"]")
                                       << QByteArray("[\"a\\\"\\\\/\\n\",\"\xc3\xa9\xf0\x9f\x98\x80\"]");
    // A repeated key takes the later value but keeps the position of its first appearance.
    QTest::newRow("duplicate key keeps first place") << QByteArray(R"({"a":1,"b":2,"a":3})")
                                                     << QByteArray(R"({"a":3,"b":2})");
    // An empty expected text marks a row that must throw OrderedJsonError.
    for (const char* bad : {"{\"a\":1,}", "[1 2]", "{\"a\" 1}", "\"open", "01", "tru", "{} x", "-"})
      QTest::newRow(bad) << QByteArray(bad) << QByteArray();
  }
  void orderedReader() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, compact);
    if (compact.isEmpty()) {
      QVERIFY_THROWS_EXCEPTION(OrderedJsonError, OrderedJson::parse(text));
      return;
    }
    const OrderedJson value = OrderedJson::parse(text);
    QCOMPARE(value.toJson(), compact);
    // Wrapping in brackets lets Qt's parser accept any value, so the converted value must match
    // Qt's own reading.
    QCOMPARE(value.toJsonValue(), QJsonDocument::fromJson("[" + text + "]").array().at(0));
  }

  void flatten_data() {
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QStringList>("rows");  // "field|before|after", "∅" for absent
    // Each key under snapshot becomes an after-only row; the sibling "other" key yields no row.
    QTest::newRow("snapshot") << QByteArray(R"({"snapshot":{"z":1,"a":{"y":2,"b":3}},"other":4})")
                              << QStringList{"z|∅|1", R"(a|∅|{"y":2,"b":3})"};
    // Rows follow the before side's key order (z, m), then keys found only in after (a).
    QTest::newRow("before and after") << QByteArray(R"({"before":{"z":1,"m":2},"after":{"m":3,"a":4,"z":5}})")
                                      << QStringList{"z|1|5", "m|2|3", "a|∅|4"};
    QTest::newRow("before lacks a key the after has") << QByteArray(R"({"before":{"z":1},"after":{"z":2,"a":3}})")
                                                      << QStringList{"z|1|2", "a|∅|3"};
    QTest::newRow("a side that is not an object") << QByteArray(R"({"before":null,"after":{"z":1,"a":2}})")
                                                  << QStringList{"z|∅|1", "a|∅|2"};
    // Only an object with both before and after splits into two sides; a lone before object is
    // shown whole as the after value.
    QTest::newRow("per field") << QByteArray(R"({"z":{"before":"x","after":"y"},"a":[1],"m":{"before":1}})")
                               << QStringList{"z|\"x\"|\"y\"", "a|∅|[1]", R"(m|∅|{"before":1})"};
    QTest::newRow("snapshot that is not an object") << QByteArray(R"({"snapshot":"all"})")
                                                    << QStringList{"snapshot|∅|\"all\""};
    QTest::newRow("empty") << QByteArray("{}") << QStringList{};
  }
  void flatten() {
    QFETCH(QByteArray, changes);
    QFETCH(QStringList, rows);
    QStringList got;
    // ∅ marks an absent side, keeping missing apart from a JSON null.
    auto side = [](const std::optional<OrderedJson>& v) { return v ? QString::fromUtf8(v->toJson()) : QString("∅"); };
    for (const ChangeEntry& e : ChangesCard::flatten(OrderedJson::parse(changes)))
      got << e.field + "|" + side(e.before) + "|" + side(e.after);
    QCOMPARE(got, rows);
  }

  void format_data() {
    QTest::addColumn<QByteArray>("value");  // empty for absent
    QTest::addColumn<QString>("text");
    QTest::newRow("absent") << QByteArray() << "—";
    QTest::newRow("null") << QByteArray("null") << "—";
    QTest::newRow("empty list") << QByteArray("[]") << "(empty)";
    // List items are joined with ", ", strings shown without quotes, null as the dash, and nested
    // values as compact JSON in their order.
    QTest::newRow("list") << QByteArray(R"(["a",2,true,null,{"z":1,"a":2},[3]])") << R"(a, 2, true, —, {"z":1,"a":2}, [3])";
    QTest::newRow("text as it is") << QByteArray(R"("<b>x</b>")") << "<b>x</b>";
    QTest::newRow("integer") << QByteArray("1200") << "1200";
    QTest::newRow("fraction") << QByteArray("11800.5") << "11800.5";
    // An exponent is printed as plain digits, 1e7 as 10000000.
    QTest::newRow("large") << QByteArray("1e7") << "10000000";
    QTest::newRow("false") << QByteArray("false") << "false";
    QTest::newRow("object in order") << QByteArray(R"({"z":{"y":1,"b":2},"a":null})") << R"({"z":{"y":1,"b":2},"a":null})";
  }
  void format() {
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    const std::optional<OrderedJson> v = value.isEmpty() ? std::nullopt : std::optional(OrderedJson::parse(value));
    QCOMPARE(ChangesCard::format(v), text);
  }
};

ZORVEK_TEST(AuditLogStateTest);
#include "test_audit_log_state.moc"
