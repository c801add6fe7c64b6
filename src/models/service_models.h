#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A service the business sells (delivery, repair): its price is a default the cashier may
// change on each sale.
struct Service {
  QString id;
  QString tenantId;
  QString name;
  double price = 0.0;
  bool isActive = true;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;

  // "id", "tenant_id" and "name" are required texts (JsonTypeError otherwise); the price and the
  // dates are read leniently; "is_active" is true when absent or null.
  static Service fromJson(const QJsonObject& json);
  // The dates as ISO-8601 text, each only when set.
  QJsonObject toJson() const;

  bool operator==(const Service&) const = default;
};
