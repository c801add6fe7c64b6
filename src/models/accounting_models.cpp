/*
 * Reads and writes the accounting records and the server's reports. Record readers pass the
 * record's name to the json:: helpers, so a failure names the record being read, while amounts go
 * through parseDouble, which never fails. Writers build an OrderedJsonObject key by key, sending
 * optional texts through orNull and every time through timeOrNull. DailyReport reading descends
 * from the payload into four sections and their item lists, and each of these may be missing
 * without error.
 */
#include "models/accounting_models.h"

#include <QJsonArray>

#include "platform/clock.h"
#include "utils/json_dates.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace {

// A time that is absent or invalid is written as null; a required QDateTime field passed here is
// wrapped into the optional, so a default-constructed one also writes null.
QJsonValue timeOrNull(const std::optional<QDateTime>& time) {
  return time && time->isValid() ? QJsonValue(accountingTimeText(*time)) : QJsonValue();
}

// A section of a daily report: an object, or empty when absent or null; any other value fails.
QJsonObject sectionOf(const QJsonObject& parent, const QString& key) {
  const QJsonValue value = parent.value(key);
  // When the parent itself is empty (no payload, say), every lookup is absent, so each section
  // comes back empty and all its figures read 0.
  if (json::isAbsent(value)) return {};
  return json::asObject(value, "DailyReport");
}

// The objects of a section's "items", in order; other elements are skipped.
template <class Line>
QList<Line> linesOf(const QJsonObject& section) {
  QList<Line> lines;
  const QJsonValue items = section.value(QStringLiteral("items"));
  // No items key, or null, gives an empty list; a value that is not a list makes asArray fail.
  // Example: [{...}, 5, null] gives one line.
  if (json::isAbsent(items)) return lines;
  for (const QJsonValue& element : json::asArray(items, "DailyReport"))
    if (element.isObject()) lines << Line::fromJson(element.toObject());
  return lines;
}

// A missing or unreadable period bound becomes the current time, and nothing records that this
// happened; each call reads the clock anew.
QDateTime reportTime(const QJsonValue& value) { return parseDate(value).value_or(Clock::instance().now()); }

}  // namespace

// One formatter for every accounting time, so records and filters write the same form.
QString accountingTimeText(const QDateTime& time) { return isoTimeText(time); }

// Fields are read in key order, and the first one that fails throws, so the rest are not read.
Expense Expense::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Expense";
  Expense e;
  e.id = json::requireString(json, QStringLiteral("id"), where);
  e.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  e.categoryId = json::optionalString(json, QStringLiteral("category_id"), where);
  e.categoryName = json::optionalString(json, QStringLiteral("category_name"), where);
  e.description = json::requireString(json, QStringLiteral("description"), where);
  e.amount = parseDouble(json.value(QStringLiteral("amount")));
  e.receiptRef = json::optionalString(json, QStringLiteral("receipt_ref"), where);
  // incurredAt is a plain QDateTime, so it is required here, while createdAt may be missing.
  e.incurredAt = json::requireDate(json, QStringLiteral("incurred_at"), where);
  e.createdAt = json::optionalDate(json, QStringLiteral("created_at"), where);
  return e;
}

// Keys follow the order of the fields; an unset optional text or time is written as null rather
// than left out.
OrderedJsonObject Expense::toJson() const {
  return OrderedJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("tenant_id"), tenantId},
      {QStringLiteral("category_id"), orNull(categoryId)},
      {QStringLiteral("category_name"), orNull(categoryName)},
      {QStringLiteral("description"), description},
      {QStringLiteral("amount"), amount},
      {QStringLiteral("receipt_ref"), orNull(receiptRef)},
      {QStringLiteral("incurred_at"), timeOrNull(incurredAt)},
      {QStringLiteral("created_at"), timeOrNull(createdAt)},
  };
}

// All three keys are required texts, read in the order of the struct's fields.
ExpenseCategory ExpenseCategory::fromJson(const QJsonObject& json) {
  constexpr const char* where = "ExpenseCategory";
  return ExpenseCategory{json::requireString(json, QStringLiteral("id"), where),
                         json::requireString(json, QStringLiteral("tenant_id"), where),
                         json::requireString(json, QStringLiteral("name"), where)};
}

OrderedJsonObject ExpenseCategory::toJson() const {
  return OrderedJsonObject{
      {QStringLiteral("id"), id}, {QStringLiteral("tenant_id"), tenantId}, {QStringLiteral("name"), name}};
}

