#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

#include "utils/ordered_json.h"

class AppLocalizations;
class CsvReader;

// One editable row of the bulk entry grid. The screen's list owns the rows (shared, so an import
// can tell the rows it sent from rows added or removed meanwhile); the grid edits them in place.
struct BulkGridRow {
  QString name;
  QString category;
  QString cost;
  QString selling;
  QString reorder;
  QString stock;
  QString unit = QStringLiteral("pcs");
  std::optional<QDate> expiry;
  // An expiry from a file that does not read as a date: shown in the date cell and refused by the
  // validation until a date is picked.
  QString expiryText;
  // The name and category texts a file gave as spreadsheet formula calls: refused while the cell
  // still holds one. A person's own typing is never refused for its first character.
  QStringList fileFormulas;

  // A row made of one CSV record's cells (already trimmed): the texts as they are, the unit
  // matched to an offered code whatever its letter case ("pcs" when none matches), the expiry
  // read as an ISO-8601 date or date and time, a name or category that is a formula call noted.
  static BulkGridRow fromCells(const QString& category, const QString& cost, const QString& expiry, const QString& name,
                               const QString& reorder, const QString& selling, const QString& stock,
                               const QString& unit);
  // No text (the unit aside) and no expiry.
  bool isBlank() const;

  bool operator==(const BulkGridRow&) const = default;
};

using BulkRow = std::shared_ptr<BulkGridRow>;

// A non-blank row as the validation reads it; valid when `error` is none.
struct ParsedRow {
  int rowNumber = 0;  // the row's position in the grid plus 1
  std::optional<QString> categoryName;
  QString name;
  QString unit;
  std::optional<double> costPrice;
  double sellingPrice = 0.0;
  qint64 reorderLevel = 0;
  double initialStock = 0.0;
  std::optional<QString> expiryDate;  // "YYYY-MM-DD"
  std::optional<QString> error;

  bool isValid() const { return !error.has_value(); }
};

namespace bulk {

inline constexpr int maxRows = 100;
inline constexpr int startRows = 5;
inline constexpr qint64 maxFileBytes = 1024 * 1024;

// A CSV cell as the grid takes it: control characters (a NUL, bytes that were no UTF-8) removed,
// a tab or line end inside the cell made a space, and trimmed.
QString cleanCell(const QString& text);
// Whether a cell is a spreadsheet formula call, which no honest name is: "=", maybe a sign, and a
// function's name before "(" (=HYPERLINK("…"), =-SUM(A1)), or a link to another program, "=", maybe
// some numbers and operators, a program's name, "|" and later "!" (=cmd|' /C calc'!A0). "=5 kg",
// "+255 Airtime", "-Mkate-" and "@Home Tea" are names.
bool isFormulaCall(const QString& text);

// "YYYY-MM-DD" of an ISO-8601 date or date and time; none for an empty or unread text.
std::optional<QString> parseExpiry(const std::optional<QString>& text);

// Checks one row's trimmed texts; the first failing check gives the error, in the language of `l`.
// A name or category among `fileFormulas` (a file's formula calls, BulkGridRow) is refused.
ParsedRow validateFields(const AppLocalizations& l, const QString& category, const QString& cost, const QString& name,
                         const QString& reorder, const QString& selling, const QString& stock, const QString& unit,
                         const std::optional<QString>& expiry, int rowNumber, const QStringList& fileFormulas = {});
// One entry per non-blank row, in grid order, numbered by grid position.
QList<ParsedRow> parsedFromGrid(const AppLocalizations& l, const QList<BulkRow>& rows);
int validCount(const QList<ParsedRow>& parsed);

// The request item of a valid row, its keys in the server's order.
OrderedJsonObject bulkItem(const ParsedRow& row);

// The product rows of a CSV file's records: the header skipped, blank records skipped, fields by
// position, at most maxRows rows (`cut` tells that more followed). Reading stops at the first
// non-blank record past the limit: what follows it is never read.
struct CsvRows {
  QList<BulkGridRow> rows;
  bool cut = false;
};
CsvRows rowsFromCsv(CsvReader& reader);

// A file over maxFileBytes.
class FileTooLarge : public std::runtime_error {
 public:
  FileTooLarge() : std::runtime_error("file too large") {}
};
// A file that could not be opened or read.
class FileUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the file at `path` into rows; slow, so it runs on a worker thread. Throws FileTooLarge,
// FileUnreadable, CsvUnclosedQuote and CsvUnreadableText.
CsvRows loadCsvFile(const QString& path);

// The template's bytes: the header and three example products.
QByteArray templateCsv();

}  // namespace bulk
