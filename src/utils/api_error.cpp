/*
 * Turns anything thrown into a sentence for a person. An exception_ptr is rethrown to recover its
 * type. ApiException goes through its kind, then its response body, then its status code, then its
 * own message. Other exceptions and thrown strings lose a leading "Exception:" prefix. Any text
 * that looks like a dump of a request or of a transport exception is replaced by the caller's
 * fallback.
 */
#include "utils/api_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <string>

#include "utils/api_exception.h"
#include "utils/busy_file.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"
#include "utils/unreadable_answer.h"

namespace {

// A missing key reads as undefined, so it counts as absent just like JSON null; an empty string
// still counts as present.
bool present(const QJsonValue& v) { return !v.isNull() && !v.isUndefined(); }

// Removes one leading "Exception:" and the white space after it.
QString stripExceptionPrefix(const QString& text) {
  static const QRegularExpression prefix(QStringLiteral(R"(^Exception:\s*)"));
  QString result = text;
  // For example "Exception:  Network down" becomes "Network down".
  result.remove(prefix);
  return result;
}

}  // namespace

QString ApiError::message(std::exception_ptr error, const QString& fallback) {
  // A null exception pointer has nothing to describe.
  if (!error) return fallback;
  try {
    // Rethrowing is the only way to learn the thrown type, and the catch clauses below try each
    // supported one in turn; anything else, such as a thrown int, gives the fallback.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return message(e, fallback);
  } catch (const QString& text) {
    return message(text, fallback);
  } catch (const std::string& text) {
    return message(QString::fromStdString(text), fallback);
  } catch (const char* text) {
    return message(QString::fromUtf8(text), fallback);
  } catch (...) {
    return fallback;
  }
}

QString ApiError::message(const std::exception& error, const QString& fallback) {
  // ApiException is tested first, so for a transport error its kind and response decide even if it
  // would also match a later test.
  if (const auto* transport = dynamic_cast<const ApiException*>(&error))
    return fromTransportError(*transport, fallback);
  if (isBusyFile(error)) return busyFileText();
  // A reader's type error names keys and types, a text for the log rather than for a person.
  if (dynamic_cast<const JsonTypeError*>(&error)) return unreadableAnswerText();
  return fromExceptionText(QString::fromUtf8(error.what()), fallback);
}

QString ApiError::message(const QString& thrownText, const QString& fallback) {
  // Thrown strings skip the map-literal parsing that fromExceptionText applies to exception texts.
  return fromOtherValue(thrownText, fallback);
}

QString ApiError::fromExceptionText(const QString& text, const QString& fallback) {
  QString cleaned = stripExceptionPrefix(text).trimmed();
  // The literal text "null" is treated like an empty message.
  if (!cleaned.isEmpty() && cleaned != QLatin1String("null")) {
    // For example "Exception: {detail: Email taken}" is stripped to "{detail: Email taken}" and
    // yields "Email taken".
    if (const auto detail = fromMapLiteral(cleaned)) return *detail;
    // A map literal with no usable detail is returned as it is, unless it looks like a dump.
    if (!looksLikeTransportDump(cleaned)) return cleaned;
  }
  return fallback;
}

QString ApiError::fromOtherValue(const QString& text, const QString& fallback) {
  const QString trimmed = text.trimmed();
  // The dump test runs on the text before its prefix is stripped.
  if (!trimmed.isEmpty() && !looksLikeTransportDump(trimmed)) return stripExceptionPrefix(trimmed).trimmed();
  return fallback;
}

QString ApiError::fromTransportError(const ApiException& error, const QString& fallback) {
  // The three timeouts share one text; badResponse and other go on to the response and the
  // message.
  switch (error.kind()) {
    case ApiErrorKind::connectTimeout:
    case ApiErrorKind::sendTimeout:
    case ApiErrorKind::receiveTimeout:
      return QStringLiteral("Request timed out. Check your connection and try again.");
    case ApiErrorKind::badCertificate:
      return QStringLiteral("Secure connection failed. Please try again later.");
    case ApiErrorKind::cancelled:
      return QStringLiteral("Request cancelled.");
    case ApiErrorKind::connectionError:
      return QStringLiteral("Unable to connect. Check your internet connection.");
    case ApiErrorKind::badResponse:
    case ApiErrorKind::other:
      break;
  }
  if (error.response()) {
    // Text from the body beats the status text: a 404 whose body is {"detail":"No such habit"}
    // gives "No such habit".
    if (const auto fromBody = fromResponseData(error.response()->data); fromBody && !fromBody->isEmpty())
      return *fromBody;
    const int status = error.response()->statusCode;
    switch (status) {
      case 401:
        return QStringLiteral("Invalid credentials. Please try again.");
      case 403:
        return QStringLiteral("You do not have permission to do that.");
      case 404:
        return QStringLiteral("The requested item was not found.");
      case 409:
        return QStringLiteral("This conflicts with existing data.");
      case 422:
        return QStringLiteral("Please check your input and try again.");
      default:
        // A status not listed here and below 500, such as 400, falls through to the exception's
        // own message.
        if (status >= 500) return QStringLiteral("Server error. Please try again shortly.");
    }
  }
  // Reached when there is no response or no text matched its status.
  QString own = error.message().trimmed();
  if (!own.isEmpty() && !looksLikeTransportDump(own)) return own;
  return fallback;
}

