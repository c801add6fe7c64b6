/*
 * Tests TanzaniaPhone::tryNormalize and validate on optional input texts. In these rows every
 * accepted form normalizes to +255 followed by nine digits led by 6 or 7, and any other input
 * gives nothing. validate returns either an error text or nothing.
 */
#include <QTest>

#include <optional>

#include "support/test_registry.h"
#include "utils/tanzania_phone.h"

using OptionalText = std::optional<QString>;
// Registers the optional text as a metatype so QTest columns can hold it.
Q_DECLARE_METATYPE(OptionalText)

class TanzaniaPhoneTest : public QObject {
  Q_OBJECT
 private slots:
  void tryNormalize_data() {
    QTest::addColumn<OptionalText>("typed");
    QTest::addColumn<OptionalText>("normalized");
    const OptionalText none;
    const OptionalText mobile7 = QString("+255712345678");
    // Accepted prefixes before the nine digits are a leading 0, nothing, 255 or +255.
    QTest::newRow("0 and nine digits") << OptionalText("0712345678") << mobile7;
    QTest::newRow("nine digits") << OptionalText("712345678") << mobile7;
    QTest::newRow("6 in groups with spaces") << OptionalText("612 345 678") << OptionalText("+255612345678");
    QTest::newRow("255 and nine digits") << OptionalText("255712345678") << mobile7;
    QTest::newRow("+255 with dashes") << OptionalText("+255 712-345-678") << mobile7;
    QTest::newRow("brackets, dots, padding") << OptionalText("  (0712).345.678 ") << mobile7;
    // Letters and punctuation are dropped before the digits are read, and so is a plus that is not
    // at the start.
    QTest::newRow("letters ignored") << OptionalText("tel 0712345678") << mobile7;
    // A leading plus must be followed by 255, and after 255 the nine digits must follow directly,
    // with no 0 between.
    QTest::newRow("+255 then 0") << OptionalText("+2550712345678") << none;
    QTest::newRow("plus without country code") << OptionalText("+0712345678") << none;
    QTest::newRow("two zeros and 255") << OptionalText("00255712345678") << none;
    QTest::newRow("first digit 8") << OptionalText("0812345678") << none;
    QTest::newRow("ten digits after 0") << OptionalText("07123456789") << none;
    QTest::newRow("eight digits") << OptionalText("71234567") << none;
    QTest::newRow("plus in the middle") << OptionalText("0712+345678") << mobile7;
    // A non-ASCII digit is dropped rather than read as a digit, which leaves nine ASCII digits.
    QTest::newRow("non-ASCII digits dropped") << OptionalText(QString::fromUtf8("٠712345678")) << mobile7;
    QTest::newRow("only spaces") << OptionalText("   ") << none;
    QTest::newRow("empty") << OptionalText("") << none;
    QTest::newRow("null") << none << none;
  }
  void tryNormalize() {
    QFETCH(OptionalText, typed);
    QFETCH(OptionalText, normalized);
    QCOMPARE(TanzaniaPhone::tryNormalize(typed), normalized);
  }

  void validate_data() {
    QTest::addColumn<OptionalText>("typed");
    QTest::addColumn<OptionalText>("error");
    // Blank and null input share the required message, a malformed number gets the validity
    // message, and valid input, even padded, gives no error.
    QTest::newRow("spaces") << OptionalText("   ") << OptionalText("Phone number is required");
    QTest::newRow("null") << OptionalText() << OptionalText("Phone number is required");
    QTest::newRow("first digit 8") << OptionalText("0812345678")
                                   << OptionalText("Enter a valid Tanzanian mobile number");
    QTest::newRow("valid with spaces around") << OptionalText("  0712345678  ") << OptionalText();
  }
  void validate() {
    QFETCH(OptionalText, typed);
    QFETCH(OptionalText, error);
    QCOMPARE(TanzaniaPhone::validate(typed), error);
  }
};
ZORVEK_TEST(TanzaniaPhoneTest);

#include "test_tanzania_phone.moc"
