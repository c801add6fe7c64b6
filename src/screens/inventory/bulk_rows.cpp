/*
 * Turns CSV files and the bulk grid's rows into product items. `loadCsvFile` reads at most a
 * size-limited file and hands it to `rowsFromCsv`, which uses `BulkGridRow::fromCells` to make one
 * grid row per non-blank record. Later, `parsedFromGrid` runs `validateFields` on each non-blank
 * grid row to get a ParsedRow carrying either an error or checked values. `bulkItem` then turns a
 * valid ParsedRow into the request object. The column order of `templateCsv` matches the record
 * positions that `rowsFromCsv` reads.
 */
#include "screens/inventory/bulk_rows.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include "constants/product_units.h"
#include "l10n/app_localizations.h"
#include "utils/csv.h"
#include "utils/formatters.h"
#include "utils/number_reader.h"

// Texts are kept untrimmed beyond what the caller did, and validation trims them later.
BulkGridRow BulkGridRow::fromCells(const QString& category, const QString& cost, const QString& expiry,
                                   const QString& name, const QString& reorder, const QString& selling,
                                   const QString& stock, const QString& unit) {
  BulkGridRow row;
  row.name = name;
  row.category = category;
  row.cost = cost;
  row.selling = selling;
  row.reorder = reorder;
  row.stock = stock;
  const QString typed = unit.trimmed();
  // A unit that matches no offered code leaves the default "pcs" in place. For example, "KG"
  // becomes the code "kg" when that code is offered.
  for (const QString& code : productUnitOptions())
    if (typed.compare(code, Qt::CaseInsensitive) == 0) row.unit = code;
  // A readable expiry is stored as a QDate. Otherwise the raw text is kept, including an empty
  // one, so the date cell can show it.
  if (const std::optional<QString> date = bulk::parseExpiry(expiry))
    row.expiry = QDate::fromString(*date, Qt::ISODate);
  else
    row.expiryText = expiry;
  // Only the name and category are checked, because validation refuses formula calls only in those
  // two fields.
  for (const QString& text : {name, category})
    if (bulk::isFormulaCall(text)) row.fileFormulas << text;
  return row;
}

// The unit is left out because it always holds a code. Whitespace-only texts count as blank.
bool BulkGridRow::isBlank() const {
  for (const QString* text : {&name, &category, &cost, &selling, &reorder, &stock, &expiryText})
    if (!text->trimmed().isEmpty()) return false;
  return !expiry.has_value();
}

namespace bulk {

QString cleanCell(const QString& text) {
  QString clean;
  clean.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'\t' || c == u'\n' || c == u'\r')
      clean.append(u' ');
    else if (c.category() != QChar::Other_Control)
      clean.append(c);
  }
  return clean.trimmed();
}

// Both patterns are anchored at the start. "=SUM(A1)" matches the call pattern. "=5 kg" matches
// neither: the call pattern needs a letter after "=" and signs, and the link pattern needs a "|"
// after "kg".
bool isFormulaCall(const QString& text) {
  static const QRegularExpression call(QStringLiteral("^=[\\s+-]*[A-Za-z_][A-Za-z0-9_.]*\\s*\\("));
  static const QRegularExpression link(QStringLiteral("^=[0-9\\s+*/.-]*[A-Za-z][A-Za-z0-9_.]*\\s*\\|.*!"));
  return text.startsWith(u'=') && (call.match(text).hasMatch() || link.match(text).hasMatch());
}

