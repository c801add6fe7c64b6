#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>
#include <string>

// An answer of the server: the status code and the body decoded as JSON (a body that is not
// JSON is kept as a text value; an empty body is null).
struct ApiResponse {
  int statusCode = 0;
  QJsonValue data;
  // Set when the body was not JSON (`data` then holds its text): the parser's error and offset.
  QString notJsonReason;
  // The body's bytes as they came, for readers that need more than the decoded value (the key
  // order of an object). Shared with the caller's copy, not copied.
  QByteArray body;
};

// How a request failed.
enum class ApiErrorKind {
  connectTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  badResponse,  // the server answered with a status outside 200..299; `response()` holds it
  cancelled,
  connectionError,
  other,
};

QString apiErrorKindName(ApiErrorKind kind);

// The failure of a request made with ApiClient. Its message describes the transport failure in
// plain words; it never contains headers, bodies or tokens.
class ApiException : public std::exception {
 public:
  ApiException(ApiErrorKind kind, QString message, std::optional<ApiResponse> response = std::nullopt);

  ApiErrorKind kind() const { return kind_; }
  const QString& message() const { return message_; }
  const std::optional<ApiResponse>& response() const { return response_; }
  // The answer's status, or 0 when the server did not answer.
  int statusCode() const { return response_ ? response_->statusCode : 0; }

  // "ApiException [kind]: message"
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  ApiErrorKind kind_;
  QString message_;
  std::optional<ApiResponse> response_;
  std::string what_;
};
