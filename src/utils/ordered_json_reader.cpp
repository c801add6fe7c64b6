/*
 * A hand-written recursive-descent parser reads UTF-8 JSON bytes into an OrderedJson tree whose
 * object members keep their order, and OrderedJson writes that tree back as compact JSON or
 * converts it to a QJsonValue. Parsing is strict: any deviation throws OrderedJsonError with the
 * byte offset where the cursor stood. Depth is capped so that deep nesting fails instead of
 * exhausting the stack, and toJson escapes strings itself through writeString.
 */
#include "utils/ordered_json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Example: "JSON: key expected at offset 12".
std::string errorText(const char* reason, qsizetype offset) {
  return std::string("JSON: ") + reason + " at offset " + std::to_string(offset);
}

// Encodes one code point as 1 to 4 bytes: U+00E9 gives C3 A9, and U+1F600 gives F0 9F 98 80.
// parseString never passes a surrogate half here, having replaced any with U+FFFD.
void appendUtf8(QByteArray& out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

void writeString(QByteArray& out, const QString& text) {
  out += '"';
  qsizetype run = 0;  // start of the characters not yet written, which need no escape
  auto flush = [&](qsizetype end) {
    if (end > run) out += QStringView(text).mid(run, end - run).toUtf8();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    const char* escape = nullptr;
    char buffer[8];
    switch (u) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\b': escape = "\\b"; break;
      case '\f': escape = "\\f"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      default:
        if (u < 0x20) {
          std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(u));
          escape = buffer;
        }
    }
    if (!escape) continue;
    // Writes the unescaped run before this character; the run then restarts just past it.
    flush(i);
    out += escape;
    run = i + 1;
  }
  flush(text.size());
  out += '"';
}

}  // namespace

OrderedJsonError::OrderedJsonError(const char* reason, qsizetype offset)
    : std::runtime_error(errorText(reason, offset)), offset_(offset) {}

// Recursive descent over the UTF-8 bytes.
class OrderedJsonParser {
 public:
  // Keeps raw pointers into `text`, which must outlive the parser.
  explicit OrderedJsonParser(const QByteArray& text) : begin_(text.constData()), p_(begin_), end_(begin_ + text.size()) {}

  // The input must hold exactly one value with only whitespace around it: "1 2" fails with "text
  // after the value".
  OrderedJson document() {
    skipSpace();
    OrderedJson value = parseValue(0);
    skipSpace();
    if (p_ != end_) fail("text after the value");
    return value;
  }

 private:
  // Each object or array level adds one to the depth; beyond 512, parsing fails rather than
  // recursing further.
  static constexpr int kMaxDepth = 512;

  [[noreturn]] void fail(const char* reason) const { throw OrderedJsonError(reason, p_ - begin_); }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // Matches the whole word only; what follows is judged by the caller, so "truex" in a list fails
  // there with "',' or ']' expected".
  void expectWord(const char* word, size_t length) {
    if (size_t(end_ - p_) < length || std::char_traits<char>::compare(p_, word, length) != 0) fail("unknown word");
    p_ += length;
  }

  OrderedJson parseValue(int depth) {
    if (p_ == end_) fail("value missing");
    OrderedJson value;
    switch (*p_) {
      case '{':
        return parseObject(depth + 1);
      case '[':
        return parseArray(depth + 1);
      case '"':
        value.type_ = OrderedJson::Type::string;
        value.string_ = parseString();
        return value;
      case 't':
        expectWord("true", 4);
        return OrderedJson::fromBool(true);
      case 'f':
        expectWord("false", 5);
        return OrderedJson::fromBool(false);
      case 'n':
        expectWord("null", 4);
        return value;
      // Any other first byte is left to parseNumber, which reports "value expected" for input like
      // "x".
      default:
        return OrderedJson::fromNumber(parseNumber());
    }
  }

