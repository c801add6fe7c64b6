#include "utils/csv.h"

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

// Appends the text of `n` bytes at `bytes` + `from` (no byte-order mark handling).
void appendDecoded(QString& text, const QByteArray& bytes, qsizetype from, qsizetype to) {
  qsizetype i = from;
  while (i < to) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      qsizetype end = i + 1;
      while (end < to && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
      text.append(QLatin1StringView(bytes.constData() + i, end - i));
      i = end;
      continue;
    }
    char32_t code = 0;
    const int length = utf8Sequence(bytes, i, code);
    if (length == 0 || i + length > to) {
      text.append(QChar(lead));  // not UTF-8: the byte stands for itself
      ++i;
      continue;
    }
    const char32_t one[1] = {code};
    text.append(QString::fromUcs4(one, 1));
    i += length;
  }
}

bool hasByteOrderMark(const QByteArray& bytes) { return bytes.startsWith("\xEF\xBB\xBF"); }

// How many bytes one step of CsvReader decodes, at least: it stops after the next LF, which is
// never inside a UTF-8 sequence, so a slice decodes as the whole text would.
constexpr qsizetype decodeSlice = 64 * 1024;

}  // namespace

QString decodeCsvText(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  appendDecoded(text, bytes, hasByteOrderMark(bytes) ? 3 : 0, bytes.size());
  return text;
}

CsvReader::CsvReader(QByteArray bytes) : bytes_(std::move(bytes)), decoded_(hasByteOrderMark(bytes_) ? 3 : 0) {}

CsvReader CsvReader::ofText(QString text) {
  CsvReader reader;
  reader.text_ = std::move(text);
  return reader;
}

bool CsvReader::decodeMore() {
  if (decoded_ >= bytes_.size()) return false;
  qsizetype end = decoded_ + decodeSlice;
  if (end >= bytes_.size()) {
    end = bytes_.size();
  } else {
    const qsizetype lf = bytes_.indexOf('\n', end);
    end = lf < 0 ? bytes_.size() : lf + 1;
  }
  appendDecoded(text_, bytes_, decoded_, end);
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
      record.append(field);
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
      record.append(field);
      field.clear();
      fieldStarted = false;
      ++at_;
      continue;
    }
    if (c == u'\n' || c == u'\r') {
      at_ += (c == u'\r' && has(at_ + 1) && text_[at_ + 1] == u'\n') ? 2 : 1;
      record.append(field);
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

QByteArray writeCsv(const QList<QStringList>& records) {
  QString text;
  for (qsizetype r = 0; r < records.size(); ++r) {
    if (r > 0) text.append(QStringLiteral("\r\n"));
    const QStringList& record = records[r];
    for (qsizetype f = 0; f < record.size(); ++f) {
      if (f > 0) text.append(u',');
      QString field = record[f];
      if (field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
      }
      text.append(field);
    }
  }
  return text.toUtf8();
}
