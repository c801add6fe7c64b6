#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "utils/ordered_json.h"

// The accounting records the server and the local tables exchange. Readers (`fromJson`) fail with
// JsonTypeError where a record cannot do without a value; writers (`toJson`) keep every key in the
// record's own order, write times with milliseconds ("Z" for UTC, no zone for a local time) and a
// missing value as null.

// An expense of the business.
struct Expense {
  QString id;
  QString tenantId;
  std::optional<QString> categoryId;
  std::optional<QString> categoryName;
  QString description;
  double amount = 0.0;  // shillings
  std::optional<QString> receiptRef;
  QDateTime incurredAt;
  std::optional<QDateTime> createdAt;

  // Fails on a missing id, tenant or description, a non-text optional field and a missing or
  // malformed "incurred_at"; the amount never fails (unreadable is 0).
  static Expense fromJson(const QJsonObject& json);
  OrderedJsonObject toJson() const;
};

// A named group of expenses.
struct ExpenseCategory {
  QString id;
  QString tenantId;
  QString name;

  static ExpenseCategory fromJson(const QJsonObject& json);
  OrderedJsonObject toJson() const;
};

// An invoice to a customer; it belongs to a sale order when it has an order id. The status is
// the server's text as it came ("draft", "issued", "paid", "cancelled" or anything else).
struct Invoice {
  QString id;
  QString tenantId;
  std::optional<QString> orderId;
  std::optional<QString> customerId;
  std::optional<QString> customerName;
  std::optional<QString> invoiceNumber;
  QString status;
  double amountDue = 0.0;   // shillings
  double amountPaid = 0.0;  // shillings
  std::optional<QDateTime> issuedAt;
  std::optional<QDateTime> dueAt;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;

  static Invoice fromJson(const QJsonObject& json);
  OrderedJsonObject toJson() const;
};

// A named tax percentage (16 means 16 %).
struct TaxRate {
  QString id;
  QString tenantId;
  QString name;
  double rate = 0.0;
  bool isDefault = false;
  bool isActive = false;

  // A flag must be a boolean or null (missing or null reads false); a number fails.
  static TaxRate fromJson(const QJsonObject& json);
  OrderedJsonObject toJson() const;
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

// ISO-8601 text with milliseconds as the accounting records write a time: "Z" for a UTC time, no
// zone for a local one. Filters sent to the server use the local form (`time.toLocalTime()`).
QString accountingTimeText(const QDateTime& time);

// The report records below read leniently: amounts with parseDouble and counts with parseInt, so
// a missing or unreadable figure is 0 and never an error.

// The server's sales figures for a date range.
struct SalesSummaryReport {
  double totalSales = 0.0;
  qint64 totalOrders = 0;
  double totalTax = 0.0;
  double averageOrderValue = 0.0;

  static SalesSummaryReport fromJson(const QJsonObject& json);
};

// The server's profit and loss statement for a date range, shown as sent.
struct ProfitLossReport {
  double revenue = 0.0;
  double costOfGoodsSold = 0.0;
  double grossProfit = 0.0;
  double operatingExpenses = 0.0;
  double netProfit = 0.0;  // negative for a loss

  static ProfitLossReport fromJson(const QJsonObject& json);
};

// Tax collected and paid over a date range.
struct TaxSummaryReport {
  double totalCollected = 0.0;
  double totalPaid = 0.0;
  double netTaxLiability = 0.0;  // above 0 when the business owes tax

  static TaxSummaryReport fromJson(const QJsonObject& json);
};

// One expense of a daily report.
struct DailyReportExpenseItem {
  QString description;  // empty when the server sent none
  double amount = 0.0;

  // A description that is neither text nor null fails.
  static DailyReportExpenseItem fromJson(const QJsonObject& json);
};

// One change to a catalog entry or a customer in a daily report.
struct DailyReportItem {
  std::optional<QString> action;
  std::optional<QString> resourceType;
  std::optional<QString> resourceId;
  QString summary;  // "summary", else "description", else empty

  // Any of the text keys holding something other than text or null fails.
  static DailyReportItem fromJson(const QJsonObject& json);
};

// The server's digest of one day of the business.
struct DailyReport {
  QString id;
  QString tenantId;
  QDateTime reportDate;  // the current time when the server sent none that reads
  bool reportDateRead = false;  // whether "report_date" was there and read (else the fallback above)
  QDateTime periodStart;
  QDateTime periodEnd;
  qint64 orderCount = 0;
  double salesTotal = 0.0;
  double salesTax = 0.0;
  qint64 expenseCount = 0;
  double expenseTotal = 0.0;
  QList<DailyReportExpenseItem> expenseItems;
  qint64 catalogCreated = 0;
  qint64 catalogUpdated = 0;
  qint64 catalogArchived = 0;
  QList<DailyReportItem> catalogItems;
  qint64 customersCreated = 0;
  qint64 customersUpdated = 0;
  QList<DailyReportItem> customerItems;

  // "payload" and its "sales", "expenses", "catalog" and "customers" sections must be objects
  // when present, and each "items" a list (whose non-object elements are skipped); anything else
  // fails the whole report, as does a line that fails its own reader.
  static DailyReport fromJson(const QJsonObject& json);
};
