#include "utils/csv.h"

#include <QRegularExpression>

CsvUnclosedQuote::CsvUnclosedQuote(int line)
    : std::runtime_error("quote opened on line " + std::to_string(line) + " is not closed"), line_(line) {}

namespace {

// The length of the valid UTF-8 sequence at `i` and its code point, or 0 when the byte there
// does not start one (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF,
// or a sequence cut short).
int utf8Sequence(const QByteArray& bytes, qsizetype i, char32_t& code) {
  const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
  const unsigned char lead = byte(i);
  int length = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

namespace {

// The line, counted from 1, that the unit at `at` stands on: LF, CR LF and a lone CR each end one.
template <class Unit>
int lineAt(const Unit* units, qsizetype at) {
  int line = 1;
  for (qsizetype k = 0; k < at; ++k)
    if (units[k] == Unit('\n') || (units[k] == Unit('\r') && units[k + 1] != Unit('\n'))) ++line;
  return line;
}

// The replacement character: a letter a converter before us could not read.
constexpr char32_t lostLetter = 0xFFFD;

// Appends the text of the UTF-8 bytes from `from` to `to` (no byte-order mark handling); throws at
// the first byte that does not read.
void appendUtf8(QString& text, const QByteArray& bytes, qsizetype from, qsizetype to) {
  const char* data = bytes.constData();
  qsizetype i = from;
  while (i < to) {
    qsizetype end = i;
    while (end < to && static_cast<unsigned char>(data[end]) < 0x80 && data[end] != '\0') ++end;
    if (end > i) {
      text.append(QLatin1StringView(data + i, end - i));
      i = end;
      continue;
    }
    char32_t code = 0;
    const int length = data[i] == '\0' ? 0 : utf8Sequence(bytes, i, code);
    if (length == 0 || i + length > to || code == lostLetter) throw CsvUnreadableText(lineAt(data, i));
    const char32_t one[1] = {code};
    text.append(QString::fromUcs4(one, 1));
    i += length;
  }
}

// The text of the UTF-16 units after a two-byte byte-order mark; throws at the first unit that does
// not read (a lone surrogate, a NUL, the replacement character) or at an odd last byte.
QString utf16Text(const QByteArray& bytes, bool bigEnd) {
  const qsizetype count = (bytes.size() - 2) / 2;
  QString text(count, Qt::Uninitialized);
  auto* units = reinterpret_cast<char16_t*>(text.data());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2;
  for (qsizetype k = 0; k < count; ++k)
    units[k] = bigEnd ? char16_t(b[2 * k] << 8 | b[2 * k + 1]) : char16_t(b[2 * k + 1] << 8 | b[2 * k]);
  for (qsizetype k = 0; k < count; ++k) {
    const char16_t unit = units[k];
    bool unread = unit == 0 || unit == lostLetter || QChar::isLowSurrogate(unit);
    if (QChar::isHighSurrogate(unit)) {
      unread = k + 1 == count || !QChar::isLowSurrogate(units[k + 1]);
      if (!unread) ++k;
    }
    if (unread) throw CsvUnreadableText(lineAt(units, k));
  }
  if (bytes.size() % 2 == 1) throw CsvUnreadableText(lineAt(units, count));
  return text;
}

bool isFormulaStart(QChar c) { return c == u'=' || c == u'+' || c == u'-' || c == u'@'; }

// The length of the single quotes `field` starts with.
qsizetype leadingQuotes(const QString& field) {
  qsizetype k = 0;
  while (k < field.size() && field[k] == u'\'') ++k;
  return k;
}

// Adds a field read whole to `record`, without the text mark writeCsv puts before a formula.
void appendField(QStringList& record, QString& field) {
  const qsizetype quotes = leadingQuotes(field);
  if (quotes > 0 && quotes < field.size() && isFormulaStart(field[quotes])) field.remove(0, 1);
  record.append(field);
}

// How many bytes one step of CsvReader decodes, at least: it stops after the next LF, which is
// never inside a UTF-8 sequence, so a slice decodes as the whole text would.
constexpr qsizetype decodeSlice = 64 * 1024;

}  // namespace

CsvUnreadableText::CsvUnreadableText(int line)
    : std::runtime_error("line " + std::to_string(line) + " is not readable text"), line_(line) {}

QString decodeCsvText(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE")) return utf16Text(bytes, false);
  if (bytes.startsWith("\xFE\xFF")) return utf16Text(bytes, true);
  QString text;
  text.reserve(bytes.size());
  appendUtf8(text, bytes, bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0, bytes.size());
  return text;
}

CsvReader::CsvReader(QByteArray bytes) : bytes_(std::move(bytes)) {
  if (bytes_.startsWith("\xFF\xFE"))
    encoding_ = Encoding::utf16le;
  else if (bytes_.startsWith("\xFE\xFF"))
    encoding_ = Encoding::utf16be;
  else if (bytes_.startsWith("\xEF\xBB\xBF"))
    decoded_ = 3;
}

CsvReader CsvReader::ofText(QString text) {
  CsvReader reader;
  reader.text_ = std::move(text);
  return reader;
}

bool CsvReader::decodeMore() {
  if (decoded_ >= bytes_.size()) return false;
  if (encoding_ != Encoding::utf8) {
    text_.append(utf16Text(bytes_, encoding_ == Encoding::utf16be));
    decoded_ = bytes_.size();
    return true;
  }
  qsizetype end = decoded_ + decodeSlice;
  if (end >= bytes_.size()) {
    end = bytes_.size();
  } else {
    const qsizetype lf = bytes_.indexOf('\n', end);
    end = lf < 0 ? bytes_.size() : lf + 1;
  }
  appendUtf8(text_, bytes_, decoded_, end);
  decoded_ = end;
  return true;
}

bool CsvReader::has(qsizetype i) {
  while (i >= text_.size())
    if (!decodeMore()) return false;
  return true;
}

std::optional<QStringList> CsvReader::next() {
  if (at_ >= decodeSlice) {  // what was read goes, so the text held stays about one slice long
    text_.remove(0, at_);
    at_ = 0;
  }
  if (!has(at_)) return std::nullopt;
  QStringList record;
  QString field;
  bool fieldStarted = false;  // something of the current field has been read (a quote too)
  for (;;) {
    if (!has(at_)) {  // the text ends the record
      appendField(record, field);
      return record;
    }
    const QChar c = text_[at_];
    if (c == u'"' && !fieldStarted) {
      // A quoted part, only at a field's start: runs to the next quote that is not doubled.
      const int quoteLine = line_;
      fieldStarted = true;
      ++at_;
      for (;;) {
        qsizetype close = text_.indexOf(u'"', at_);
        while (close < 0) {
          const qsizetype searched = text_.size();
          if (!decodeMore()) throw CsvUnclosedQuote(quoteLine);
          close = text_.indexOf(u'"', searched);
        }
        const QChar* d = text_.constData();
        for (qsizetype k = at_; k < close; ++k)
          if (d[k] == u'\n' || (d[k] == u'\r' && d[k + 1] != u'\n')) ++line_;  // d[close] is the quote
        field.append(d + at_, close - at_);
        if (has(close + 1) && text_[close + 1] == u'"') {
          field.append(u'"');
          at_ = close + 2;
          continue;
        }
        at_ = close + 1;
        break;
      }
      continue;
    }
    if (c == u',') {
      appendField(record, field);
      field.clear();
      fieldStarted = false;
      ++at_;
      continue;
    }
    if (c == u'\n' || c == u'\r') {
      at_ += (c == u'\r' && has(at_ + 1) && text_[at_ + 1] == u'\n') ? 2 : 1;
      appendField(record, field);
      ++line_;
      return record;
    }
    // Plain text up to the next separator or line end; a quote here is text.
    qsizetype end = at_ + 1;
    for (;;) {
      while (end < text_.size() && text_[end] != u',' && text_[end] != u'\n' && text_[end] != u'\r') ++end;
      if (end < text_.size() || !decodeMore()) break;
    }
    field.append(text_.constData() + at_, end - at_);
    fieldStarted = true;
    at_ = end;
  }
}

namespace {

QList<QStringList> readAll(CsvReader reader) {
  QList<QStringList> records;
  while (std::optional<QStringList> record = reader.next()) records.append(std::move(*record));
  return records;
}

}  // namespace

QList<QStringList> readCsvText(const QString& text) { return readAll(CsvReader::ofText(text)); }

QList<QStringList> readCsv(const QByteArray& bytes) { return readAll(CsvReader(bytes)); }

namespace {

// Whether a spreadsheet would run `field` as a formula: it starts with "=", "+", "-" or "@" after
// any single quotes (so that a field that starts with the mark already keeps it when read back),
// and it is not a plain number, which runs as itself.
bool needsTextMark(const QString& field) {
  const qsizetype quotes = leadingQuotes(field);
  if (quotes == field.size() || !isFormulaStart(field[quotes])) return false;
  static const QRegularExpression plainNumber(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
  return !plainNumber.match(field).hasMatch();
}

}  // namespace

QByteArray writeCsv(const QList<QStringList>& records) {
  QString text;
  for (qsizetype r = 0; r < records.size(); ++r) {
    if (r > 0) text.append(QStringLiteral("\r\n"));
    const QStringList& record = records[r];
    for (qsizetype f = 0; f < record.size(); ++f) {
      if (f > 0) text.append(u',');
      QString field = record[f];
      // A single quote, not a tab: spreadsheets take the quote as "this cell is text", while a
      // leading tab is among the characters some of them drop before they evaluate a cell.
      if (needsTextMark(field)) field.prepend(u'\'');
      if (field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
      }
      text.append(field);
    }
  }
  return text.toUtf8();
}