  // A duplicate key replaces the earlier value at the earlier position, and a trailing comma as in
  // {"a":1,} fails with "key expected".
  OrderedJson parseObject(int depth) {
    if (depth > kMaxDepth) fail("nested too deeply");
    ++p_;  // {
    OrderedJson object = OrderedJson::object();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return object;
    }
    while (true) {
      skipSpace();
      if (p_ == end_ || *p_ != '"') fail("key expected");
      QString key = parseString();
      skipSpace();
      if (p_ == end_ || *p_ != ':') fail("':' expected");
      ++p_;
      skipSpace();
      OrderedJson value = parseValue(depth);
      object.insert(std::move(key), std::move(value));
      skipSpace();
      if (p_ == end_) fail("'}' expected");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') fail("',' or '}' expected");
      ++p_;
      return object;
    }
  }

  // A trailing comma as in [1,] sends ']' to parseValue, which fails with "value expected".
  OrderedJson parseArray(int depth) {
    if (depth > kMaxDepth) fail("nested too deeply");
    ++p_;  // [
    std::vector<OrderedJson> elements;
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return OrderedJson::array();
    }
    while (true) {
      skipSpace();
      elements.push_back(parseValue(depth));
      skipSpace();
      if (p_ == end_) fail("']' expected");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') fail("',' or ']' expected");
      ++p_;
      return OrderedJson::array(std::move(elements));
    }
  }

  // Reads exactly four hex digits in either case; the reported offset is just past the bad
  // character.
  unsigned hex4() {
    if (end_ - p_ < 4) fail("short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      code <<= 4;
      if (c >= '0' && c <= '9') code |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') code |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= unsigned(c - 'A' + 10);
      else fail("bad \\u escape");
    }
    return code;
  }

  // Fast path: a text without escapes or control bytes is converted with one fromUtf8 call over
  // the input bytes. Otherwise the bytes scanned so far are copied and the rest is decoded one
  // byte or escape at a time, converting once at the closing quote.
  QString parseString() {
    ++p_;  // "
    const char* start = p_;
    // Most texts have no escape: one conversion of the bytes as they are.
    while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
    if (p_ == end_) fail("unterminated text");
    if (*p_ == '"') {
      const QString text = QString::fromUtf8(start, p_ - start);
      ++p_;
      return text;
    }
    QByteArray bytes(start, p_ - start);
    while (true) {
      if (p_ == end_) fail("unterminated text");
      const char c = *p_;
      if (c == '"') {
        ++p_;
        return QString::fromUtf8(bytes);
      }
      // Raw bytes below 0x20 are refused here, just as the fast loop stops on them.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in text");
      if (c != '\\') {
        bytes += c;
        ++p_;
        continue;
      }
      ++p_;
      if (p_ == end_) fail("unterminated text");
      const char escape = *p_++;
      switch (escape) {
        case '"': bytes += '"'; break;
        case '\\': bytes += '\\'; break;
        case '/': bytes += '/'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'u': {
          char32_t code = hex4();
          if (code >= 0xD800 && code <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* mark = p_;
            p_ += 2;
            const unsigned low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            else p_ = mark;
          }
          if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;  // a lone half of a pair
          appendUtf8(bytes, code);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  // Checks the JSON number grammar before converting: no leading '+', a leading zero ends the
  // integer part (so "01" leaves "1" for the caller to reject), and a fraction or exponent needs
  // at least one digit. from_chars then reads exactly the scanned span.
  double parseNumber() {
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_) fail("number expected");
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      fail("value expected");
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') fail("digit expected");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') fail("digit expected");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    double value = 0.0;
    const auto result = std::from_chars(start, p_, value);
    // from_chars reports out of range for both overflow and underflow; strtod tells them apart.
    // "1e400" fails with the offset set back to the number's start, while "1e-400" reads as 0.
    if (result.ec == std::errc::result_out_of_range) {
      // Too large for a double: infinite, which JSON cannot carry; too small: zero.
      const bool huge = std::strtod(std::string(start, p_).c_str(), nullptr) != 0.0;
      if (huge) {
        p_ = start;
        fail("number out of range");
      }
      return 0.0;
    }
    if (result.ec != std::errc()) fail("bad number");
    return value;
  }

  // Start of the input, kept only to compute error offsets.
  const char* begin_;
  const char* p_;
  const char* end_;
};

OrderedJson OrderedJson::fromBool(bool value) {
  OrderedJson v;
  v.type_ = Type::boolean;
  v.bool_ = value;
  return v;
}

OrderedJson OrderedJson::fromNumber(double value) {
  OrderedJson v;
  v.type_ = Type::number;
  v.number_ = value;
  return v;
}

OrderedJson OrderedJson::fromString(QString value) {
  OrderedJson v;
  v.type_ = Type::string;
  v.string_ = std::move(value);
  return v;
}

OrderedJson OrderedJson::array(std::vector<OrderedJson> elements) {
  OrderedJson v;
  v.type_ = Type::array;
  v.elements_ = std::move(elements);
  return v;
}

// Members go through insert, so a repeated key keeps its first position and its last value.
OrderedJson OrderedJson::object(std::vector<Member> members) {
  OrderedJson v;
  v.type_ = Type::object;
  for (Member& m : members) v.insert(std::move(m.first), std::move(m.second));
  return v;
}

OrderedJson OrderedJson::parse(const QByteArray& text) { return OrderedJsonParser(text).document(); }

// Linear search; gives null when this value is not an object or lacks the key.
const OrderedJson* OrderedJson::member(QStringView key) const {
  if (type_ != Type::object) return nullptr;
  for (const Member& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

const OrderedJson* OrderedJson::member(QLatin1String key) const {
  if (type_ != Type::object) return nullptr;
  for (const Member& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

void OrderedJson::insert(QString key, OrderedJson value) {
  for (Member& m : members_) {
    if (m.first == key) {
      m.second = std::move(value);
      return;
    }
  }
  members_.emplace_back(std::move(key), std::move(value));
}

// Member order is lost here, since QJsonObject sorts its keys.
QJsonValue OrderedJson::toJsonValue() const {
  switch (type_) {
    case Type::null: return QJsonValue(QJsonValue::Null);
    case Type::boolean: return QJsonValue(bool_);
    case Type::number: return QJsonValue(number_);
    case Type::string: return QJsonValue(string_);
    case Type::array: {
      QJsonArray array;
      for (const OrderedJson& e : elements_) array.append(e.toJsonValue());
      return array;
    }
    case Type::object: {
      QJsonObject object;
      for (const Member& m : members_) object.insert(m.first, m.second.toJsonValue());
      return object;
    }
  }
  return {};
}

QByteArray OrderedJson::toJson() const {
  QByteArray out;
  switch (type_) {
    case Type::null: out = "null"; break;
    case Type::boolean: out = bool_ ? "true" : "false"; break;
    // Numbers use the shortest text that reads back: 5 gives "5", and 0.1 gives "0.1".
    case Type::number: out = QString::number(number_, 'g', QLocale::FloatingPointShortest).toUtf8(); break;
    case Type::string: writeString(out, string_); break;
    case Type::array:
      out += '[';
      for (size_t i = 0; i < elements_.size(); ++i) {
        if (i) out += ',';
        out += elements_[i].toJson();
      }
      out += ']';
      break;
    case Type::object:
      out += '{';
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i) out += ',';
        writeString(out, members_[i].first);
        out += ':';
        out += members_[i].second.toJson();
      }
      out += '}';
      break;
  }
  return out;
}

// Values of different kinds are never equal; arrays and objects compare element by element in
// order, so the same members in another order are unequal.
bool OrderedJson::operator==(const OrderedJson& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::null: return true;
    case Type::boolean: return bool_ == o.bool_;
    case Type::number: return number_ == o.number_;
    case Type::string: return string_ == o.string_;
    case Type::array: return elements_ == o.elements_;
    case Type::object: return members_ == o.members_;
  }
  return false;
}
