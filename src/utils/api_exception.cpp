/*
 * Gives each request failure kind a fixed name, and builds the exception's what() text from that
 * name and the message once, at construction, so what() returns a pointer into a string the
 * exception owns.
 */
#include "utils/api_exception.h"

QString apiErrorKindName(ApiErrorKind kind) {
  switch (kind) {
    case ApiErrorKind::connectTimeout:
      return QStringLiteral("connection timeout");
    case ApiErrorKind::sendTimeout:
      return QStringLiteral("send timeout");
    case ApiErrorKind::receiveTimeout:
      return QStringLiteral("receive timeout");
    case ApiErrorKind::badCertificate:
      return QStringLiteral("bad certificate");
    case ApiErrorKind::badResponse:
      return QStringLiteral("bad response");
    case ApiErrorKind::cancelled:
      return QStringLiteral("request cancelled");
    case ApiErrorKind::connectionError:
      return QStringLiteral("connection error");
    case ApiErrorKind::other:
      return QStringLiteral("unknown");
  }
  // Reached only by a value outside the listed kinds, such as one cast from an integer.
  return QStringLiteral("unknown");
}

ApiException::ApiException(ApiErrorKind kind, QString message, std::optional<ApiResponse> response)
    : kind_(kind), message_(std::move(message)), response_(std::move(response)) {
  // Kind cancelled with message "Timed out" gives "ApiException [request cancelled]: Timed out".
  what_ = QStringLiteral("ApiException [%1]: %2").arg(apiErrorKindName(kind_), message_).toStdString();
}
