// The product import's CSV reader and writer, and how records become grid rows and rows are
// checked: pure functions, no window.
#include <QFile>
#include <QTest>

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_sw.h"
#include "screens/inventory/bulk_rows.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "utils/csv.h"

namespace {

using Records = QList<QStringList>;

// `count` product records (numbered names) after a header, each followed by a blank line.
QByteArray productFile(int count) {
  QByteArray bytes = "Category,Name,Unit,Cost,Selling\n";
  for (int i = 1; i <= count; ++i) bytes += "Food,Item " + QByteArray::number(i) + ",kg,100,150\n\n";
  return bytes;
}

bulk::CsvRows rowsOf(const QByteArray& bytes) {
  CsvReader reader(bytes);
  return bulk::rowsFromCsv(reader);
}

QString writeTemp(const TempDir& dir, const QByteArray& bytes) {
  const QString path = dir.file(QStringLiteral("products.csv"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

}  // namespace

Q_DECLARE_METATYPE(Records)

class BulkCsvTest : public QObject {
  Q_OBJECT
 private slots:
  // An empty `records` with a line above 0: the reader must refuse with that line.
  void reads_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("records");
    QTest::addColumn<int>("unclosedLine");
    auto row = [](const char* name, const QByteArray& bytes, const Records& records, int line = 0) {
      QTest::newRow(name) << bytes << records << line;
    };
    row("byte-order mark dropped", "\xEF\xBB\xBF" "Category,Name\nFood,Rice", {{"Category", "Name"}, {"Food", "Rice"}});
    row("UTF-8 decoded", "Mchele \xE2\x80\x93 5kg,Sukari", {{QString::fromUtf8("Mchele – 5kg"), "Sukari"}});
    row("Latin-1 byte kept as its character", "Caf\xE9,ok", {{QString::fromLatin1("Caf\xE9"), "ok"}});
    row("cut UTF-8 sequence at the end", "x,\xE2\x80", {{"x", QString::fromLatin1("\xE2\x80")}});
    row("quoted comma", "\"Rice, 5kg\",kg", {{"Rice, 5kg", "kg"}});
    row("doubled quote", "\"Say \"\"hi\"\"\",x", {{"Say \"hi\"", "x"}});
    row("line break inside quotes", "\"a\r\nb\",c\nd", {{"a\r\nb", "c"}, {"d"}});
    row("text after the closing quote stays", "\"ab\"c,d", {{"abc", "d"}});
    row("quote inside an unquoted field", "5\" pipe,x", {{"5\" pipe", "x"}});
    row("CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}});
    row("LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}});
    row("lone CR", "a,b\rc,d", {{"a", "b"}, {"c", "d"}});
    row("numbers stay text", "0012,+5,1.50,2e3", {{"0012", "+5", "1.50", "2e3"}});
    row("blank line is one empty field", "a\n\nb", {{"a"}, {""}, {"b"}});
    row("empty trailing fields", "a,,\n", {{"a", "", ""}});
    row("empty file", "", {});
    row("unclosed quote on line 1", "\"abc", {}, 1);
    row("unclosed quote after quoted line breaks", "\"a\nb\",c\r\nd,\"e\rf", {}, 3);
  }
  void reads() {
    QFETCH(QByteArray, bytes);
    QFETCH(Records, records);
    QFETCH(int, unclosedLine);
    if (unclosedLine == 0) {
      QCOMPARE(readCsv(bytes), records);
      return;
    }
    try {
      readCsv(bytes);
      QFAIL("an unclosed quote was read");
    } catch (const CsvUnclosedQuote& e) {
      QCOMPARE(e.line(), unclosedLine);
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("quote opened on line %1 is not closed").arg(unclosedLine));
    }
  }

  // The reader decodes a long file slice by slice: records, quoted line breaks, letters of
  // several bytes and CR LF pairs that cross the slices' edges read as from the whole text.
  void slicesReadAsTheWholeText() {
    QByteArray bytes = "\xEF\xBB\xBF" "Category,Name\r\n";
    const QByteArray fields[] = {"Mchele \xE2\x80\x93 5kg", "\"a,\r\nb \"\"c\"\"\"", "", "Caf\xE9", "\"x\ry\"z", "12"};
    const QByteArray ends[] = {"\n", "\r\n", "\r"};
    quint32 seed = 7;
    auto next = [&seed](quint32 n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    while (bytes.size() < 300 * 1024) {
      const quint32 count = 1 + next(4);
      for (quint32 f = 0; f < count; ++f) bytes += (f ? "," : "") + fields[next(std::size(fields))];
      bytes += ends[next(std::size(ends))];
    }
    bytes += "\"last, not closed by a line end\"";
    const Records whole = readCsvText(decodeCsvText(bytes));
    QVERIFY(whole.size() > 10000);
    QCOMPARE(readCsv(bytes), whole);
  }

  // Reading stops at the first product record past the limit: an unclosed quote after it is
  // never reached, while one right after the 100th record still is (more records might follow).
  void readingStopsPastTheLimit_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("unclosedLine");  // 0: read without an error
    QTest::newRow("101 records, then garbage") << 101 << 0;
    QTest::newRow("100 records, then garbage") << 100 << 202;
  }
  void readingStopsPastTheLimit() {
    QFETCH(int, records);
    QFETCH(int, unclosedLine);
    // Line 1 the header, record k on line 2k with a blank line after it; then an open quote and
    // lines up to the size limit.
    QByteArray bytes = productFile(records) + "\"never closed\n";
    while (bytes.size() < bulk::maxFileBytes - 4) bytes += "x,y\n";
    CsvReader reader(bytes);
    if (unclosedLine) {
      try {
        bulk::rowsFromCsv(reader);
        QFAIL("the open quote was not reached");
      } catch (const CsvUnclosedQuote& e) {
        QCOMPARE(e.line(), unclosedLine);
      }
      return;
    }
    const bulk::CsvRows read = bulk::rowsFromCsv(reader);
    QCOMPARE(read.rows.size(), 100);
    QVERIFY(read.cut);
    QCOMPARE(read.rows.last().name, QStringLiteral("Item 100"));
    QCOMPARE(reader.line(), 203);  // the 101st record, on line 202, was the last one read
    TempDir dir;
    const bulk::CsvRows loaded = bulk::loadCsvFile(writeTemp(dir, bytes));
    QCOMPARE(loaded.rows.size(), 100);
    QVERIFY(loaded.cut);
  }

  void writerQuotesOnlyWhatNeedsIt() {
    const Records records{{"a,b", "say \"x\"", "line\nbreak", "cr\r", "plain", ""}, {"Mchele – 5kg"}};
    const QByteArray bytes = writeCsv(records);
    QCOMPARE(bytes, QByteArray("\"a,b\",\"say \"\"x\"\"\",\"line\nbreak\",\"cr\r\",plain,\r\n") +
                        QString::fromUtf8("Mchele – 5kg").toUtf8());
    QCOMPARE(readCsv(bytes), records);
  }

  // The template's exact bytes, and what loading it unchanged gives.
  void templateReadsBackIntoThreeRows() {
    const QByteArray bytes = bulk::templateCsv();
    QCOMPARE(bytes, QByteArray("Category,Product Name *,Unit,Cost Price *,Selling Price *,Reorder Level,Initial "
                               "Stock,Expiry Date\r\n"
                               "Electronics,USB-C Cable,pcs,5000,12000,10,50,\r\n"
                               "Pharmacy,Paracetamol 500mg,box,3000,5000,5,20,2027-06-30\r\n"
                               "Groceries,Sugar 1kg,kg,2500,4000,20,100,"));
    const bulk::CsvRows read = rowsOf(bytes);
    QVERIFY(!read.cut);
    QCOMPARE(read.rows.size(), 3);
    BulkGridRow second;
    second.name = "Paracetamol 500mg";
    second.category = "Pharmacy";
    second.cost = "3000";
    second.selling = "5000";
    second.reorder = "5";
    second.stock = "20";
    second.unit = "box";
    second.expiry = QDate(2027, 6, 30);
    QCOMPARE(read.rows[1], second);
    QCOMPARE(read.rows[0].name, QStringLiteral("USB-C Cable"));
    QCOMPARE(read.rows[2].unit, QStringLiteral("kg"));
    QVERIFY(!read.rows[0].expiry && read.rows[0].expiryText.isEmpty());
  }

  // Fields by position: short records get empty fields, fields after the eighth are ignored, blank
  // records are skipped and do not count towards the 100.
  void recordsBecomeRows() {
    const Records records{{"header ignored"},
                          {"Food", "Rice"},
                          {" ", "", "  "},
                          {"", "Oil", "ML", "1", "2", "3", "4", "2027-01-02T10:00:00", "extra", "more"},
                          {"", "Salt", "litre", "", "", "", "", "30/06/2027"}};
    const bulk::CsvRows read = rowsOf(writeCsv(records));
    QCOMPARE(read.rows.size(), 3);
    QCOMPARE(read.rows[0].category, QStringLiteral("Food"));
    QCOMPARE(read.rows[0].unit, QStringLiteral("pcs"));
    QCOMPARE(read.rows[1].unit, QStringLiteral("mL"));
    QCOMPARE(read.rows[1].stock, QStringLiteral("4"));
    QCOMPARE(read.rows[1].expiry, QDate(2027, 1, 2));
    QCOMPARE(read.rows[2].unit, QStringLiteral("pcs"));
    QVERIFY(!read.rows[2].expiry);
    QCOMPARE(read.rows[2].expiryText, QStringLiteral("30/06/2027"));  // kept for the cell and the error
  }

  // What a file may carry that no one typed: a NUL, control bytes that were no UTF-8 (each
  // byte reads as the character of its code), a tab and line ends inside a quoted cell.
  void controlCharactersLeaveTheCells() {
    const QByteArray bytes = QByteArray("Category,Product Name *,Unit,Cost Price *,Selling Price *\n") +
                             QByteArray("Fo\x00od,\"Sugar\x81\x9f\x7f 1kg\",pcs,1,2\n", 29) +
                             "Food,\"Rice\tbasmati\r\n5kg \",pcs,1,2\n";
    const bulk::CsvRows read = rowsOf(bytes);
    QCOMPARE(read.rows.size(), 2);
    QCOMPARE(read.rows[0].category, QStringLiteral("Food"));
    QCOMPARE(read.rows[0].name, QStringLiteral("Sugar 1kg"));
    QCOMPARE(read.rows[1].name, QStringLiteral("Rice basmati  5kg"));
  }

  void filesOfTheLimits_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("100 records among blank lines") << productFile(100) << 100 << false << false;
    QTest::newRow("101 records") << productFile(101) << 100 << true << false;
    QByteArray full = productFile(3);
    full += QByteArray(bulk::maxFileBytes - full.size(), ' ');
    QTest::newRow("exactly 1 MiB") << full << 3 << false << false;
    QTest::newRow("1 MiB and 1 byte") << full + "\n" << 0 << false << true;
  }
  void filesOfTheLimits() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(bool, cut);
    QFETCH(bool, tooLarge);
    TempDir dir;
    const QString path = writeTemp(dir, bytes);
    if (tooLarge) {
      QVERIFY_THROWS_EXCEPTION(bulk::FileTooLarge, bulk::loadCsvFile(path));
      return;
    }
    const bulk::CsvRows read = bulk::loadCsvFile(path);
    QCOMPARE(read.rows.size(), rows);
    QCOMPARE(read.cut, cut);
    QCOMPARE(read.rows.last().name, QStringLiteral("Item %1").arg(rows));
  }

  void validateFields_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QStringList>("texts");  // category, cost, name, reorder, selling, stock, expiry
    QTest::addColumn<QString>("error");
    auto row = [](const char* name, bool sw, QStringList texts, const char* error) {
      QTest::newRow(name) << sw << texts << QString::fromUtf8(error);
    };
    row("valid, selling 0", false, {"", "100", "Rice", "", "0", "", ""}, "");
    row("name only", false, {"", "", "Rice", "", "", "", ""}, "Cost price is required");
    row("no name, no cost", true, {"Food", "", "", "", "", "", ""}, "Jina la bidhaa linahitajika");
    row("cost 0", false, {"", "0", "Rice", "", "5", "", ""}, "Cost price must be greater than 0");
    row("cost with a thousands comma", true, {"", "5,000", "Rice", "", "5", "", ""},
        "Bei ya gharama lazima iwe zaidi ya 0");
    row("cost that rounds to 0", false, {"", "0.001", "Rice", "", "5", "", ""}, "Cost price must be greater than 0");
    row("selling empty", true, {"", "1", "Rice", "", "", "", ""}, "Bei ya kuuza inahitajika");
    row("selling letters", false, {"", "1", "Rice", "", "abc", "", ""}, "Invalid selling price \"abc\"");
    row("selling below 0 sw", true, {"", "1", "Rice", "", "-1", "", ""}, "Bei ya kuuza si halali \"-1\"");
    row("reorder 10.5", false, {"", "1", "Rice", "10.5", "2", "", ""}, "Invalid reorder level \"10.5\"");
    row("reorder letters sw", true, {"", "1", "Rice", "kumi", "2", "", ""},
        "Kiwango cha kuagiza tena si halali \"kumi\"");
    row("stock letters", false, {"", "1", "Rice", "", "2", "abc", ""}, "Invalid initial stock \"abc\"");
    row("stock below 0 sw", true, {"", "1", "Rice", "", "2", "-3", ""}, "Stoki ya awali si halali \"-3\"");
    row("stock nan", false, {"", "1", "Rice", "", "2", "nan", ""}, "Invalid initial stock \"nan\"");
    row("day-first expiry", false, {"", "1", "Rice", "", "2", "", "30/06/2027"}, "Invalid expiry date \"30/06/2027\"");
    row("expiry sw", true, {"", "1", "Rice", "", "2", "", "kesho"}, "Tarehe ya kuisha si halali \"kesho\"");
    row("ISO date and time", false, {"", "1", "Rice", "", "2", "", "2027-06-30T08:00:00"}, "");
    row("name like a formula", false, {"", "1", "=HYPERLINK(\"x\")", "", "2", "", ""},
        "Looks like a spreadsheet formula, not a name: \"=HYPERLINK(\"x\")\"");
    row("category like a formula sw", true, {"@SUM(A1)", "1", "Rice", "", "2", "", ""},
        "Inaonekana kama fomula ya lahajedwali, si jina: \"@SUM(A1)\"");
    row("a name that is a number", false, {"", "1", "-5", "", "2", "", ""}, "");
    row("the first failing check wins", false, {"", "0", "Rice", "x", "y", "z", "w"},
        "Cost price must be greater than 0");
  }
  void validateFields() {
    QFETCH(bool, swahili);
    QFETCH(QStringList, texts);
    QFETCH(QString, error);
    AppLocalizationsEn en;
    AppLocalizationsSw sw;
    const AppLocalizations& l = swahili ? static_cast<const AppLocalizations&>(sw) : en;
    const std::optional<QString> expiry = texts[6].isEmpty() ? std::nullopt : std::optional<QString>(texts[6]);
    const ParsedRow row =
        bulk::validateFields(l, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], "kg", expiry, 4);
    QCOMPARE(row.error.value_or(QString()), error);
    QCOMPARE(row.rowNumber, 4);
  }

  // A valid row's request item: keys in the server's order, optional keys only when set, money
  // rounded to cents.
  void itemKeysInOrder() {
    AppLocalizationsEn en;
    const ParsedRow full = bulk::validateFields(en, "Food", "1200.005", "Rice", "3", "1500", "2.5", "kg",
                                                QStringLiteral("2027-06-30"), 1);
    QCOMPARE(bulk::bulkItem(full).toJson(),
             QByteArray(R"({"name":"Rice","unit":"kg","selling_price":1500,"cost_price":1200.01,"reorder_level":3,)"
                        R"("is_active":true,"category":"Food","initial_quantity":2.5,"expiry_date":"2027-06-30"})"));
    const ParsedRow bare = bulk::validateFields(en, "", "100", "Salt", "", "0", "0", "", std::nullopt, 2);
    QCOMPARE(bulk::bulkItem(bare).toJson(),
             QByteArray(R"({"name":"Salt","unit":"pcs","selling_price":0,"cost_price":100,"reorder_level":0,)"
                        R"("is_active":true})"));
  }

  void blankRowsAndUnits() {
    BulkGridRow row;
    row.unit = "kg";
    QVERIFY(row.isBlank());  // the unit alone does not count
    row.expiryText = "soon";
    QVERIFY(!row.isBlank());
    for (const auto& [given, unit] : {std::pair{"l", "L"}, {"L", "L"}, {"ml", "mL"}, {"ML", "mL"}, {"Kg", "kg"},
                                      {" BOX ", "box"}, {"litre", "pcs"}, {"", "pcs"}})
      QCOMPARE(BulkGridRow::fromCells("", "", "", "", "", "", "", given).unit, QString::fromLatin1(unit));
  }
};

ZORVEK_TEST(BulkCsvTest);

#include "test_bulk_csv.moc"
