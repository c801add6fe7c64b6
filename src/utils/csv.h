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
//   const QList<QStringList> records = readCsv(bytes);   // throws CsvUnclosedQuote, CsvUnreadableText
//   const QByteArray file = writeCsv({{"Category", "Product Name *"}, {"Food", "Rice, 5kg"}});

// A quoted field that the text never closes; `line` is where its quote opened, counted from 1.
class CsvUnclosedQuote : public std::runtime_error {
 public:
  explicit CsvUnclosedQuote(int line);
  int line() const { return line_; }

 private:
  int line_;
};

// A file whose text cannot be read for sure; `line` is the first line that does not read, counted
// from 1 (LF, CR LF and a lone CR each end one).
class CsvUnreadableText : public std::runtime_error {
 public:
  explicit CsvUnreadableText(int line);
  int line() const { return line_; }

 private:
  int line_;
};

// The text of a file's bytes: UTF-16 (little or big end first) when they start with its byte-order
// mark, otherwise UTF-8, with or without its mark, which is dropped. Nothing is guessed: bytes
// that are no UTF-8 (a file saved in Windows-1252 or Latin-1), UTF-16 cut short or with a lone
// surrogate, a NUL (a binary file) and U+FFFD (text already lost by an earlier conversion) throw
// CsvUnreadableText, so no letter is ever read as another.
QString decodeCsvText(const QByteArray& bytes);

// The records of `text`. Fields are separated by ","; a field may be enclosed in double quotes,
// inside which commas and line ends are plain text and a doubled double quote stands for one;
// characters after the closing quote stay in the field, and a quote inside an unquoted field is
// plain text. Outside quotes LF, CR LF and a lone CR each end a record; a line end at the very
// end adds no record, and an empty line gives a record of one empty field. An empty text gives
// no record. A field that starts with single quotes and then "=", "+", "-" or "@" loses its first
// quote: it is the mark writeCsv puts there. Throws CsvUnclosedQuote.
QList<QStringList> readCsvText(const QString& text);
// readCsvText of decodeCsvText. Throws CsvUnclosedQuote and CsvUnreadableText.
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

  // The next record, or none after the last. Throws CsvUnclosedQuote and CsvUnreadableText.
  std::optional<QStringList> next();
  // The line the next record starts on, counted from 1.
  int line() const { return line_; }

 private:
  CsvReader() = default;
  // Decodes the next slice of the bytes onto the text; false when all are decoded.
  bool decodeMore();
  // Whether the text has a character at `i`, decoding more when needed.
  bool has(qsizetype i);

  enum class Encoding { utf8, utf16le, utf16be };

  QByteArray bytes_;
  Encoding encoding_ = Encoding::utf8;  // UTF-16 is decoded whole at the first step
  qsizetype decoded_ = 0;               // bytes decoded so far
  QString text_;                        // decoded and not yet read, from `at_`
  qsizetype at_ = 0;
  int line_ = 1;
};

// Fields separated by ",", records by CR LF, no line end after the last record; a field holding a
// comma, a double quote, a CR or an LF is enclosed in double quotes, with each double quote doubled.
// A field that a spreadsheet would run as a formula (it starts with "=", "+", "-" or "@", after any
// single quotes) and that is not a plain number ("-5", "+255") goes out behind a single quote,
// which spreadsheets show as text and readCsv drops again: "+255 Airtime" is written '+255 Airtime.
// The text goes out as UTF-8 (plain ASCII stays one byte per character).
QByteArray writeCsv(const QList<QStringList>& records);
