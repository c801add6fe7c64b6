#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// An in-app notification addressed to the signed-in user.
struct AppNotification {
  QString id;
  QString tenantId;
  QString userId;
  QString type;  // "product_expiring", "product_expired", "daily_report", ...
  QString title;
  QString body;
  std::optional<QString> resourceType;
  std::optional<QString> resourceId;
  bool isRead = false;
  QDateTime createdAt;  // the clock's now when the server's time is unreadable

  bool isDailyReport() const { return type == QLatin1String("daily_report"); }
  bool isProductExpiry() const {
    return type == QLatin1String("product_expiring") || type == QLatin1String("product_expired");
  }

  bool operator==(const AppNotification&) const = default;

  // Fails (JsonTypeError) when a required text is missing or "is_read" is not a boolean.
  static AppNotification fromJson(const QJsonObject& json);
};
