#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

#include "database/daos/services_dao.h"
#include "database/daos/unchecked_writes.h"
#include "database/query.h"
#include "db_fixture.h"
#include "support/test_registry.h"
#include "utils/json_helpers.h"

namespace {

LocalServicesCompanion minimalService(const QString& id = QStringLiteral("s1")) {
  return {.id = id, .tenantId = QStringLiteral("t1"), .name = QStringLiteral("Haircut")};
}

std::optional<LocalService> readService(DbFixture& f, const QString& id) {
  return DbFixture::await(f.db->run([id](DbJobContext& c) { return query::selectByKey<LocalService>(c, id); }));
}

// A stored time is read as the local clock's: the instant `seconds`, with the date, time and offset
// Qt's own local conversion gives it (the offset tells apart the two readings of an hour set back),
// written as ISO text as a local time is, and never a UTC date-time (which would write with "Z"
// and compare unequal to a local one in a record). Answers what differs, or nothing.
QString differsFromLocal(const QDateTime& read, qint64 seconds) {
  const QDateTime expected = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
  const bool same = read.timeSpec() != Qt::UTC && read.date() == expected.date() &&
                    read.time() == expected.time() && read.offsetFromUtc() == expected.offsetFromUtc() &&
                    read == expected && read.toSecsSinceEpoch() == seconds &&
                    isoTimeText(read) == expected.toString(Qt::ISODateWithMs);
  if (same) return {};
  return QStringLiteral("%1 read as %2 (spec %3), Qt makes %4")
      .arg(seconds)
      .arg(read.toString(Qt::ISODateWithMs))
      .arg(int(read.timeSpec()))
      .arg(expected.toString(Qt::ISODateWithMs));
}

}  // namespace

class TableRecordsTest : public QObject {
  Q_OBJECT
 private slots:
  void insertFillsDefaultsAndReadsBack() {
    DbFixture f;
    DbFixture::await(f.db->servicesDao().insertService(minimalService()));
    QCOMPARE(f.text("SELECT printf('%s|%s|%s|%s|%s', price, is_active, sync_status, "
                    "quote(created_at), quote(updated_at)) FROM local_services"),
             QStringLiteral("0.0|1|0|NULL|NULL"));
    const auto row = readService(f, "s1");
    QVERIFY(row);
    QCOMPARE(row->isActive, true);
    QVERIFY(!row->createdAt && !row->updatedAt);
    QCOMPARE(row->toString(), QStringLiteral("LocalService(id: s1, tenantId: t1, name: Haircut, price: 0.0, "
                                             "isActive: true, createdAt: null, updatedAt: null, syncStatus: 0)"));
  }

  void insertWithoutRequiredColumnsIsRefusedWithItsText() {
    DbFixture f;
    const LocalServicesCompanion record{.id = QStringLiteral("s1")};
    try {
      DbFixture::await(f.db->servicesDao().insertService(record));
      QFAIL("insert was not refused");
    } catch (const InvalidDataException& e) {
      const QString expected = QStringLiteral("Sorry, ") + record.toString() +
                               QStringLiteral(" cannot be used for that because: \n"
                                              "• tenantId: This value was required, but isn't present\n"
                                              "• name: This value was required, but isn't present\n");
      QCOMPARE(e.message(), expected);
      QVERIFY(e.toString().startsWith(QStringLiteral("InvalidDataException: Sorry, ")));
    }
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM local_services"), 0);
  }

