// The product import's CSV reader and writer, and how records become grid rows and rows are
// checked: pure functions, no window.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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

// The first record is the header and never becomes a row (see recordsBecomeRows), so the rows are
// the records after it.
bulk::CsvRows rowsOf(const QByteArray& bytes) {
  CsvReader reader(bytes);
  return bulk::rowsFromCsv(reader);
}

// The file always has the same name, so a second call on the same dir overwrites it. qFatal stops
// the whole run on a failed open or short write, so no check ever runs against a partial file.
QString writeTemp(const TempDir& dir, const QByteArray& bytes) {
  const QString path = dir.file(QStringLiteral("products.csv"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

// `text` as UTF-16 with its byte-order mark, big end first or little.
QByteArray utf16(const QString& text, bool bigEnd) {
  // The byte-order mark comes first: FE FF for big end first, FF FE for little.
  QByteArray bytes = bigEnd ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (const QChar c : text) {
    // Each QChar is one UTF-16 unit. A letter past the BMP therefore arrives as two surrogate
    // units and is written as two byte pairs, and a lone surrogate is written as it stands. For
    // example, é (0x00E9) gives 00 E9 big end first and E9 00 little.
    const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
    // One-byte arrays built from a pointer and a length keep a zero high byte, which a bare char
    // pointer would end at.
    bytes += bigEnd ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
  }
  return bytes;
}

const QByteArray header = "Category,Product Name *,Unit,Cost Price *,Selling Price *\r\n";

}  // namespace

// Lets QTest::addColumn and QFETCH carry the records through QVariant.
Q_DECLARE_METATYPE(Records)

class BulkCsvTest : public QObject {
  Q_OBJECT
 private slots:
  // An empty `records` with a line above 0: the reader must refuse with that line.
  void reads_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("records");
    QTest::addColumn<int>("unclosedLine");
    // The line defaults to 0, meaning the bytes must read into exactly these records.
    auto row = [](const char* name, const QByteArray& bytes, const Records& records, int line = 0) {
      QTest::newRow(name) << bytes << records << line;
    };
    row("byte-order mark dropped", "\xEF\xBB\xBF" "Category,Name\nFood,Rice", {{"Category", "Name"}, {"Food", "Rice"}});
    row("UTF-8 decoded", "Mchele \xE2\x80\x93 5kg,Sukari", {{QString::fromUtf8("Mchele – 5kg"), "Sukari"}});
    row("quoted comma", "\"Rice, 5kg\",kg", {{"Rice, 5kg", "kg"}});
    row("doubled quote", "\"Say \"\"hi\"\"\",x", {{"Say \"hi\"", "x"}});
    // A quoted CR LF stays in the field and does not end the record; the bare LF after c does.
    row("line break inside quotes", "\"a\r\nb\",c\nd", {{"a\r\nb", "c"}, {"d"}});
    row("text after the closing quote stays", "\"ab\"c,d", {{"abc", "d"}});
    row("quote inside an unquoted field", "5\" pipe,x", {{"5\" pipe", "x"}});
    row("CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}});
    row("LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}});
    row("lone CR", "a,b\rc,d", {{"a", "b"}, {"c", "d"}});
    row("numbers stay text", "0012,+5,1.50,2e3", {{"0012", "+5", "1.50", "2e3"}});
    // An empty line is a record of one empty field, not a skipped one.
    row("blank line is one empty field", "a\n\nb", {{"a"}, {""}, {"b"}});
    row("empty trailing fields", "a,,\n", {{"a", "", ""}});
    // No bytes give no records at all, not one record with an empty field.
    row("empty file", "", {});
    row("unclosed quote on line 1", "\"abc", {}, 1);
    row("unclosed quote after quoted line breaks", "\"a\nb\",c\r\nd,\"e\rf", {}, 3);
  }
  void reads() {
    QFETCH(QByteArray, bytes);
    QFETCH(Records, records);
    QFETCH(int, unclosedLine);
    // With no error expected, the whole result must match. Otherwise only the exception's line and
    // its exact message are checked.
    if (unclosedLine == 0) {
      QCOMPARE(readCsv(bytes), records);
      return;
    }
    try {
      readCsv(bytes);
      // Reached only if readCsv returned without throwing.
      QFAIL("an unclosed quote was read");
    } catch (const CsvUnclosedQuote& e) {
      QCOMPARE(e.line(), unclosedLine);
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("quote opened on line %1 is not closed").arg(unclosedLine));
    }
  }

  // The reader decodes a long file slice by slice: records, quoted line breaks, letters of
  // several bytes and CR LF pairs that cross the slices' edges read as from the whole text.
  void slicesReadAsTheWholeText() {
    // The file starts with a byte-order mark and a CR LF header, like the files a spreadsheet
    // saves.
    QByteArray bytes = "\xEF\xBB\xBF" "Category,Name\r\n";
    // The fields cover a three-byte UTF-8 dash, a quoted comma with CR LF and doubled quotes, an
    // empty field, a two-byte é, a quoted CR followed by unquoted text, and a plain number.
    const QByteArray fields[] = {
        "Mchele \xE2\x80\x93 5kg", "\"a,\r\nb \"\"c\"\"\"", "", "Caf\xC3\xA9", "\"x\ry\"z", "12"};
    const QByteArray ends[] = {"\n", "\r\n", "\r"};
    // A fixed seed makes the pseudo-random file the same on every run, so a failure can be
    // repeated.
    quint32 seed = 7;
    auto next = [&seed](quint32 n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    // Records of one to four fields with mixed line ends are added until the file is at least 300
    // KiB.
    while (bytes.size() < 300 * 1024) {
      const quint32 count = 1 + next(4);
      for (quint32 f = 0; f < count; ++f) bytes += (f ? "," : "") + fields[next(std::size(fields))];
      bytes += ends[next(std::size(ends))];
    }
    // The last record ends in a closed quote with no line end, so the reader has to emit it at the
    // end of input.
    bytes += "\"last, not closed by a line end\"";
    // The reference result decodes the whole text first and reads it in one go. readCsv(bytes)
    // must match it exactly.
    const Records whole = readCsvText(decodeCsvText(bytes));
    // Guards against a generator that yields too few records for the comparison to mean anything.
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
    // The same bytes through a file on disk must also stop at 100 rows, marked as cut, without
    // throwing.
    TempDir dir;
    const bulk::CsvRows loaded = bulk::loadCsvFile(writeTemp(dir, bytes));
    QCOMPARE(loaded.rows.size(), 100);
    QVERIFY(loaded.cut);
  }

  void writerQuotesOnlyWhatNeedsIt() {
    // The records exercise each case that needs quoting (comma, quote, LF, CR), a field that needs
    // none, an empty field, and UTF-8 text.
    const Records records{{"a,b", "say \"x\"", "line\nbreak", "cr\r", "plain", ""}, {"Mchele – 5kg"}};
    const QByteArray bytes = writeCsv(records);
    // Quotes inside a field are doubled and an empty last field is written as nothing. Records are
    // joined by CR LF with none after the last, and the UTF-8 text carries no byte-order mark.
    QCOMPARE(bytes, QByteArray("\"a,b\",\"say \"\"x\"\"\",\"line\nbreak\",\"cr\r\",plain,\r\n") +
                        QString::fromUtf8("Mchele – 5kg").toUtf8());
    QCOMPARE(readCsv(bytes), records);
  }

  // The template's exact bytes, and what loading it unchanged gives.
  void templateReadsBackIntoThreeRows() {
    // The template has eight columns and CR LF between records with none after the last. An empty
    // expiry is written as nothing.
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
    // The whole second row is compared with operator==, so every field fromCells sets must match
    // the values above.
    QCOMPARE(read.rows[1], second);
    QCOMPARE(read.rows[0].name, QStringLiteral("USB-C Cable"));
    QCOMPARE(read.rows[2].unit, QStringLiteral("kg"));
    // An empty expiry cell leaves both the parsed date and its text empty.
    QVERIFY(!read.rows[0].expiry && read.rows[0].expiryText.isEmpty());
  }

  // Fields by position: short records get empty fields, fields after the eighth are ignored, blank
  // records are skipped and do not count towards the 100.
  void recordsBecomeRows() {
    // These five records give three rows: the header is dropped whatever it holds, and the
    // all-blank record is skipped. The two short records, and the 10-field one cut to eight, are
    // still read by position.
    const Records records{{"header ignored"},
                          {"Food", "Rice"},
                          {" ", "", "  "},
                          {"", "Oil", "ML", "1", "2", "3", "4", "2027-01-02T10:00:00", "extra", "more"},
                          {"", "Salt", "litre", "", "", "", "", "30/06/2027"}};
    // Going through writeCsv means the reader sees the writer's own quoting.
    const bulk::CsvRows read = rowsOf(writeCsv(records));
    QCOMPARE(read.rows.size(), 3);
    QCOMPARE(read.rows[0].category, QStringLiteral("Food"));
    // An absent unit becomes pcs.
    QCOMPARE(read.rows[0].unit, QStringLiteral("pcs"));
    // Units are matched without regard to case, so ML becomes mL.
    QCOMPARE(read.rows[1].unit, QStringLiteral("mL"));
    QCOMPARE(read.rows[1].stock, QStringLiteral("4"));
    // An ISO date with a time still yields the date.
    QCOMPARE(read.rows[1].expiry, QDate(2027, 1, 2));
    // litre is not a known unit and falls back to pcs.
    QCOMPARE(read.rows[2].unit, QStringLiteral("pcs"));
    QVERIFY(!read.rows[2].expiry);
    QCOMPARE(read.rows[2].expiryText, QStringLiteral("30/06/2027"));  // kept for the cell and the error
  }

  // What a file may carry that no one typed: control characters (DEL, and C1 controls written as
  // UTF-8), a tab and line ends inside a quoted cell.
  void controlCharactersLeaveTheCells() {
    // DEL, and U+0081 and U+009F written as UTF-8, appear both in an unquoted cell and in a quoted
    // one. The second record has a tab and CR LF inside quotes, plus a trailing space.
    const QByteArray bytes = QByteArray("Category,Product Name *,Unit,Cost Price *,Selling Price *\n") +
                             "Fo\x7Fod,\"Sugar\xC2\x81\xC2\x9F\x7F 1kg\",pcs,1,2\n" +
                             "Food,\"Rice\tbasmati\r\n5kg \",pcs,1,2\n";
    const bulk::CsvRows read = rowsOf(bytes);
    QCOMPARE(read.rows.size(), 2);
    QCOMPARE(read.rows[0].category, QStringLiteral("Food"));
    // DEL and the C1 controls are removed, not replaced.
    QCOMPARE(read.rows[0].name, QStringLiteral("Sugar 1kg"));
    // The tab, the CR and the LF each become one space, which gives the two spaces before 5kg. The
    // trailing space is trimmed.
    QCOMPARE(read.rows[1].name, QStringLiteral("Rice basmati  5kg"));
  }

  void filesOfTheLimits_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("tooLarge");
    // 100 records, each followed by a blank line, are not cut, because blank records do not count
    // towards the limit.
    QTest::newRow("100 records among blank lines") << productFile(100) << 100 << false << false;
    QTest::newRow("101 records") << productFile(101) << 100 << true << false;
    QByteArray full = productFile(3);
    // Spaces pad the file to exactly maxFileBytes. They form a final blank record, so only three
    // rows come out.
    full += QByteArray(bulk::maxFileBytes - full.size(), ' ');
    QTest::newRow("exactly 1 MiB") << full << 3 << false << false;
    // One byte over the limit throws FileTooLarge, so the rows and cut columns are unused.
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
    // Rows are numbered from 1, so the last row's name gives the count, e.g. Item 100.
    QCOMPARE(read.rows.last().name, QStringLiteral("Item %1").arg(rows));
  }

  void validateFields_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QStringList>("texts");  // category, cost, name, reorder, selling, stock, expiry
    QTest::addColumn<QString>("error");
    auto row = [](const char* name, bool sw, QStringList texts, const char* error) {
      QTest::newRow(name) << sw << texts << QString::fromUtf8(error);
    };
    // A selling price of 0 is accepted, while cost must be above 0 (see "cost 0").
    row("valid, selling 0", false, {"", "100", "Rice", "", "0", "", ""}, "");
    row("name only", false, {"", "", "Rice", "", "", "", ""}, "Cost price is required");
    // The name is checked before the cost, so only the missing name is reported.
    row("no name, no cost", true, {"Food", "", "", "", "", "", ""}, "Jina la bidhaa linahitajika");
    row("cost 0", false, {"", "0", "Rice", "", "5", "", ""}, "Cost price must be greater than 0");
    // A thousands comma is not read as 5000. The cost gets the greater-than-0 message, not an
    // invalid-text one.
    row("cost with a thousands comma", true, {"", "5,000", "Rice", "", "5", "", ""},
        "Bei ya gharama lazima iwe zaidi ya 0");
    // Cost is judged after rounding to cents, and 0.001 rounds to 0.
    row("cost that rounds to 0", false, {"", "0.001", "Rice", "", "5", "", ""}, "Cost price must be greater than 0");
    row("selling empty", true, {"", "1", "Rice", "", "", "", ""}, "Bei ya kuuza inahitajika");
    row("selling letters", false, {"", "1", "Rice", "", "abc", "", ""}, "Invalid selling price \"abc\"");
    row("selling below 0 sw", true, {"", "1", "Rice", "", "-1", "", ""}, "Bei ya kuuza si halali \"-1\"");
    // The reorder level must be a whole number.
    row("reorder 10.5", false, {"", "1", "Rice", "10.5", "2", "", ""}, "Invalid reorder level \"10.5\"");
    row("reorder letters sw", true, {"", "1", "Rice", "kumi", "2", "", ""},
        "Kiwango cha kuagiza tena si halali \"kumi\"");
    row("stock letters", false, {"", "1", "Rice", "", "2", "abc", ""}, "Invalid initial stock \"abc\"");
    row("stock below 0 sw", true, {"", "1", "Rice", "", "2", "-3", ""}, "Stoki ya awali si halali \"-3\"");
    // Text that a float parser might take as not-a-number is refused as stock.
    row("stock nan", false, {"", "1", "Rice", "", "2", "nan", ""}, "Invalid initial stock \"nan\"");
    // Only ISO dates are read: a day-first date is refused, while an ISO date with a time (see
    // "ISO date and time") passes.
    row("day-first expiry", false, {"", "1", "Rice", "", "2", "", "30/06/2027"}, "Invalid expiry date \"30/06/2027\"");
    row("expiry sw", true, {"", "1", "Rice", "", "2", "", "kesho"}, "Tarehe ya kuisha si halali \"kesho\"");
    row("ISO date and time", false, {"", "1", "Rice", "", "2", "", "2027-06-30T08:00:00"}, "");
    // A name is not checked for being numeric.
    row("a name that is a number", false, {"", "1", "-5", "", "2", "", ""}, "");
    // Cost is checked before reorder, selling, stock and expiry, and only the first failure is
    // reported.
    row("the first failing check wins", false, {"", "0", "Rice", "x", "y", "z", "w"},
        "Cost price must be greater than 0");
  }
  void validateFields() {
    QFETCH(bool, swahili);
    QFETCH(QStringList, texts);
    QFETCH(QString, error);
    AppLocalizationsEn en;
    AppLocalizationsSw sw;
    // Casting to the base gives the conditional one type, so either localisation binds to the same
    // reference.
    const AppLocalizations& l = swahili ? static_cast<const AppLocalizations&>(sw) : en;
    // An empty expiry text is passed as no expiry at all.
    const std::optional<QString> expiry = texts[6].isEmpty() ? std::nullopt : std::optional<QString>(texts[6]);
    const ParsedRow row =
        bulk::validateFields(l, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], "kg", expiry, 4);
    QCOMPARE(row.error.value_or(QString()), error);
    // The row number passed in comes back unchanged, whether or not the row is valid.
    QCOMPARE(row.rowNumber, 4);
  }

  // A valid row's request item: keys in the server's order, optional keys only when set, money
  // rounded to cents.
  void itemKeysInOrder() {
    AppLocalizationsEn en;
    // The cost 1200.005 rounds to 1200.01 at cents, and the stock 2.5 is kept as a fraction.
    const ParsedRow full = bulk::validateFields(en, "Food", "1200.005", "Rice", "3", "1500", "2.5", "kg",
                                                QStringLiteral("2027-06-30"), 1);
    // The JSON is compared byte for byte, so both the key order and the compact form are part of
    // the check.
    QCOMPARE(bulk::bulkItem(full).toJson(),
             QByteArray(R"({"name":"Rice","unit":"kg","selling_price":1500,"cost_price":1200.01,"reorder_level":3,)"
                        R"("is_active":true,"category":"Food","initial_quantity":2.5,"expiry_date":"2027-06-30"})"));
    // With no category, stock of 0 and no expiry, those keys are left out. reorder_level stays, as
    // 0, and an empty unit becomes pcs.
    const ParsedRow bare = bulk::validateFields(en, "", "100", "Salt", "", "0", "0", "", std::nullopt, 2);
    QCOMPARE(bulk::bulkItem(bare).toJson(),
             QByteArray(R"({"name":"Salt","unit":"pcs","selling_price":0,"cost_price":100,"reorder_level":0,)"
                        R"("is_active":true})"));
  }

  // A file in any encoding a spreadsheet saves: UTF-8 and UTF-16 read by what they are, the rest
  // refused at the first line that does not read, never turned into other letters.
  void filesInEveryEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");   // the rows' names when the file reads
    QTest::addColumn<int>("unreadableLine");  // else the line it is refused at
    // The same text, with é and ÿ beyond ASCII, is used for each readable encoding below.
    const QString text = QString::fromUtf8(header) +
                         QString::fromUtf8("Vyakula,Café Tamu,kg,1,2\r\nVinywaji,Juisi ya Embe ÿ,pcs,3,4\r\n");
    const QStringList both{QString::fromUtf8("Café Tamu"), QString::fromUtf8("Juisi ya Embe ÿ")};
    QTest::newRow("UTF-8") << text.toUtf8() << both << 0;
    QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF" + text.toUtf8() << both << 0;
    QTest::newRow("UTF-16 LE with its mark") << utf16(text, false) << both << 0;
    QTest::newRow("UTF-16 BE with its mark") << utf16(text, true) << both << 0;
    // The emoji lies past the BMP, so in UTF-16 it is a surrogate pair, which must decode to one
    // letter.
    QTest::newRow("UTF-16 LE, a letter past the BMP") << utf16(QString::fromUtf8("h\nx,Chai \U0001F375,kg,1,2"), false)
                                                      << QStringList{QString::fromUtf8("Chai \U0001F375")} << 0;
    QTest::newRow("Windows-1252 é") << header + "Vyakula,Caf\xE9 Tamu,kg,1,2\r\n" << QStringList{} << 2;
    QTest::newRow("Windows-1252 ÿ on line 3") << header + "Vyakula,Chai,kg,1,2\r\nVinywaji,Juisi \xFF,pcs,3,4\r\n"
                                              << QStringList{} << 3;
    // FF FE only marks UTF-16 at the start of the file. Inside a cell it is invalid UTF-8.
    QTest::newRow("FF FE inside a cell") << header + "Vyakula,Mafuta \xFF\xFE Bora,L,1,2\n" << QStringList{} << 2;
    QTest::newRow("stray continuation byte") << header + "x,a\x80,kg,1,2\n" << QStringList{} << 2;
    // An overlong two-byte form is refused even though it decodes to a plain character.
    QTest::newRow("overlong form of /") << header + "x,a\xC0\xAF,kg,1,2\n" << QStringList{} << 2;
    // ED A0 80 is UTF-8 for the surrogate U+D800, which UTF-8 may not encode.
    QTest::newRow("UTF-8 of a surrogate") << header + "x,a\xED\xA0\x80,kg,1,2\n" << QStringList{} << 2;
    QTest::newRow("sequence cut at the end") << header + "x,Chai,kg,1,2\nx,a\xE2\x80" << QStringList{} << 3;
    // These bytes are valid UTF-8 for U+FFFD, yet the file is still refused.
    QTest::newRow("replacement character") << header + "x,Caf\xEF\xBF\xBD,kg,1,2\n" << QStringList{} << 2;
    // Lone CRs count as line ends when the unreadable line is numbered.
    QTest::newRow("lines end in lone CRs") << header + "x,Chai,kg,1,2\rx,Caf\xE9,kg,1,2\r" << QStringList{} << 3;
    QTest::newRow("UTF-16 LE with a lone surrogate")
        << utf16(QStringLiteral("h\r\nx,ok\r\nx,a") + QChar(0xD800) + QStringLiteral("b"), false) << QStringList{} << 3;
    QTest::newRow("UTF-16 LE cut to an odd byte")
        << utf16(QStringLiteral("h\nx,Chai,kg,1,2\n"), false) + "x" << QStringList{} << 3;
    QTest::newRow("UTF-16 LE without its mark")
        << utf16(QStringLiteral("h\nx,Chai,kg,1,2\n"), false).mid(2) << QStringList{} << 1;
    // The explicit length keeps the zero bytes in these picture header bytes.
    QByteArray picture("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 24);
    // The filler comes from a fixed formula, so the file is the same on every run.
    for (int i = 0; i < 2000; ++i) picture += char((i * 37 + 11) % 256);
    QTest::newRow("a picture") << picture << QStringList{} << 1;
  }
  void filesInEveryEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(int, unreadableLine);
    TempDir dir;
    const QString path = writeTemp(dir, bytes);
    // A refused file must throw CsvUnreadableText with the line number, not return rows.
    if (unreadableLine > 0) {
      try {
        bulk::loadCsvFile(path);
        QFAIL("the file was read");
      } catch (const CsvUnreadableText& e) {
        QCOMPARE(e.line(), unreadableLine);
      }
      return;
    }
    const bulk::CsvRows read = bulk::loadCsvFile(path);
    QStringList loaded;
    for (const BulkGridRow& row : read.rows) loaded << row.name;
    QCOMPARE(loaded, names);
  }

  // Names are data: none is refused for its first character. Only a file's cell that is a
  // spreadsheet formula call is, and only while it is not edited.
  void namesPeopleWrite_data() {
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("error");
    auto row = [](const QByteArray& label, bool file, const char* name, const char* category, const char* error = "",
                  bool sw = false) {
      QTest::newRow(label.constData()) << file << QString::fromUtf8(name) << QString::fromUtf8(category) << sw
                                       << QString::fromUtf8(error);
    };
    // Each ordinary name is tried both typed and from a file, and must be accepted both ways.
    for (bool file : {false, true}) {
      const QByteArray from = file ? ", from a file" : ", typed";
      row("+255 Airtime" + from, file, "+255 Airtime", "Simu");
      row("-Mkate-" + from, file, "-Mkate-", "Vyakula");
      row("@Home Tea" + from, file, "@Home Tea", "@Nyumbani");
      row("=5 kg in a name" + from, file, "Unga =5 kg", "=5 kg");
      // A leading =5 is not a call, so it is accepted even from a file.
      row("a name that starts =5" + from, file, "=5 kg Unga", "");
    }
    // A formula that was typed is accepted as the person's own text.
    row("a call typed is the person's text", false, "=HYPERLINK(\"http://x\",\"Bei\")", "");
    // From a file, the same formula is refused, and the message quotes the whole cell.
    row("a call from a file", true, "=HYPERLINK(\"http://x\",\"Bei\")", "",
        "Looks like a spreadsheet formula, not a name: \"=HYPERLINK(\"http://x\",\"Bei\")\"");
    row("a call with spaces and a sign", true, "= -sum (A1:A3)", "",
        "Looks like a spreadsheet formula, not a name: \"= -sum (A1:A3)\"");
    row("a link to another program", true, "=cmd|' /C calc'!A0", "",
        "Looks like a spreadsheet formula, not a name: \"=cmd|' /C calc'!A0\"");
    row("a link after arithmetic", true, "=-2+3+cmd|' /C calc'!A0", "",
        "Looks like a spreadsheet formula, not a name: \"=-2+3+cmd|' /C calc'!A0\"");
    row("a category that is a call, sw", true, "Mchele", "=SUM(A1:A3)",
        "Inaonekana kama fomula ya lahajedwali, si jina: \"=SUM(A1:A3)\"", true);
    // A bar with no ! link part after it is accepted.
    row("a bar without a link", true, "=5 kg | mfuko", "");
    // Only a leading = is treated as a call. @ and + starts pass even from a file.
    row("calls that start otherwise", true, "@SUM(A1)", "+cmd(1)");
  }
  void namesPeopleWrite() {
    QFETCH(bool, fromFile);
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(bool, swahili);
    QFETCH(QString, error);
    AppLocalizationsEn en;
    AppLocalizationsSw sw;
    const AppLocalizations& l = swahili ? static_cast<const AppLocalizations&>(sw) : en;
    BulkGridRow typed;
    typed.name = name;
    typed.category = category;
    typed.cost = "100";
    typed.selling = "150";
    // BulkRow is shared, so the edit made below changes what the second parsedFromGrid reads.
    BulkRow row = std::make_shared<BulkGridRow>(typed);
    if (fromFile) {
      // The cells go through writeCsv, which adds a text mark before a leading =, +, - or @. The
      // assertions below require that reading back removes that mark again.
      const bulk::CsvRows read = rowsOf(writeCsv({{"h"}, {category, name, "pcs", "100", "150"}}));
      QCOMPARE(read.rows.size(), 1);
      QCOMPARE(read.rows.first().name, name);  // through the writer's mark and back
      QCOMPARE(read.rows.first().category, category);
      row = std::make_shared<BulkGridRow>(read.rows.first());
    }
    const QList<ParsedRow> parsed = bulk::parsedFromGrid(l, {row});
    QCOMPARE(parsed.first().error.value_or(QString()), error);
    // Appending to both cells counts as an edit, and the same row must then pass.
    if (!error.isEmpty()) {  // edited, it is the person's text
      row->name += QStringLiteral(" 2");
      row->category += QStringLiteral(" 2");
      QVERIFY(bulk::parsedFromGrid(l, {row}).first().isValid());
      return;
    }
    // An accepted name and category reach the request item exactly as given.
    const QJsonObject item = QJsonDocument::fromJson(bulk::bulkItem(parsed.first()).toJson()).object();
    QCOMPARE(item.value("name").toString(), name);
    QCOMPARE(item.value("category").toString(), category);
  }

  // Every CSV the app writes puts a text mark before what a spreadsheet would run, and reads each
  // field back as it was.
  void writtenFieldsRunNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");
    auto row = [](const char* field, const QByteArray& written) {
      QTest::newRow(field) << QString::fromUtf8(field) << written;
    };
    // A leading +, -, @ or = gets one apostrophe as a text mark.
    row("+255 Airtime", "'+255 Airtime");
    row("-Mkate-", "'-Mkate-");
    row("@Home Tea", "'@Home Tea");
    row("=5 kg", "'=5 kg");
    // A field with quotes is CSV-quoted, and the mark goes inside the quotes.
    row("=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"");
    row("=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0");
    // Plain signed numbers such as -5, +255 and -2.50 are written unmarked.
    row("-5", "-5");
    row("+255", "+255");
    row("-2.50", "-2.50");
    // "- 5" and a lone "-" are not numbers, so they are marked.
    row("- 5", "'- 5");
    row("-", "'-");
    // A field that already starts with apostrophes followed by a marked character gets one more.
    // "'quoted" is followed by a letter and stays as it is.
    row("'=x", "''=x");
    row("''+", "'''+");
    row("'quoted", "'quoted");
    // An = that is not first needs no mark.
    row("Sukari = 1kg", "Sukari = 1kg");
  }
  void writtenFieldsRunNothing() {
    QFETCH(QString, field);
    QFETCH(QByteArray, written);
    const Records records{{field, QStringLiteral("x")}};
    const QByteArray bytes = writeCsv(records);
    // The second field shows that the record is followed by no line end.
    QCOMPARE(bytes, written + ",x");
    QCOMPARE(readCsv(bytes), records);
  }

  void blankRowsAndUnits() {
    BulkGridRow row;
    row.unit = "kg";
    // Only the unit is set here, and isBlank ignores it, while the expiry text alone counts.
    QVERIFY(row.isBlank());  // the unit alone does not count
    row.expiryText = "soon";
    QVERIFY(!row.isBlank());
    // The cells are passed by position with the unit last. Known units are trimmed and given their
    // canonical case (l to L, ml to mL, Kg to kg). Unknown or empty units become pcs.
    for (const auto& [given, unit] : {std::pair{"l", "L"}, {"L", "L"}, {"ml", "mL"}, {"ML", "mL"}, {"Kg", "kg"},
                                      {" BOX ", "box"}, {"litre", "pcs"}, {"", "pcs"}})
      QCOMPARE(BulkGridRow::fromCells("", "", "", "", "", "", "", given).unit, QString::fromLatin1(unit));
  }
};

ZORVEK_TEST(BulkCsvTest);

#include "test_bulk_csv.moc"
