/*
 * Tests the JSON reading helpers: reading numbers from JSON numbers or numeric strings, parsing
 * dates, and the ISO texts written for times and dates. The j helper wraps its text in a JSON
 * array before parsing so that bare scalars parse too. numbers checks parseDouble,
 * parseDoubleOrNull and parseInt together on each row. dates and dateToApi cover how zones are
 * handled, and isoTimeTexts covers the written forms with and without milliseconds.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include "support/test_registry.h"
#include "utils/json_helpers.h"

namespace {
// A JSON value as the server's decoder produces it (keeps 37 and 37.0 apart).
QJsonValue j(const char* text) { return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0); }
}  // namespace

class JsonHelpersTest : public QObject {
  Q_OBJECT
 private slots:
  void numbers_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("asInt");
    // An unreadable value gives 0 from parseDouble and parseInt and nothing from
    // parseDoubleOrNull.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0.0 << false << qint64(0);
    QTest::newRow("null") << j("null") << 0.0 << false << qint64(0);
    QTest::newRow("integer") << j("37") << 37.0 << true << qint64(37);
    QTest::newRow("37.0") << j("37.0") << 37.0 << true << qint64(37);
    // parseInt truncates toward zero, on numbers and numeric strings alike.
    QTest::newRow("7.9 truncates") << j("7.9") << 7.9 << true << qint64(7);
    QTest::newRow("-7.9 truncates") << j("-7.9") << -7.9 << true << qint64(-7);
    QTest::newRow("text 12.50") << j("\"12.50\"") << 12.5 << true << qint64(12);
    QTest::newRow("text 12") << j("\"12\"") << 12.0 << true << qint64(12);
    QTest::newRow("text 12.9") << j("\"12.9\"") << 12.9 << true << qint64(12);
    // Strings are trimmed and may use an exponent, but a grouping comma, nan or Infinity is
    // refused.
    QTest::newRow("text with blanks") << j("\" -3 \"") << -3.0 << true << qint64(-3);
    QTest::newRow("text exponent") << j("\"1e3\"") << 1000.0 << true << qint64(1000);
    QTest::newRow("text 1,000") << j("\"1,000\"") << 0.0 << false << qint64(0);
    QTest::newRow("text abc") << j("\"abc\"") << 0.0 << false << qint64(0);
    QTest::newRow("empty text") << j("\"\"") << 0.0 << false << qint64(0);
    QTest::newRow("text nan") << j("\"nan\"") << 0.0 << false << qint64(0);
    QTest::newRow("text Infinity") << j("\"Infinity\"") << 0.0 << false << qint64(0);
    // Booleans and lists are never read as numbers.
    QTest::newRow("boolean") << j("true") << 0.0 << false << qint64(0);
    QTest::newRow("list") << j("[1]") << 0.0 << false << qint64(0);
  }
  void numbers() {
    QFETCH(QJsonValue, value);
    QFETCH(double, asDouble);
    QFETCH(bool, readable);
    QFETCH(qint64, asInt);
    QCOMPARE(parseDouble(value), asDouble);
    QCOMPARE(parseDoubleOrNull(value).has_value(), readable);
    // The optional is dereferenced only when a value is expected.
    if (readable) QCOMPARE(*parseDoubleOrNull(value), asDouble);
    QCOMPARE(parseInt(value), asInt);
  }

  // Records write a UTC time with "Z" and a local one without a zone; a time with a fixed offset
  // (stored times are read so) is written as the local clock's at its instant, whatever its offset.
  void isoTimeTexts_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    const qint64 s = 1750000000;  // 2025-06-15 15:06:40 UTC, 18:06:40 in Dar es Salaam
    QTest::newRow("utc") << QDateTime::fromSecsSinceEpoch(s, Qt::UTC) << "2025-06-15T15:06:40.000Z";
    QTest::newRow("local") << QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime) << "2025-06-15T18:06:40.000";
    // A +3 hour offset and a -5 hour offset both print the local clock at that instant, 18:06:40,
    // without a zone.
    QTest::newRow("local offset") << QDateTime::fromSecsSinceEpoch(s, Qt::OffsetFromUTC, 3 * 3600)
                                  << "2025-06-15T18:06:40.000";
    QTest::newRow("other offset") << QDateTime::fromSecsSinceEpoch(s, Qt::OffsetFromUTC, -5 * 3600)
                                  << "2025-06-15T18:06:40.000";
  }
  void isoTimeTexts() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(isoTimeText(time), text);
    // With Qt::ISODate the milliseconds are dropped, leaving the first 19 characters plus Z for a
    // UTC time.
    QCOMPARE(isoTimeText(time, Qt::ISODate), text.left(19) + (text.endsWith(u'Z') ? QStringLiteral("Z") : QString()));
  }

  void dates() {
    // A time written with Z stays in UTC.
    const auto utc = parseDate(j("\"2024-03-05T10:00:00Z\""));
    QVERIFY(utc);
    QCOMPARE(utc->timeSpec(), Qt::UTC);
    QCOMPARE(*utc, QDateTime(QDate(2024, 3, 5), QTime(10, 0), QTimeZone::utc()));

    // An offset time is moved to UTC: 13:00 at +03:00 becomes 10:00 UTC.
    const auto offset = parseDate(j("\"2024-03-05T13:00:00+03:00\""));
    QVERIFY(offset);
    QCOMPARE(offset->timeSpec(), Qt::UTC);
    QCOMPARE(offset->time(), QTime(10, 0));

    // A date alone is read as local midnight.
    const auto local = parseDate(j("\"2024-03-05\""));
    QVERIFY(local);
    QCOMPARE(local->timeSpec(), Qt::LocalTime);
    QCOMPARE(*local, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));

    // Fractions finer than milliseconds are kept only to the millisecond, so .123456 gives 123 ms.
    const auto micro = parseDate(j("\"2024-03-05T10:00:00.123456\""));
    QVERIFY(micro);
    QCOMPARE(micro->time(), QTime(10, 0, 0, 123));

    // Empty, non-date, out-of-range, numeric and absent values give nothing.
    QVERIFY(!parseDate(j("\"\"")));
    QVERIFY(!parseDate(j("\"yesterday\"")));
    QVERIFY(!parseDate(j("\"2024-13-45\"")));
    QVERIFY(!parseDate(j("12")));
    QVERIFY(!parseDate(QJsonValue(QJsonValue::Undefined)));
    const QDateTime given(QDate(2024, 1, 2), QTime(3, 4));
    // The overload taking an optional QDateTime returns the given time unchanged.
    QCOMPARE(*parseDate(std::optional<QDateTime>(given)), given);
  }

  void dateToApiKeepsTheOwnCalendarDay() {
    // dateToApi writes the calendar date of the value as it is given, with no shift between zones.
    QCOMPARE(dateToApi(QDateTime(QDate(2024, 3, 5), QTime(23, 30))), std::optional<QString>("2024-03-05"));
    // 23:30 local (UTC+3) is 20:30 UTC on the same day; a UTC value late in the day stays too.
    QCOMPARE(dateToApi(QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc())), std::optional<QString>("2024-03-05"));
    // Years below 1000 are padded to four digits.
    QCOMPARE(dateToApi(QDateTime(QDate(987, 7, 9), QTime(12, 0))), std::optional<QString>("0987-07-09"));
    // No date gives no text.
    QVERIFY(!dateToApi(std::nullopt));
  }
};

ZORVEK_TEST(JsonHelpersTest);
#include "test_json_helpers.moc"