Invoice Invoice::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Invoice";
  Invoice i;
  i.id = json::requireString(json, QStringLiteral("id"), where);
  i.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  i.orderId = json::optionalString(json, QStringLiteral("order_id"), where);
  i.customerId = json::optionalString(json, QStringLiteral("customer_id"), where);
  i.customerName = json::optionalString(json, QStringLiteral("customer_name"), where);
  i.invoiceNumber = json::optionalString(json, QStringLiteral("invoice_number"), where);
  // The status is required, but its text is not checked against any list; any text is kept.
  i.status = json::requireString(json, QStringLiteral("status"), where);
  // What is owed is never defaulted: an invoice without a readable amount due is refused, as one
  // without a status is. What was paid reads as 0 when absent or unreadable (the table's default):
  // that only ever shows more due, never less.
  i.amountDue = json::requireLenientNumber(json, QLatin1String("amount_due"), where);
  i.amountPaid = parseDouble(json.value(QLatin1String("amount_paid")));
  i.issuedAt = json::optionalDate(json, QStringLiteral("issued_at"), where);
  i.dueAt = json::optionalDate(json, QStringLiteral("due_at"), where);
  i.createdAt = json::optionalDate(json, QStringLiteral("created_at"), where);
  i.updatedAt = json::optionalDate(json, QStringLiteral("updated_at"), where);
  return i;
}

// amount_due and amount_paid are written back as they were read, so a paid amount that defaulted
// to 0 goes back out as 0.
OrderedJsonObject Invoice::toJson() const {
  return OrderedJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("tenant_id"), tenantId},
      {QStringLiteral("order_id"), orNull(orderId)},
      {QStringLiteral("customer_id"), orNull(customerId)},
      {QStringLiteral("customer_name"), orNull(customerName)},
      {QStringLiteral("invoice_number"), orNull(invoiceNumber)},
      {QStringLiteral("status"), status},
      {QStringLiteral("amount_due"), amountDue},
      {QStringLiteral("amount_paid"), amountPaid},
      {QStringLiteral("issued_at"), timeOrNull(issuedAt)},
      {QStringLiteral("due_at"), timeOrNull(dueAt)},
      {QStringLiteral("created_at"), timeOrNull(createdAt)},
      {QStringLiteral("updated_at"), timeOrNull(updatedAt)},
  };
}

TaxRate TaxRate::fromJson(const QJsonObject& json) {
  constexpr const char* where = "TaxRate";
  TaxRate t;
  t.id = json::requireString(json, QStringLiteral("id"), where);
  t.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  t.name = json::requireString(json, QStringLiteral("name"), where);
  t.rate = parseDouble(json.value(QStringLiteral("rate")));
  // Both flags default to false, so a rate sent without is_active reads as inactive.
  t.isDefault = json::boolOr(json, QStringLiteral("is_default"), false, where);
  t.isActive = json::boolOr(json, QStringLiteral("is_active"), false, where);
  return t;
}

OrderedJsonObject TaxRate::toJson() const {
  return OrderedJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("tenant_id"), tenantId},
      {QStringLiteral("name"), name},
      {QStringLiteral("rate"), rate},
      {QStringLiteral("is_default"), isDefault},
      {QStringLiteral("is_active"), isActive},
  };
}

// The reference is kept only as optional text; nothing ties it to the method being mobile money.
Payment Payment::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Payment";
  Payment p;
  p.id = json::requireString(json, QStringLiteral("id"), where);
  p.invoiceId = json::requireString(json, QStringLiteral("invoice_id"), where);
  p.amount = parseDouble(json.value(QStringLiteral("amount")));
  p.method = json::requireString(json, QStringLiteral("method"), where);
  p.mobileRef = json::optionalString(json, QStringLiteral("mobile_ref"), where);
  p.paidAt = json::requireDate(json, QStringLiteral("paid_at"), where);
  return p;
}

OrderedJsonObject Payment::toJson() const {
  return OrderedJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("invoice_id"), invoiceId},
      {QStringLiteral("amount"), amount},
      {QStringLiteral("method"), method},
      {QStringLiteral("mobile_ref"), orNull(mobileRef)},
      {QStringLiteral("paid_at"), timeOrNull(paidAt)},
  };
}

// Every figure is lenient, so an empty object gives an all-zero summary; averageOrderValue is
// taken as sent, not derived from totalSales and totalOrders.
SalesSummaryReport SalesSummaryReport::fromJson(const QJsonObject& json) {
  SalesSummaryReport r;
  r.totalSales = parseDouble(json.value(QStringLiteral("total_sales")));
  r.totalOrders = parseInt(json.value(QStringLiteral("total_orders")));
  r.totalTax = parseDouble(json.value(QStringLiteral("total_tax")));
  r.averageOrderValue = parseDouble(json.value(QStringLiteral("average_order_value")));
  return r;
}