// A plain date is tried first, then a date and time whose date part is kept. For example,
// "2027-06-30T10:00" gives "2027-06-30". A text that is missing or whitespace-only gives none.
std::optional<QString> parseExpiry(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  const QString trimmed = text->trimmed();
  QDate date = QDate::fromString(trimmed, Qt::ISODate);
  if (!date.isValid()) date = QDateTime::fromString(trimmed, Qt::ISODate).date();
  if (!date.isValid()) return std::nullopt;
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Values are filled in even on rows that fail, and `error` holds the message of the first failing
// check in the order below. An empty unit becomes "pcs", and an empty or unread reorder level or
// stock becomes 0.
ParsedRow validateFields(const AppLocalizations& l, const QString& category, const QString& cost, const QString& name,
                         const QString& reorder, const QString& selling, const QString& stock, const QString& unit,
                         const std::optional<QString>& expiry, int rowNumber, const QStringList& fileFormulas) {
  auto quoted = [](const QString& text) { return QStringLiteral("\"%1\"").arg(text); };
  ParsedRow row;
  row.rowNumber = rowNumber;
  row.categoryName = category.isEmpty() ? std::nullopt : std::optional<QString>(category);
  row.name = name;
  row.unit = unit.isEmpty() ? QStringLiteral("pcs") : unit;
  const std::optional<double> costRead = readDecimal(cost);
  const std::optional<double> sellingRead = readDecimal(selling);
  const std::optional<qint64> reorderRead = readWholeNumber(reorder);
  const std::optional<double> stockRead = readDecimal(stock);
  row.expiryDate = parseExpiry(expiry);
  // The cost is kept only for a named row. An unread cost leaves it as none, which the cost checks
  // below report.
  if (!name.isEmpty() && costRead) row.costPrice = roundMoney(*costRead);
  row.reorderLevel = reorderRead.value_or(0);
  row.initialStock = stockRead.value_or(0.0);

  if (name.isEmpty()) {
    row.error = l.text(QStringLiteral("Product name is required"), QStringLiteral("Jina la bidhaa linahitajika"));
  } else if (fileFormulas.contains(name) || fileFormulas.contains(category)) {
    row.error = l.text(QStringLiteral("Looks like a spreadsheet formula, not a name: "),
                       QStringLiteral("Inaonekana kama fomula ya lahajedwali, si jina: ")) +
                quoted(fileFormulas.contains(name) ? name : category);
  } else if (cost.isEmpty()) {
    row.error = l.text(QStringLiteral("Cost price is required"), QStringLiteral("Bei ya gharama inahitajika"));
  } else if (!row.costPrice || *row.costPrice <= 0) {
    row.error = l.text(QStringLiteral("Cost price must be greater than 0"),
                       QStringLiteral("Bei ya gharama lazima iwe zaidi ya 0"));
  } else if (selling.isEmpty()) {
    row.error = l.text(QStringLiteral("Selling price is required"), QStringLiteral("Bei ya kuuza inahitajika"));
  } else if (!sellingRead || *sellingRead < 0) {
    row.error =
        l.text(QStringLiteral("Invalid selling price "), QStringLiteral("Bei ya kuuza si halali ")) + quoted(selling);
  } else if (!reorder.isEmpty() && !reorderRead) {
    row.error = l.text(QStringLiteral("Invalid reorder level "), QStringLiteral("Kiwango cha kuagiza tena si halali ")) +
                quoted(reorder);
  } else if (!stock.isEmpty() && (!stockRead || *stockRead < 0)) {
    row.error =
        l.text(QStringLiteral("Invalid initial stock "), QStringLiteral("Stoki ya awali si halali ")) + quoted(stock);
  } else if (expiry && !expiry->isEmpty() && !row.expiryDate) {
    row.error = l.text(QStringLiteral("Invalid expiry date "), QStringLiteral("Tarehe ya kuisha si halali ")) +
                quoted(*expiry);
  }
  // The selling price is set whenever the name and a positive cost are present and the selling
  // text reads. This holds even if a later check, or the formula check, gave an error.
  const bool earlierPassed = !name.isEmpty() && row.costPrice && *row.costPrice > 0;
  if (earlierPassed && sellingRead) row.sellingPrice = roundMoney(*sellingRead);
  return row;
}

QList<ParsedRow> parsedFromGrid(const AppLocalizations& l, const QList<BulkRow>& rows) {
  QList<ParsedRow> parsed;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const BulkGridRow& row = *rows[i];
    // Blank rows are skipped, but `i` still counts them. So rowNumber is the grid position plus 1,
    // and a row after one leading blank row is numbered 2.
    if (row.isBlank()) continue;
    std::optional<QString> expiry;
    // A picked date wins over leftover file text. An expiry that is whitespace only stays none and
    // is never reported as invalid.
    if (row.expiry)
      expiry = row.expiry->toString(QStringLiteral("yyyy-MM-dd"));
    else if (!row.expiryText.trimmed().isEmpty())
      expiry = row.expiryText.trimmed();
    parsed << validateFields(l, row.category.trimmed(), row.cost.trimmed(), row.name.trimmed(), row.reorder.trimmed(),
                             row.selling.trimmed(), row.stock.trimmed(), row.unit, expiry, int(i) + 1,
                             row.fileFormulas);
  }
  return parsed;
}