std::optional<QString> ApiError::fromResponseData(const QJsonValue& data) {
  if (data.isString()) {
    const QString trimmed = data.toString().trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
  }
  if (data.isObject()) {
    const QJsonObject body = data.toObject();
    // The key order is the priority. If the first present key's value gives no text, the result is
    // empty and the status code decides.
    for (const char* key : {"detail", "message", "error", "error_code"}) {
      const QJsonValue v = body.value(QLatin1String(key));
      if (present(v)) return stringifyDetail(v);  // only the first present key counts
    }
  }
  return std::nullopt;
}

std::optional<QString> ApiError::stringifyDetail(const QJsonValue& value) {
  if (!present(value)) return std::nullopt;
  if (value.isString()) {
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
  }
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    // In a nested object the first present key decides: a value that is not a string or is blank
    // gives nothing instead of trying the next key.
    for (const char* key : {"detail", "message", "msg"}) {
      const QJsonValue v = object.value(QLatin1String(key));
      if (!present(v)) continue;
      if (v.isString() && !v.toString().trimmed().isEmpty()) return v.toString().trimmed();
      return std::nullopt;
    }
    return std::nullopt;
  }
  // An empty array skips this branch and goes through jsonTextForm below.
  if (value.isArray() && !value.toArray().isEmpty()) {
    QStringList lines;
    for (const auto& element : value.toArray()) {
      if (element.isString()) {
        if (!element.toString().trimmed().isEmpty()) lines << element.toString().trimmed();
      } else if (element.isObject()) {
        const QJsonObject object = element.toObject();
        // Each object element adds at most one line from its first present key, with "msg" tried
        // first. For example [{"msg":"name required"},{"msg":"age too low"}] gives the two texts
        // joined by a newline. Elements that are neither strings nor objects are skipped.
        for (const char* key : {"msg", "message", "detail"}) {
          const QJsonValue v = object.value(QLatin1String(key));
          if (!present(v)) continue;
          const QString line = jsonTextForm(v).trimmed();
          if (!line.isEmpty()) lines << line;
          break;
        }
      }
    }
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(QLatin1Char('\n'));
  }
  // Numbers, booleans and any other values are rendered as JSON text.
  const QString text = jsonTextForm(value).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

bool ApiError::looksLikeTransportDump(const QString& text) {
  // Every test is a case-insensitive substring match; "http" alone is not enough and needs
  // "api/v1" as well.
  const QString lower = text.toLower();
  return lower.contains(QLatin1String("apiexception")) || lower.contains(QLatin1String("status code of")) ||
         lower.contains(QLatin1String("uri=")) || lower.contains(QLatin1String("error: xmlhttprequest")) ||
         (lower.contains(QLatin1String("http")) && lower.contains(QLatin1String("api/v1")));
}

std::optional<QString> ApiError::fromMapLiteral(const QString& text) {
  // The text must end at a closing brace, but the pattern is not anchored at the start, so leading
  // words are allowed; the greedy group runs to the last brace.
  static const QRegularExpression pattern(QStringLiteral(R"(\{detail:\s*(.+)\}$)"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  QString detail = match.captured(1).trimmed();
  // Drops one extra closing brace: "{detail: Bad input}}" captures "Bad input}" and gives "Bad
  // input".
  if (detail.endsWith(QLatin1Char('}'))) detail = detail.chopped(1).trimmed();
  // A detail that is itself a map or a list is refused rather than shown as raw structure.
  if (detail.isEmpty() || detail.startsWith(QLatin1Char('{')) || detail.startsWith(QLatin1Char('[')))
    return std::nullopt;
  return detail;
}
