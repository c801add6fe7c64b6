/*
 * Turns a failed API call into an OtpException by reading an optional reason code and wait time
 * from the answer's JSON body. fromApiException reads a nested "detail" object first and then the
 * body's top level. It uses two helpers that yield a value only for a string or a finite number.
 * The user text comes from ApiError::message.
 */
#include "utils/otp_exception.h"

#include <QJsonObject>

#include <cmath>

#include "utils/api_exception.h"
#include "utils/api_error.h"

namespace {

std::optional<QString> textOf(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  return std::nullopt;
}

// Truncates toward zero, so 29.9 becomes 29 and -1.5 becomes -1; a non-number, NaN or infinity
// yields none.
std::optional<qint64> wholeNumberOf(const QJsonValue& v) {
  if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
  return static_cast<qint64>(std::trunc(v.toDouble()));
}

}  // namespace

OtpException::OtpException(std::optional<QString> code, std::optional<qint64> retryAfter, QString message)
    : std::runtime_error(message.toStdString()),
      code_(std::move(code)),
      retryAfter_(retryAfter),
      message_(std::move(message)) {}

OtpException OtpException::fromApiException(const ApiException& error, const QString& fallback) {
  std::optional<QString> code;
  std::optional<qint64> retryAfter;
  if (error.response() && error.response()->data.isObject()) {
    const QJsonObject body = error.response()->data.toObject();
    const QJsonValue detail = body.value(QStringLiteral("detail"));
    if (detail.isObject()) {
      code = textOf(detail.toObject().value(QStringLiteral("code")));
      retryAfter = wholeNumberOf(detail.toObject().value(QStringLiteral("retry_after")));
    }
    if (!code) code = textOf(body.value(QStringLiteral("code")));
    if (const auto own = wholeNumberOf(body.value(QStringLiteral("retry_after")))) retryAfter = own;
  }
  return OtpException(std::move(code), retryAfter, ApiError::message(error, fallback));
}