// The lines are taken as sent, not recomputed: grossProfit is not checked against revenue minus
// costOfGoodsSold.
ProfitLossReport ProfitLossReport::fromJson(const QJsonObject& json) {
  ProfitLossReport r;
  r.revenue = parseDouble(json.value(QStringLiteral("revenue")));
  r.costOfGoodsSold = parseDouble(json.value(QStringLiteral("cost_of_goods_sold")));
  r.grossProfit = parseDouble(json.value(QStringLiteral("gross_profit")));
  r.operatingExpenses = parseDouble(json.value(QStringLiteral("operating_expenses")));
  r.netProfit = parseDouble(json.value(QStringLiteral("net_profit")));
  return r;
}

// netTaxLiability is the server's figure, not totalCollected minus totalPaid.
TaxSummaryReport TaxSummaryReport::fromJson(const QJsonObject& json) {
  TaxSummaryReport r;
  r.totalCollected = parseDouble(json.value(QStringLiteral("total_collected")));
  r.totalPaid = parseDouble(json.value(QStringLiteral("total_paid")));
  r.netTaxLiability = parseDouble(json.value(QStringLiteral("net_tax_liability")));
  return r;
}

// The amount never fails, so only a description that is neither text nor null can reject a line,
// and with it the whole report.
DailyReportExpenseItem DailyReportExpenseItem::fromJson(const QJsonObject& json) {
  return DailyReportExpenseItem{
      json::optionalString(json, QStringLiteral("description"), "DailyReportExpenseItem").value_or(QString()),
      parseDouble(json.value(QStringLiteral("amount")))};
}

DailyReportItem DailyReportItem::fromJson(const QJsonObject& json) {
  constexpr const char* where = "DailyReportItem";
  DailyReportItem item;
  item.action = json::optionalString(json, QStringLiteral("action"), where);
  item.resourceType = json::optionalString(json, QStringLiteral("resource_type"), where);
  item.resourceId = json::optionalString(json, QStringLiteral("resource_id"), where);
  // "description" is only looked at (and so only checked) when there is no summary.
  if (auto summary = json::optionalString(json, QStringLiteral("summary"), where))
    item.summary = std::move(*summary);
  else
    item.summary = json::optionalString(json, QStringLiteral("description"), where).value_or(QString());
  // Example: {"summary": "", "description": "x"} keeps the empty summary, since an empty text is
  // still present, while {"summary": null, "description": "x"} gives "x".
  return item;
}

// The top-level fields are lenient: id and tenant take the text form of whatever value is there,
// and dates fall back to the clock. Only the payload structure and the item lines can throw.
DailyReport DailyReport::fromJson(const QJsonObject& json) {
  DailyReport r;
  r.id = jsonTextForm(json.value(QStringLiteral("id")));
  r.tenantId = jsonTextForm(json.value(QStringLiteral("tenant_id")));
  const std::optional<QDateTime> reportDate = parseDate(json.value(QStringLiteral("report_date")));
  r.reportDate = reportDate.value_or(Clock::instance().now());
  // Kept so a view can tell a real report date from the fallback, which otherwise looks like any
  // other date.
  r.reportDateRead = reportDate.has_value();
  // The period bounds have no such flag, and each fallback reads the clock separately, so the two
  // may differ slightly.
  r.periodStart = reportTime(json.value(QStringLiteral("period_start")));
  r.periodEnd = reportTime(json.value(QStringLiteral("period_end")));

  // An absent payload leaves every section below empty, so the whole report reads as zeros with
  // empty lists.
  const QJsonObject payload = sectionOf(json, QStringLiteral("payload"));
  const QJsonObject sales = sectionOf(payload, QStringLiteral("sales"));
  const QJsonObject expenses = sectionOf(payload, QStringLiteral("expenses"));
  const QJsonObject catalog = sectionOf(payload, QStringLiteral("catalog"));
  const QJsonObject customers = sectionOf(payload, QStringLiteral("customers"));

  r.orderCount = parseInt(sales.value(QStringLiteral("order_count")));
  r.salesTotal = parseDouble(sales.value(QStringLiteral("total")));
  r.salesTax = parseDouble(sales.value(QStringLiteral("tax")));
  r.expenseCount = parseInt(expenses.value(QStringLiteral("count")));
  r.expenseTotal = parseDouble(expenses.value(QStringLiteral("total")));
  // Expense lines come from the same section as the totals, and expenseCount is not checked
  // against the number of lines.
  r.expenseItems = linesOf<DailyReportExpenseItem>(expenses);
  r.catalogCreated = parseInt(catalog.value(QStringLiteral("created")));
  r.catalogUpdated = parseInt(catalog.value(QStringLiteral("updated")));
  r.catalogArchived = parseInt(catalog.value(QStringLiteral("archived")));
  // Catalog and customer changes share DailyReportItem, so both lists follow the same summary
  // fallback.
  r.catalogItems = linesOf<DailyReportItem>(catalog);
  r.customersCreated = parseInt(customers.value(QStringLiteral("created")));
  r.customersUpdated = parseInt(customers.value(QStringLiteral("updated")));
  r.customerItems = linesOf<DailyReportItem>(customers);
  return r;
}
