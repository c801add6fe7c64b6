/*
 * Tests readDecimal and readWholeNumber on the same texts. Each row gives the expected double and
 * qint64, and a null QVariant means that reader refuses the text. Both readers accept surrounding
 * whitespace and one leading sign. Only readDecimal takes fractions and exponents, and neither
 * takes commas, hex, nan, infinity or non-ASCII digits.
 */
#include <QTest>

#include <limits>

#include "support/test_registry.h"
#include "utils/number_reader.h"

class NumberReaderTest : public QObject {
  Q_OBJECT
 private slots:
  // A null QVariant in a column: the text is refused by that reader.
  void reads_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("decimal");
    QTest::addColumn<QVariant>("whole");
    const QVariant refused;
    // Blanks, tabs and newlines around the number are trimmed, while a blank inside is refused.
    QTest::newRow("blanks around") << " 2 " << QVariant(2.0) << QVariant(qint64(2));
    QTest::newRow("tab and newline around") << "\t7\n" << QVariant(7.0) << QVariant(qint64(7));
    QTest::newRow("fraction") << "0.5" << QVariant(0.5) << refused;
    QTest::newRow("plus sign") << "+7" << QVariant(7.0) << QVariant(qint64(7));
    QTest::newRow("minus sign") << "-3" << QVariant(-3.0) << QVariant(qint64(-3));
    // Exponent and point forms are read as decimals only, so the whole-number reader refuses them
    // even when the value is whole.
    QTest::newRow("exponent") << "1e3" << QVariant(1000.0) << refused;
    QTest::newRow("signed exponent") << "2.5E-2" << QVariant(0.025) << refused;
    QTest::newRow("bare fraction") << ".5" << QVariant(0.5) << refused;
    QTest::newRow("trailing point") << "5." << QVariant(5.0) << refused;
    QTest::newRow("empty") << "" << refused << refused;
    QTest::newRow("only blanks") << "   " << refused << refused;
    QTest::newRow("lone point") << "." << refused << refused;
    QTest::newRow("lone sign") << "-" << refused << refused;
    QTest::newRow("two signs") << "+-5" << refused << refused;
    QTest::newRow("comma") << "1,5" << refused << refused;
    QTest::newRow("blank inside") << "1 000" << refused << refused;
    QTest::newRow("exponent without digits") << "1e" << refused << refused;
    QTest::newRow("exponent alone") << "e5" << refused << refused;
    QTest::newRow("letters after") << "12abc" << refused << refused;
    QTest::newRow("hexadecimal") << "0x10" << refused << refused;
    QTest::newRow("nan") << "nan" << refused << refused;
    QTest::newRow("inf") << "inf" << refused << refused;
    QTest::newRow("Infinity") << "-Infinity" << refused << refused;
    // A decimal that overflows a double is refused, while one that underflows reads as 0.
    QTest::newRow("overflows a double") << "1e400" << refused << refused;
    QTest::newRow("underflows to zero") << "1e-400" << QVariant(0.0) << refused;
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0662") << refused << refused;
    // The whole-number reader covers the full qint64 range and refuses one past it, while the
    // decimal reader still returns the nearest double.
    QTest::newRow("largest whole number")
        << "9223372036854775807" << QVariant(9223372036854775807.0) << QVariant(std::numeric_limits<qint64>::max());
    QTest::newRow("smallest whole number")
        << "-9223372036854775808" << QVariant(-9223372036854775808.0) << QVariant(std::numeric_limits<qint64>::min());
    QTest::newRow("one past the whole range") << "9223372036854775808" << QVariant(9223372036854775808.0) << refused;
    QTest::newRow("20 digits") << "12345678901234567890" << QVariant(12345678901234567890.0) << refused;
  }
  void reads() {
    QFETCH(QString, text);
    QFETCH(QVariant, decimal);
    QFETCH(QVariant, whole);
    const std::optional<double> d = readDecimal(text);
    // A null QVariant expects no value; otherwise the value itself is compared.
    QCOMPARE(d.has_value(), !decimal.isNull());
    if (d) QCOMPARE(*d, decimal.toDouble());
    const std::optional<qint64> w = readWholeNumber(text);
    QCOMPARE(w.has_value(), !whole.isNull());
    if (w) QCOMPARE(*w, whole.toLongLong());
  }
};
ZORVEK_TEST(NumberReaderTest);

#include "test_number_reader.moc"