  void textForms() {
    LocalService row{.id = "s1", .tenantId = "t1", .name = "Haircut", .price = 5000, .isActive = true, .syncStatus = 1};
    QCOMPARE(row.toString(), QStringLiteral("LocalService(id: s1, tenantId: t1, name: Haircut, price: 5000.0, "
                                            "isActive: true, createdAt: null, updatedAt: null, syncStatus: 1)"));
    const LocalServicesCompanion archive{.isActive = false,
                                         .updatedAt = localTime(2025, 3, 1, 14, 5, 9, 750),
                                         .syncStatus = qint64(1)};
    QCOMPARE(archive.toString(),
             QStringLiteral("LocalServicesCompanion(id: Value.absent(), tenantId: Value.absent(), name: Value.absent(), "
                            "price: Value.absent(), isActive: Value(false), createdAt: Value.absent(), "
                            "updatedAt: Value(2025-03-01 14:05:09.750), syncStatus: Value(1), rowid: Value.absent())"));
    LocalServicesCompanion cleared;
    cleared.createdAt = std::nullopt;
    QVERIFY(cleared.toString().contains(QStringLiteral("createdAt: Value(null)")));
    QCOMPARE(SyncMetaCompanion{.lastPulledAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}.toString(),
             QStringLiteral("SyncMetaCompanion(entity: Value.absent(), lastPulledAt: Value(1970-01-01 00:00:00.000Z), "
                            "rowid: Value.absent())"));
    QVERIFY(!SyncQueueCompanion{}.toString().contains(QStringLiteral("rowid")));
  }

  void equalityAndHash() {
    const LocalService a{.id = "s1", .tenantId = "t1", .name = "A", .updatedAt = localTime(2025, 1, 1, 10, 0, 0)};
    LocalService b = a;
    QVERIFY(a == b);
    QCOMPARE(a.hash(), b.hash());
    b.updatedAt = localTime(2025, 1, 1, 10, 0, 1);
    QVERIFY(!(a == b));
    LocalService nan = a;
    nan.price = std::nan("");
    QVERIFY(!(nan == nan));
    // Write records compare by the columns they give.
    const LocalServicesCompanion x{.name = QStringLiteral("A")};
    LocalServicesCompanion y;
    y.name = QStringLiteral("A");
    QVERIFY(x == y);
    y.price = 0.0;
    QVERIFY(!(x == y));
  }

  void dateTimesKeepWholeSeconds() {
    DbFixture f;
    auto record = minimalService();
    record.updatedAt = localTime(2025, 3, 1, 14, 5, 9, 750);
    record.createdAt = QDateTime(QDate(2025, 3, 1), QTime(11, 5, 9, 999), Qt::UTC);
    DbFixture::await(f.db->servicesDao().insertService(record));
    const auto row = readService(f, "s1");
    QCOMPARE(*row->updatedAt, localTime(2025, 3, 1, 14, 5, 9));
    QCOMPARE(differsFromLocal(*row->updatedAt, localTime(2025, 3, 1, 14, 5, 9).toSecsSinceEpoch()), QString());
    // 11:05:09 UTC is 14:05:09 in Dar es Salaam.
    QCOMPARE(row->createdAt->time(), QTime(14, 5, 9));
    QCOMPARE(differsFromLocal(*row->createdAt, row->createdAt->toSecsSinceEpoch()), QString());
  }

