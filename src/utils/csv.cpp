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

QString decodeCsvText(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      qsizetype end = i + 1;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
      text.append(QLatin1StringView(bytes.constData() + i, end - i));
      i = end;
      continue;
    }
    char32_t code = 0;
    const int length = utf8Sequence(bytes, i, code);
    if (length == 0) {
      text.append(QChar(lead));  // not UTF-8: the byte stands for itself
      ++i;
      continue;
    }
    const char32_t one[1] = {code};
    text.append(QString::fromUcs4(one, 1));
    i += length;
  }
  return text;
}

QList<QStringList> readCsvText(const QString& text) {
  QList<QStringList> records;
  QStringList record;
  QString field;
  bool fieldStarted = false;  // something of the current field has been read (a quote too)
  bool recordOpen = false;    // something of the current record has been read
  int line = 1;
  const QChar* d = text.constData();
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = d[i];
    if (c == u'"' && !fieldStarted) {
      // A quoted part, only at a field's start: runs to the next quote that is not doubled.
      const int quoteLine = line;
      fieldStarted = recordOpen = true;
      ++i;
      for (;;) {
        const qsizetype close = text.indexOf(u'"', i);
        if (close < 0) throw CsvUnclosedQuote(quoteLine);
        for (qsizetype k = i; k < close; ++k)
          if (d[k] == u'\n' || (d[k] == u'\r' && !(k + 1 < n && d[k + 1] == u'\n'))) ++line;
        field.append(d + i, close - i);
        if (close + 1 < n && d[close + 1] == u'"') {
          field.append(u'"');
          i = close + 2;
          continue;
        }
        i = close + 1;
        break;
      }
      continue;
    }
    if (c == u',') {
      record.append(field);
      field.clear();
      fieldStarted = false;
      recordOpen = true;
      ++i;
      continue;
    }
    if (c == u'\n' || c == u'\r') {
      i += (c == u'\r' && i + 1 < n && d[i + 1] == u'\n') ? 2 : 1;
      record.append(field);
      records.append(record);
      record.clear();
      field.clear();
      fieldStarted = recordOpen = false;
      ++line;
      continue;
    }
    // Plain text up to the next separator or line end; a quote here is text.
    qsizetype end = i + 1;
    while (end < n && d[end] != u',' && d[end] != u'\n' && d[end] != u'\r') ++end;
    field.append(d + i, end - i);
    fieldStarted = recordOpen = true;
    i = end;
  }
  if (recordOpen) {
    record.append(field);
    records.append(record);
  }
  return records;
}

QList<QStringList> readCsv(const QByteArray& bytes) { return readCsvText(decodeCsvText(bytes)); }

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
