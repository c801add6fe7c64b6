#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "utils/ordered_json.h"

// One line of a sale: a product line (productId) or a service line (serviceId, with the
// service's name in productName).
struct SaleOrderItem {
  QString id;
  std::optional<QString> saleOrderId;
  std::optional<QString> productId;
  std::optional<QString> serviceId;
  std::optional<QString> productName;
  std::optional<QString> productUnit;
  double quantity = 0.0;
  double unitPrice = 0.0;
  double discount = 0.0;
  double lineTotal = 0.0;  // quantity x unit price - discount

  // Fails (JsonTypeError) on a missing id or a non-text optional text; amounts never fail.
  // "line_total", else "total_price".
  static SaleOrderItem fromJson(const QJsonObject& json);
  // "id" always; the optional texts only when set; the four amounts always.
  OrderedJsonObject toJson() const;
};

// A customer of the business; never removed, only switched off (isActive false).
struct Customer {
  QString id;
  QString tenantId;
  QString name;
  std::optional<QString> email;
  std::optional<QString> phone;
  std::optional<QString> address;
  bool isActive = true;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;

  // Fails (JsonTypeError) on a missing id, tenant or name, a non-text optional text, a
  // non-boolean "is_active" or a malformed time.
  static Customer fromJson(const QJsonObject& json);
  // Every key but the times always (absent values as null); the times only when set.
  OrderedJsonObject toJson() const;
};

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
  // The lines; absent when the source carried none (distinct from an empty list).
  std::optional<QList<SaleOrderItem>> items;

  bool isCompleted() const { return status.toLower() == QLatin1String("completed"); }
  bool isPending() const { return status.toLower() == QLatin1String("pending"); }
  bool isCancelled() const { return status.toLower() == QLatin1String("cancelled"); }
  // The order number, else the first eight characters of the id in capitals (without "#").
  QString shortNumber() const;

  // Fails (JsonTypeError) on a missing id, tenant or status and on a malformed time.
  static SaleOrder fromJson(const QJsonObject& json);
  // "id", "tenant_id", "customer_id", "customer_name", "status", "total_amount", "tax_amount"
  // and "notes" always; the creation and update times when set; "items" when there is a list.
  OrderedJsonObject toJson() const;
  // The same order with these lines.
  SaleOrder copyWith(QList<SaleOrderItem> lines) const;
};
