#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Our own small CSV reader and writer for the product import and its template. Every field
// stays text (a product code "0012" keeps its zeros), and a line end inside quotes is text too.
//
//   const QList<QStringList> records = readCsv(bytes);   // throws CsvUnclosedQuote
//   const QByteArray file = writeCsv({{"Category", "Product Name *"}, {"Food", "Rice, 5kg"}});

// A quoted field that the text never closes; `line` is where its quote opened, counted from 1.
class CsvUnclosedQuote : public std::runtime_error {
 public:
  explicit CsvUnclosedQuote(int line);
  int line() const { return line_; }

 private:
  int line_;
};

// The text of a file's bytes: a UTF-8 byte-order mark is dropped, valid UTF-8 sequences are
// decoded, and every other byte becomes the character of the same code (0 to 255), so a file
// saved in Latin-1 still reads letter by letter.
QString decodeCsvText(const QByteArray& bytes);

// The records of `text`. Fields are separated by ","; a field may be enclosed in double quotes,
// inside which commas and line ends are plain text and a doubled double quote stands for one;
// characters after the closing quote stay in the field, and a quote inside an unquoted field is
// plain text. Outside quotes LF, CR LF and a lone CR each end a record; a line end at the very
// end adds no record, and an empty line gives a record of one empty field. An empty text gives
// no record. Throws CsvUnclosedQuote.
QList<QStringList> readCsvText(const QString& text);
// readCsvText of decodeCsvText.
QList<QStringList> readCsv(const QByteArray& bytes);

// The same reading one record at a time, for a caller that keeps only the first records: the
// bytes are decoded slice by slice as the records need them, and nothing after the last record
// asked for is decoded or split.
//
//   CsvReader reader(bytes);
//   while (std::optional<QStringList> record = reader.next()) ...
class CsvReader {
 public:
  // Reads `bytes` as decodeCsvText decodes them.
  explicit CsvReader(QByteArray bytes);
  // Reads a text already decoded.
  static CsvReader ofText(QString text);

  // The next record, or none after the last. Throws CsvUnclosedQuote.
  std::optional<QStringList> next();
  // The line the next record starts on, counted from 1.
  int line() const { return line_; }

 private:
  CsvReader() = default;
  // Decodes the next slice of the bytes onto the text; false when all are decoded.
  bool decodeMore();
  // Whether the text has a character at `i`, decoding more when needed.
  bool has(qsizetype i);

  QByteArray bytes_;
  qsizetype decoded_ = 0;  // bytes decoded so far
  QString text_;           // decoded and not yet read, from `at_`
  qsizetype at_ = 0;
  int line_ = 1;
};

// Fields separated by ",", records by CR LF, no line end after the last record; a field holding a
// comma, a double quote, a CR or an LF is enclosed in double quotes, with each double quote doubled.
// The text goes out as UTF-8 (plain ASCII stays one byte per character).
QByteArray writeCsv(const QList<QStringList>& records);
