/*
 * Pins down money rounding, shilling formatting, relative and absolute time texts, and the sale
 * sound's quiet behaviour. roundMoney is checked for exact doubles: halves round away from zero,
 * and NaN, the infinities and -0 all become plain 0. formatTzs rounds to whole shillings and
 * groups the digits with commas, even past the int64 range. relativeTime runs against a manual
 * clock from the test environment, and formatAbsoluteTime expects a UTC input to be shown in local
 * time.
 */
#include <QCoro/QCoroTask>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include "support/test_env.h"
#include "support/test_registry.h"
#include "utils/app_sounds.h"
#include "utils/formatters.h"

class FormattersTest : public QObject {
  Q_OBJECT
 private slots:
  void roundMoney_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rounded");
    const double inf = std::numeric_limits<double>::infinity();
    // Halves go away from zero for both signs, not to even.
    QTest::newRow("half a cent up") << 0.005 << 0.01;
    QTest::newRow("half a cent down, away from zero") << -0.005 << -0.01;
    QTest::newRow("just under half a cent") << 0.0049 << 0.0;
    // 1.005 and 2.675 sit just below the half in binary; rounding x * 100 would give 1.00 and
    // 2.67. The decimal the server wrote is what rounds.
    QTest::newRow("1.005, binary just below") << 1.005 << 1.01;
    QTest::newRow("2.675, binary just below") << 2.675 << 2.68;
    QTest::newRow("-2.675") << -2.675 << -2.68;
    QTest::newRow("1.115 not to even") << 1.115 << 1.12;
    QTest::newRow("1234.5678") << 1234.5678 << 1234.57;
    QTest::newRow("0.1 + 0.2 is exactly 0.3") << 0.1 + 0.2 << 0.3;
    QTest::newRow("carry into a new digit") << 99.995 << 100.0;
    QTest::newRow("-99.995") << -99.995 << -100.0;
    QTest::newRow("two decimals stay") << 19.99 << 19.99;
    QTest::newRow("whole shillings stay") << 1500.0 << 1500.0;
    // At 1e12 a double still holds the cents exactly, so 0.125 is a true half and rounds up to
    // .13.
    QTest::newRow("1e12 + 0.125") << 1e12 + 0.125 << 1000000000000.13;
    QTest::newRow("-1e12 - 0.125") << -1e12 - 0.125 << -1000000000000.13;
    // Values too large to carry cents come back unchanged, up to the largest double.
    QTest::newRow("1e20 stays") << 1e20 << 1e20;
    QTest::newRow("largest double stays") << std::numeric_limits<double>::max() << std::numeric_limits<double>::max();
    // Results that round to zero come back as +0, never -0.
    QTest::newRow("tiny negative is plain zero") << -0.004 << 0.0;
    QTest::newRow("minus zero is plain zero") << -0.0 << 0.0;
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << 0.0;
    // Non-finite input gives 0.
    QTest::newRow("NaN becomes 0") << std::nan("") << 0.0;
    QTest::newRow("infinity becomes 0") << inf << 0.0;
    QTest::newRow("minus infinity becomes 0") << -inf << 0.0;
  }
  void roundMoney() {
    QFETCH(double, amount);
    QFETCH(double, rounded);
    const double actual = ::roundMoney(amount);
    // Exact, not fuzzy: the result must be the double nearest the rounded decimal, and never -0.
    QVERIFY2(actual == rounded && std::signbit(actual) == std::signbit(rounded),
             QByteArray::number(actual, 'g', 17).constData());
  }

  void formatTzs_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "TZS 0";
    QTest::newRow("999.4") << 999.4 << "TZS 999";
    // Rounding to whole shillings happens before grouping, so 999.5 becomes 1000 and gains a
    // comma.
    QTest::newRow("999.5 carries into a group") << 999.5 << "TZS 1,000";
    QTest::newRow("1234567.49") << 1234567.49 << "TZS 1,234,567";
    QTest::newRow("-1500") << -1500.0 << "TZS -1,500";
    // A negative amount that rounds to zero prints without a sign.
    QTest::newRow("-0.4 is not negative") << -0.4 << "TZS 0";
    QTest::newRow("-0.5 away from zero") << -0.5 << "TZS -1";
    QTest::newRow("1234.5 not to even") << 1234.5 << "TZS 1,235";
    QTest::newRow("-1234.5") << -1234.5 << "TZS -1,235";
    QTest::newRow("2.5 not to even") << 2.5 << "TZS 3";
    QTest::newRow("100 no comma") << 100.0 << "TZS 100";
    QTest::newRow("1000 one comma") << 1000.0 << "TZS 1,000";
    // This is the largest double below 0.5; adding 0.5 to it gives exactly 1.0 in double
    // arithmetic, so rounding by add-and-floor would print 1 here.
    QTest::newRow("just below a half") << 0.49999999999999994 << "TZS 0";
    QTest::newRow("NaN") << std::nan("") << "TZS 0";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "TZS 0";
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "TZS 0";
    // 2^63 is past qint64, so the digits must come from the double itself, and they are printed as
    // its exact value.
    QTest::newRow("2^63, past int64") << 9223372036854775808.0 << "TZS 9,223,372,036,854,775,808";
    QTest::newRow("-1e20") << -1e20 << "TZS -100,000,000,000,000,000,000";
  }
  void formatTzs() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(::formatTzs(amount), text);
  }

  // The largest double has 309 integer digits, which form 103 groups and so 102 commas; the test
  // checks the leading digits and the comma count instead of the whole text.
  void formatTzsOfTheLargestDouble() {
    const QString text = ::formatTzs(-std::numeric_limits<double>::max());
    QVERIFY(text.startsWith("TZS -179,769,313,486,231,570,"));
    QCOMPARE(text.count(','), 102);  // 309 digits
  }

  void relativeTime_data() {
    QTest::addColumn<qint64>("agoMs");  // negative: in the future
    QTest::addColumn<QString>("text");
    const qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
    QTest::newRow("now") << qint64(0) << "just now";
    // Each unit floors: 59.9 s is still under a minute, and 59 min 59 s shows 59m.
    QTest::newRow("59.9 s") << 59 * s + 900 << "just now";
    QTest::newRow("60 s") << 60 * s << "1m ago";
    QTest::newRow("59 min 59 s") << h - s << "59m ago";
    QTest::newRow("1 h") << h << "1h ago";
    QTest::newRow("23 h 59 min") << d - m << "23h ago";
    QTest::newRow("1 d") << d << "1d ago";
    QTest::newRow("6 d 23 h") << 6 * d + 23 * h << "6d ago";
    QTest::newRow("7 d") << 7 * d << "1w ago";
    // Weeks run from 7 to 29 days (29 / 7 floors to 4); months start at 30 days, so 364 days shows
    // 12mo; years start at 365 days, so 800 days shows 2y.
    QTest::newRow("29 d") << 29 * d << "4w ago";
    QTest::newRow("30 d") << 30 * d << "1mo ago";
    QTest::newRow("364 d") << 364 * d << "12mo ago";
    QTest::newRow("365 d") << 365 * d << "1y ago";
    QTest::newRow("800 d") << 800 * d << "2y ago";
    // Times in the future use their distance from now and still say ago.
    QTest::newRow("5 min ahead") << -5 * m << "5m ago";
    QTest::newRow("59 s ahead") << -59 * s << "just now";
  }
  void relativeTime() {
    QFETCH(qint64, agoMs);
    QFETCH(QString, text);
    // The manual clock fixes now for this scope, so the input is that exact instant moved back by
    // agoMs.
    ScopedManualClock clock(QDateTime(QDate(2025, 3, 5), QTime(15, 7, 30)));
    QCOMPARE(::relativeTime(clock->now().addMSecs(-agoMs)), text);
  }

  void formatAbsoluteTime_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    // The expected form uses a twelve-hour clock with lowercase am/pm, no leading zero on the
    // hour, and 12 for both midnight and noon.
    QTest::newRow("afternoon") << QDateTime(QDate(2025, 3, 5), QTime(15, 7)) << "Mar 5, 2025 3:07pm";
    QTest::newRow("midnight") << QDateTime(QDate(2025, 3, 5), QTime(0, 0)) << "Mar 5, 2025 12:00am";
    QTest::newRow("after midnight") << QDateTime(QDate(2025, 3, 5), QTime(0, 30)) << "Mar 5, 2025 12:30am";
    QTest::newRow("before noon") << QDateTime(QDate(2025, 12, 25), QTime(11, 59)) << "Dec 25, 2025 11:59am";
    QTest::newRow("noon") << QDateTime(QDate(2025, 12, 25), QTime(12, 0)) << "Dec 25, 2025 12:00pm";
    // 22:05 UTC on New Year's Eve is 01:05 on 1 January in Dar es Salaam (UTC+3).
    QTest::newRow("UTC into local") << QDateTime(QDate(2025, 12, 31), QTime(22, 5), QTimeZone::utc())
                                    << "Jan 1, 2026 1:05am";
    // An invalid time gives an empty text.
    QTest::newRow("invalid") << QDateTime() << "";
  }
  void formatAbsoluteTime() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(::formatAbsoluteTime(time), text);
  }

  // Two plays in a row must complete without throwing; after them loading counts as finished while
  // the sale sound reports not ready, so playback stays silent here.
  void saleSoundStaysSilentAndNeverFails() {
    QCoro::waitFor(AppSounds::playSaleSuccess());
    QCoro::waitFor(AppSounds::playSaleSuccess());
    QVERIFY(AppSounds::ensureLoaded().isFinished());
    QVERIFY(!AppSounds::isSaleSuccessReady());
  }
};
ZORVEK_TEST(FormattersTest);

#include "test_formatters.moc"
