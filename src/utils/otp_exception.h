#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

class ApiException;

// A refused one-time-code request or code: the server's machine-readable reason, how long to
// wait before asking again, and the user text.
class OtpException : public std::runtime_error {
 public:
  OtpException(std::optional<QString> code, std::optional<qint64> retryAfter, QString message);

  // Reads the reason and wait time from the failure's answer: a "detail" object's "code" and
  // "retry_after" first, the body's own "code" when the detail has none, and the body's own
  // "retry_after" over the detail's. `message` is ApiError::message with the fallback.
  static OtpException fromApiException(const ApiException& error, const QString& fallback);

  const std::optional<QString>& code() const { return code_; }
  const std::optional<qint64>& retryAfter() const { return retryAfter_; }
  const QString& message() const { return message_; }

 private:
  std::optional<QString> code_;
  std::optional<qint64> retryAfter_;
  QString message_;
};
