#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

#include "utils/ordered_json.h"

// An expense of the business.
struct Expense {
  QString id;
  QString tenantId;
  std::optional<QString> categoryId;
  std::optional<QString> categoryName;
  QString description;
  double amount = 0.0;  // shillings
  std::optional<QString> receiptRef;
  QDateTime incurredAt;  // invalid only for a local row stored without a time
  std::optional<QDateTime> createdAt;

  // Fails (JsonTypeError) on a missing id, tenant or description and a missing or malformed
  // "incurred_at".
  static Expense fromJson(const QJsonObject& json);
};

// The server's sales figures for a date range.
struct SalesSummaryReport {
  double totalSales = 0.0;
  qint64 totalOrders = 0;
  double totalTax = 0.0;
  double averageOrderValue = 0.0;

  // Numbers are read leniently (a missing or unreadable one is 0).
  static SalesSummaryReport fromJson(const QJsonObject& json);
};

// One payment recorded against an invoice.
struct Payment {
  QString id;
  QString invoiceId;
  double amount = 0.0;  // shillings
  QString method;       // "cash", "mobile_money", "bank_transfer", "card" as the server sends it
  std::optional<QString> mobileRef;
  QDateTime paidAt;

  // Fails (JsonTypeError) on a missing id, invoice or method, a non-text reference and a missing
  // or malformed "paid_at"; the amount never fails.
  static Payment fromJson(const QJsonObject& json);
  // The keys in table order; the time as ISO-8601 with milliseconds ("Z" for UTC); none as null.
  OrderedJsonObject toJson() const;
};
