/*
 * Turns API failures into what services and screens need: whether an answer came, its status, and
 * a user text. answeredStatus and failedWithoutAnswer look through both ServiceException and
 * ApiException. That lets a caller holding only an exception_ptr tell a refusal from a lost
 * answer; RetryKeys::settle keeps a key only in the latter case. serviceErrorText picks the first
 * usable text from the answer's body and falls back to the HTTP reason phrase.
 */
#include "services/service_error.h"

#include <QJsonObject>

#include "utils/api_error.h"
#include "utils/api_exception.h"
#include "utils/json_reader.h"

ServiceException::ServiceException(const QString& text, const ApiException& cause)
    : ServiceException(text, cause.response().has_value(), cause.statusCode()) {}

int answeredStatus(std::exception_ptr failure) {
  // Success gives 0, the same value as a failure with no known status.
  if (!failure) return 0;
  try {
    std::rethrow_exception(failure);
  } catch (const ServiceException& e) {
    return e.status();
  } catch (const ApiException& e) {
    return e.statusCode();
  } catch (...) {
    // Any other kind of exception also counts as status 0.
    return 0;
  }
}

bool failedWithoutAnswer(std::exception_ptr failure) {
  // Success is not a failure without an answer, so settle drops the key.
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const ServiceException& e) {
    return !e.answered();
  } catch (const ApiException& e) {
    return !e.response();
  } catch (...) {
    // Exceptions of other kinds count as answered, so no retry key is kept for them.
    return false;
  }
}

QString httpStatusText(int status) {
  // Only the listed statuses have a name. Any other status gives an empty text, which
  // serviceErrorText turns into "Unknown error".
  switch (status) {
    case 200:
      return QStringLiteral("OK");
    case 201:
      return QStringLiteral("Created");
    case 202:
      return QStringLiteral("Accepted");
    case 204:
      return QStringLiteral("No Content");
    case 206:
      return QStringLiteral("Partial Content");
    case 400:
      return QStringLiteral("Bad Request");
    case 401:
      return QStringLiteral("Unauthorized");
    case 403:
      return QStringLiteral("Forbidden");
    case 404:
      return QStringLiteral("Not Found");
    case 405:
      return QStringLiteral("Method Not Allowed");
    case 408:
      return QStringLiteral("Request Timeout");
    case 409:
      return QStringLiteral("Conflict");
    case 422:
      return QStringLiteral("Unprocessable Entity");
    case 426:
      return QStringLiteral("Upgrade Required");
    case 429:
      return QStringLiteral("Too Many Requests");
    case 500:
      return QStringLiteral("Internal Server Error");
    case 502:
      return QStringLiteral("Bad Gateway");
    case 503:
      return QStringLiteral("Service Unavailable");
    case 504:
      return QStringLiteral("Gateway Timeout");
    default:
      return {};
  }
}

QString serviceErrorText(const ApiException& error, bool withDetail) {
  // No answer: the one text every screen gives for its cause (no connection, a time-out).
  if (!error.response()) return ApiError::message(error);
  // A body that is not an object reads as empty, so every key is missing and the status text is
  // used.
  const QJsonObject body = error.response()->data.toObject();
  QStringList keys{QStringLiteral("message")};
  if (withDetail) keys << QStringLiteral("detail");
  keys << QStringLiteral("error_code");
  // For example, the body {"message": " ", "detail": "Bad SKU"} with withDetail gives "Bad SKU",
  // since the blank message is skipped. Without detail and with no "error_code", a 422 gives
  // "Unprocessable Entity".
  for (const QString& key : keys) {
    // A value that is not text counts in its printed form; a blank text does not count.
    const std::optional<QString> text = json::optionalTextForm(body, key);
    if (text && !text->trimmed().isEmpty()) return *text;
  }
  const QString status = httpStatusText(error.statusCode());
  return status.isEmpty() ? QStringLiteral("Unknown error") : status;
}
