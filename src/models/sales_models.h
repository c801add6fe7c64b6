#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One sale with its header figures, as the server sends it or as a local row holds it.
struct SaleOrder {
  QString id;
  QString tenantId;
  std::optional<QString> customerId;
  std::optional<QString> customerName;
  std::optional<QString> orderNumber;  // absent on orders made on this device
  QString saleType = QStringLiteral("cash");
  QString status;  // "pending", "completed" or "cancelled"
  double totalAmount = 0.0;
  std::optional<double> taxAmount;
  std::optional<double> subtotal;
  std::optional<QString> paymentMethod;
  std::optional<QString> notes;
  std::optional<QString> invoiceId;
  std::optional<QDateTime> orderedAt;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;

  bool isCompleted() const { return status.toLower() == QLatin1String("completed"); }
  bool isPending() const { return status.toLower() == QLatin1String("pending"); }
  bool isCancelled() const { return status.toLower() == QLatin1String("cancelled"); }
  // The order number, else the first eight characters of the id in capitals (without "#").
  QString shortNumber() const;

  // Fails (JsonTypeError) on a missing id, tenant or status and on a malformed time.
  static SaleOrder fromJson(const QJsonObject& json);
};
