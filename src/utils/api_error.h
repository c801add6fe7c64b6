#pragma once

#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

class ApiException;

// Turns any failure into the one short text the user is shown. Transport failures give fixed
// texts by kind or status, or the server's own detail; raw transport descriptions (request
// URLs, status lines, the client's own error dumps) never reach the user.
//
//   try { ... } catch (...) { showError(ApiError::message(std::current_exception(), "Failed to load")); }
class ApiError {
 public:
  static QString defaultFallback() { return QStringLiteral("Something went wrong. Please try again."); }
  // The text for the local database file held by another program (utils/busy_file.h).
  static QString busyFileText() {
    return QStringLiteral("Not saved: another program is using this app's data file. Wait a moment, then try again.");
  }

  static QString message(std::exception_ptr error, const QString& fallback = defaultFallback());
  static QString message(const std::exception& error, const QString& fallback = defaultFallback());
  // A thrown plain text.
  static QString message(const QString& thrownText, const QString& fallback = defaultFallback());

 private:
  static QString fromTransportError(const ApiException& error, const QString& fallback);
  static std::optional<QString> fromResponseData(const QJsonValue& data);
  static std::optional<QString> stringifyDetail(const QJsonValue& value);
  static bool looksLikeTransportDump(const QString& text);
  static std::optional<QString> fromMapLiteral(const QString& text);
  static QString fromExceptionText(const QString& text, const QString& fallback);
  static QString fromOtherValue(const QString& text, const QString& fallback);
};