  // Stored seconds read back and written again in zones without and with daylight saving, around
  // a zone's clock changes (`forward`: the hour skipped; `back`: the hour read twice), the epoch,
  // a day before it, and far ahead where the zone file's rule takes over from its list. Each row
  // is read twice, the zone is switched between two reads of the same rows, and the two readings
  // of the time set back are written apart: every time handed out must be the very one Qt makes.
  void storedTimesReadAndWriteAsTheirZoneSays_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("forward");
    QTest::addColumn<qint64>("back");
    // London's 2025 changes: 01:00 UTC on 30 March forward, on 26 October back.
    QTest::newRow("no daylight saving") << QByteArray("Africa/Dar_es_Salaam") << 1743296400LL << 1761440400LL;
    QTest::newRow("daylight saving") << QByteArray("Europe/London") << 1743296400LL << 1761440400LL;
    QTest::newRow("rule beyond the list") << QByteArray("Europe/London") << 4109878800LL << 4128627600LL;
    // Half an hour back on 6 April and forward on 5 October 2025 (local), south of the equator.
    QTest::newRow("half-hour change") << QByteArray("Australia/Lord_Howe") << 1759591800LL << 1743865200LL;
  }
  void storedTimesReadAndWriteAsTheirZoneSays() {
    QFETCH(QByteArray, zone);
    QFETCH(qint64, forward);
    QFETCH(qint64, back);
    const QByteArray testZone = qgetenv("TZ");
    auto restore = qScopeGuard([&] {
      qputenv("TZ", testZone);
      tzset();
    });
    constexpr qint64 day = 86400;
    const QList<qint64> stamps{// quiet days before and after each change, and the edges of the two days around it
                               forward - 10 * day, forward - 10 * day + 3661, forward - 2 * day - 1, forward - 2 * day,
                               back + 2 * day - 1, back + 2 * day, back + 10 * day, back + 10 * day + 59,
                               // the changes themselves
                               forward - day, forward - 1, forward, forward + 1, back - 3600, back - 1801, back - 1,
                               back, back + 1, back + 1799, back + 3599, back + day,
                               // the epoch, a day before it, and other years
                               1700000000, 1700003723, 0, -day, 4102444800, 4102444800 + 7 * day};
    DbFixture f;
    for (qint64 s : stamps)
      f.exec("INSERT INTO local_services (id, tenant_id, name, created_at, updated_at) VALUES ('s" +
             std::to_string(s) + "', 't1', 'x', " + std::to_string(s) + ", " + std::to_string(s) + ")");
    auto readAll = [&f] {
      return DbFixture::await(f.db->run([](DbJobContext& c) {
        return query::select<LocalService>(c, "ORDER BY \"created_at\"");
      }));
    };
    auto checkIn = [&](const QByteArray& tz) {
      qputenv("TZ", tz);
      tzset();
      for (int pass = 0; pass < 2; ++pass) {
        const auto rows = readAll();
        QCOMPARE(rows.size(), size_t(stamps.size()));
        for (const LocalService& row : rows) {
          const qint64 s = row.id.mid(1).toLongLong();
          for (const QDateTime& read : {*row.createdAt, *row.updatedAt}) QCOMPARE(differsFromLocal(read, s), QString());
        }
      }
    };
    checkIn(zone);
    checkIn(zone == "Africa/Dar_es_Salaam" ? QByteArray("Europe/London") : QByteArray("Africa/Dar_es_Salaam"));
    checkIn(zone);

    // Written back: the readings of the time set back, on either side of the change, in turn.
    qputenv("TZ", zone);
    tzset();
    const QDateTime first = QDateTime::fromSecsSinceEpoch(back - 1800, Qt::LocalTime);
    const QDateTime second = QDateTime::fromSecsSinceEpoch(back + 1800, Qt::LocalTime);
    for (const QDateTime& t : {first, second, first, second}) {
      auto record = minimalService(QStringLiteral("w"));
      record.updatedAt = t;
      DbFixture::await(UncheckedWrites::upsertServices(f.db->servicesDao(), {record}));
      QCOMPARE(f.scalar("SELECT updated_at FROM local_services WHERE id = 'w'"), t.toSecsSinceEpoch());
    }
  }

  // Every stored time of a year, read in order as a list reads them (a step of 26 minutes and 7
  // seconds, so the times fall on every minute and second of the hour): each is the time Qt makes.
  void storedTimesThroughAYearAreQtsOwn_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("no daylight saving") << QByteArray("Africa/Dar_es_Salaam");
    QTest::newRow("daylight saving") << QByteArray("Europe/London");
    QTest::newRow("half-hour change") << QByteArray("Australia/Lord_Howe");
    QTest::newRow("zone file not found") << QByteArray("Nowhere/Atlantis");
  }
  void storedTimesThroughAYearAreQtsOwn() {
    QFETCH(QByteArray, zone);
    const QByteArray testZone = qgetenv("TZ");
    auto restore = qScopeGuard([&] {
      qputenv("TZ", testZone);
      tzset();
    });
    qputenv("TZ", zone);
    tzset();
    const qint64 start = 1735689600;  // 2025-01-01 00:00 UTC
    for (qint64 s = start; s < start + 366 * 86400; s += 26 * 60 + 7) {
      const QString differs = differsFromLocal(table_detail::fromUnixSeconds(s), s);
      if (!differs.isEmpty()) QFAIL(qPrintable(differs));
    }
  }

  // An empty text is a value, even in a column that must have one; a NULL in an optional column is
  // no value (a NULL where a value is needed fails: readOfNullInRequiredColumnFails).
  void emptyTextIsAValue() {
    DbFixture f;
    f.exec("INSERT INTO local_services (id, tenant_id, name, created_at) VALUES ('a', '', '', NULL)");
    const auto row = readService(f, "a");
    QVERIFY(row);
    QVERIFY(row->tenantId.isEmpty() && row->name.isEmpty());
    QVERIFY(!row->createdAt);
  }

  void upsertKeepsAbsentColumnsAndClearsGivenNull() {
    DbFixture f;
    auto record = minimalService();
    record.createdAt = localTime(2025, 1, 1, 8, 0, 0);
    record.price = 1000.0;
    DbFixture::await(f.db->servicesDao().insertService(record));

    auto copy = minimalService();
    copy.name = QStringLiteral("Shave");
    DbFixture::await(UncheckedWrites::upsertServices(f.db->servicesDao(), {copy}));
    auto row = readService(f, "s1");
    QCOMPARE(row->name, QStringLiteral("Shave"));
    QCOMPARE(row->price, 1000.0);
    QCOMPARE(*row->createdAt, localTime(2025, 1, 1, 8, 0, 0));

    copy.createdAt = std::nullopt;
    DbFixture::await(UncheckedWrites::upsertServices(f.db->servicesDao(), {copy}));
    QVERIFY(!readService(f, "s1")->createdAt);
  }

  void emptyUpdateChangesNothingAndTellsNoWatcher() {
    DbFixture f;
    DbFixture::await(f.db->servicesDao().insertService(minimalService()));
    auto watch = f.db->servicesDao().watchServicesWith<std::vector<LocalService>>(  // the active services, by name
        [](DbJobContext& c) { return ServicesDao::activePageIn(c, {}, std::nullopt, 1000); });
    QVERIFY(waitUntil([&] { return watch->emissions() == 1; }));
    const int changed = DbFixture::await(f.db->run([](DbJobContext& c) {
      return query::updateByKey(c, LocalServicesCompanion{}, QStringLiteral("s1"));
    }));
    QCOMPARE(changed, 0);
    // An update matching no row tells nobody either; a real change does.
    DbFixture::await(f.db->servicesDao().updateServiceLocal("nope", {.price = 1.0}));
    DbFixture::await(f.db->servicesDao().updateServiceLocal("s1", {.price = 2.0}));
    QVERIFY(waitUntil([&] { return watch->emissions() == 2; }));
    QTest::qWait(50);
    QCOMPARE(watch->emissions(), 2);
    QCOMPARE(watch->value().front().price, 2.0);
  }

  void booleanReadsAnyNonZeroAsTrue() {
    DbFixture f;
    DbFixture::await(f.db->servicesDao().insertService(minimalService()));
    // The CHECK keeps 2 out of the column; a stored 2 could only come from another writer.
    QVERIFY_THROWS_EXCEPTION(std::exception, f.exec("UPDATE local_services SET is_active = 2"));
    f.exec("PRAGMA ignore_check_constraints = ON");
    f.exec("UPDATE local_services SET is_active = 2");
    QCOMPARE(readService(f, "s1")->isActive, true);
  }

  void readOfNullInRequiredColumnFails() {
    DbFixture f;
    f.exec("SELECT 1");
    f.exec("DROP TABLE local_services");
    f.exec("CREATE TABLE local_services (id TEXT, tenant_id TEXT, name TEXT, price REAL, is_active INTEGER, "
           "created_at INTEGER, updated_at INTEGER, sync_status INTEGER)");
    f.exec("INSERT INTO local_services (id, tenant_id) VALUES ('s1', 't1')");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, readService(f, "s1"));
  }
};

ZORVEK_TEST(TableRecordsTest);

#include "test_table_records.moc"