int validCount(const QList<ParsedRow>& parsed) {
  return int(std::count_if(parsed.cbegin(), parsed.cend(), [](const ParsedRow& r) { return r.isValid(); }));
}

// Keys with nothing to say are left out: the category when there is none, the initial quantity
// unless it is above 0, and the expiry when there is none. A missing cost is sent as 0.
OrderedJsonObject bulkItem(const ParsedRow& row) {
  OrderedJsonObject item;
  item.insert(QStringLiteral("name"), row.name);
  item.insert(QStringLiteral("unit"), row.unit);
  item.insert(QStringLiteral("selling_price"), row.sellingPrice);
  item.insert(QStringLiteral("cost_price"), row.costPrice.value_or(0.0));
  item.insert(QStringLiteral("reorder_level"), row.reorderLevel);
  item.insert(QStringLiteral("is_active"), true);
  if (row.categoryName) item.insert(QStringLiteral("category"), *row.categoryName);
  if (row.initialStock > 0) item.insert(QStringLiteral("initial_quantity"), row.initialStock);
  if (row.expiryDate) item.insert(QStringLiteral("expiry_date"), *row.expiryDate);
  return item;
}

CsvRows rowsFromCsv(CsvReader& reader) {
  CsvRows out;
  // The first record is skipped even if it holds product data.
  if (!reader.next()) return out;  // the header, whatever it holds
  while (const std::optional<QStringList> next = reader.next()) {
    const QStringList& record = *next;
    auto cell = [&record](int index) { return index < record.size() ? cleanCell(record[index]) : QString(); };
    bool blank = true;
    // Blankness is judged on the raw fields, before cleanCell, so a record of only control
    // characters counts as non-blank.
    for (const QString& field : record)
      if (!field.trimmed().isEmpty()) blank = false;
    if (blank) continue;
    // After 100 rows, the next non-blank record sets `cut` and stops reading. Blank records past
    // the limit never set it.
    if (out.rows.size() >= maxRows) {
      out.cut = true;
      break;
    }
    // Positions follow the template's header: 0 category, 1 name, 2 unit, 3 cost, 4 selling, 5
    // reorder, 6 stock, 7 expiry.
    out.rows << BulkGridRow::fromCells(cell(0), cell(3), cell(7), cell(1), cell(5), cell(4), cell(6), cell(2));
  }
  return out;
}

CsvRows loadCsvFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw FileUnreadable(file.errorString().toStdString());
  // The size is checked before reading, so an oversized file is refused without being loaded.
  if (file.size() > maxFileBytes) throw FileTooLarge();
  // Read one byte past the limit: a file that grew since its size was asked is still refused.
  const QByteArray bytes = file.read(maxFileBytes + 1);
  if (file.error() != QFileDevice::NoError) throw FileUnreadable(file.errorString().toStdString());
  if (bytes.size() > maxFileBytes) throw FileTooLarge();
  CsvReader reader(bytes);
  return rowsFromCsv(reader);
}

// The first record is the header that rowsFromCsv skips, and its column order is the one
// rowsFromCsv reads.
QByteArray templateCsv() {
  return writeCsv({{"Category", "Product Name *", "Unit", "Cost Price *", "Selling Price *", "Reorder Level",
                    "Initial Stock", "Expiry Date"},
                   {"Electronics", "USB-C Cable", "pcs", "5000", "12000", "10", "50", ""},
                   {"Pharmacy", "Paracetamol 500mg", "box", "3000", "5000", "5", "20", "2027-06-30"},
                   {"Groceries", "Sugar 1kg", "kg", "2500", "4000", "20", "100", ""}});
}

}  // namespace bulk
