// The demo server's accounting routes: expense categories and expenses, invoices, tax rates, the
// range reports and the daily reports. Records are stored in the change feed's form (an invoice's
// sale under "sale_order_id") and answered in the REST form (under "order_id").
//
// The demo's prices include VAT at the default rate: the tax summary reports the VAT contained in
// the range's sales as collected and the VAT contained in its expenses as paid.
#include <QDate>

#include <algorithm>
#include <cmath>

#include "support/demo/demo_api.h"

namespace {
using namespace demo;

// Keeps a string as it is and turns anything else (absent, null, a number) into JSON null, so
// optional text fields are answered as null instead of being left out or keeping another type.
QJsonValue textOrNull(const QJsonValue& v) { return v.isString() ? v : QJsonValue(); }
// Rounds to two decimals: 7.126 × 100 = 712.6, std::round gives 713, and 713 / 100 = 7.13.
double cents(double v) { return std::round(v * 100) / 100; }

// Newest first by the time under `key` (records without one last).
QJsonArray newestFirst(const QJsonArray& records, const char* key) {
  // The records are sorted as a QList copy and then rebuilt into a new array; stable_sort keeps
  // records with equal times in their stored order.
  QList<QJsonValue> list(records.begin(), records.end());
  std::stable_sort(list.begin(), list.end(), [key](const QJsonValue& a, const QJsonValue& b) {
    return parseTime(a.toObject().value(key)) > parseTime(b.toObject().value(key));
  });
  QJsonArray sorted;
  for (const auto& v : list) sorted.append(v);
  return sorted;
}

// A "start_date"/"end_date" pair of the query (local times without a zone); an absent one is open.
struct Range {
  // An invalid QDateTime at either end stands for an open bound.
  QDateTime start, end;
  bool contains(const QDateTime& t) const {
    // Both bounds are inclusive, and a time that did not parse lies outside every range, even a
    // fully open one.
    return t.isValid() && (!start.isValid() || t >= start) && (!end.isValid() || t <= end);
  }
};
// Reads both bounds from the query. An empty or absent value leaves that end open. Text that does
// not parse fills `rejected` with an invalid answer naming that key and yields nullopt, and the
// caller must then return `rejected`.
std::optional<Range> rangeOf(const RecordedRequest& r, FakeResponse& rejected) {
  Range range;
  // Each pair binds a query key to the Range member it fills, so one loop handles both ends and
  // the start is checked first.
  for (auto [key, target] : {std::pair{"start_date", &range.start}, std::pair{"end_date", &range.end}}) {
    const QString text = r.queryValue(key);
    if (text.isEmpty()) continue;
    *target = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!target->isValid()) {
      rejected = invalid(key, "Not a valid date-time");
      return std::nullopt;
    }
  }
  return range;
}

// Adds each record whose id is not stored yet; a stored one gets the record's keys over its own.
void mergeById(QJsonObject& d, const char* key, const QJsonArray& records) {
  for (const auto& v : records) {
    const QJsonObject record = v.toObject();
    // The record's keys overwrite the stored ones, but keys that only the stored object has
    // survive. Re-seeding therefore refreshes seeded fields without dropping fields added later.
    if (!updateById(d, key, record.value("id").toString(), [&](QJsonObject& stored) {
          for (auto it = record.begin(); it != record.end(); ++it) stored[it.key()] = it.value();
        }))
      append(d, key, record);
  }
}

// Both the category list and the wage expenses refer to this id, so the two stay in step.
const char* const kWagesCategory = "expcat-wages";

// Four categories, and about forty expenses over six weeks, three of them today.
void seedExpenses(QJsonObject& d) {
  const QString tenant = DemoStore::tenantId;
  auto category = [&](const char* id, const char* name, const char* code) {
    return QJsonObject{{"id", id},
                       {"tenant_id", tenant},
                       {"name", name},
                       {"account_code", code},
                       {"created_at", isoDaysAgo(60, 8, 0)},
                       {"updated_at", isoDaysAgo(60, 8, 0)}};
  };
  // The names are the ones the expenses below repeat in category_name; changing a name here does
  // not change those copies.
  const QJsonArray categories{category("expcat-rent", "Kodi", "6100"), category("expcat-transport", "Usafiri", "6200"),
                              category("expcat-power", "Umeme na Maji", "6300"),
                              category(kWagesCategory, "Mishahara", "6400")};
  // Merged rather than appended, so seeding data that already holds these ids updates them in
  // place and adds no duplicates.
  mergeById(d, "expense_categories", categories);

  QJsonArray expenses;
  for (int i = 0; i < 40; ++i) {
    // i = 19 gives 19 days and i = 20 gives 20 + 1 = 21, so no seeded expense falls exactly 20
    // days ago; i = 39 gives 40.
    const int days = i < 3 ? 0 : i + i / 20;  // 0 three times, then 3 to 40 days ago
    // The hour runs from 7 to 17 and the minute from 0 to 59. For i = 4: 20 % 11 = 9 gives 16:00,
    // and 52 % 60 gives minute 52.
    const QString at = isoDaysAgo(days, 7 + (i * 5) % 11, (i * 13) % 60);
    const char* categoryId;
    const char* categoryName;
    const char* description;
    double amount;
    // The checks run in order, so i % 10 == 5 (i = 5, 15, 25, 35) is rent even where i % 3 would
    // choose otherwise; i = 15 is rent, not wages.
    if (i % 10 == 5) {
      categoryId = "expcat-rent", categoryName = "Kodi", description = "Kodi ya stoo", amount = 50000;
    } else if (i % 3 == 0) {
      categoryId = kWagesCategory, categoryName = "Mishahara", description = "Posho ya msaidizi", amount = 10000;
    } else if (i % 3 == 1) {
      categoryId = "expcat-transport", categoryName = "Usafiri", description = "Bodaboda ya mzigo";
      // i % 4 gives 2000, 3500, 5000 or 6500; i = 1 gives 3500.
      amount = 2000 + (i % 4) * 1500;
    } else if (i % 2 == 0) {
      categoryId = "expcat-power", categoryName = "Umeme na Maji", description = "LUKU ya umeme", amount = 20000;
    } else {
      categoryId = "expcat-power", categoryName = "Umeme na Maji", description = "Bili ya maji", amount = 12500.50;
    }
    // Ids are zero-padded to two digits, exp-seed-01 to exp-seed-40. They are the same on every
    // run, which lets a second seed recognise them.
    expenses.append(QJsonObject{
        {"id", QString("exp-seed-%1").arg(i + 1, 2, 10, QChar('0'))},
        {"tenant_id", tenant},
        {"category_id", categoryId},
        {"category_name", categoryName},
        {"user_id", i % 7 == 3 ? "user-staff" : "user-owner"},
        {"description", description},
        {"amount", amount},
        {"receipt_ref", i % 4 == 2 ? QJsonValue(QString("RCPT-%1").arg(i + 1, 3, 10, QChar('0'))) : QJsonValue()},
        {"incurred_at", at},
        {"created_at", at},
        {"updated_at", at}});
  }
  // Unlike categories, stored expenses are not merged: only ids missing from the stored list are
  // appended, so changes made to a seeded expense survive a second seed.
  QJsonArray missing;
  const QJsonArray stored = d.value("expenses").toArray();
  for (const auto& e : expenses)
    if (indexOfId(stored, e.toObject().value("id").toString()) < 0) missing.append(e);
  for (const auto& e : missing) append(d, "expenses", e.toObject());
}

// VAT 18 % as the default and an old rate no longer in use. A rate without "is_active" would read
// as inactive and hide VAT, so the stored VAT gets the flag whoever seeded it.
void seedTaxRates(QJsonObject& d) {
  const QString tenant = DemoStore::tenantId;
  // mergeById writes is_default and is_active over an existing tax-vat record, which is how a VAT
  // stored by another seed gets the flag.
  mergeById(d, "tax_rates",
            QJsonArray{QJsonObject{{"id", "tax-vat"},
                                   {"tenant_id", tenant},
                                   {"name", "VAT"},
                                   {"rate", 18},
                                   {"is_default", true},
                                   {"is_active", true}},
                       QJsonObject{{"id", "tax-old-levy"},
                                   {"tenant_id", tenant},
                                   {"name", "Old service levy"},
                                   {"rate", 5},
                                   {"is_default", false},
                                   {"is_active", false},
                                   {"updated_at", isoDaysAgo(90, 8, 0)}}});
  // Any stored rate without updated_at, including a tax-vat that came from the merge, is stamped
  // thirty days back. A rate that already has one keeps it.
  QJsonArray rates = d.value("tax_rates").toArray();
  for (int i = 0; i < rates.size(); ++i) {
    QJsonObject rate = rates[i].toObject();
    if (!rate.contains("updated_at")) rate["updated_at"] = isoDaysAgo(30, 8, 0);
    rates[i] = rate;
  }
  d["tax_rates"] = rates;
}

// One invoice of every status, a draft without a number and an issued one part-paid (besides the
// credit sale's invoice that the sales module seeds).
void seedInvoices(QJsonObject& d) {
  const QString tenant = DemoStore::tenantId;
  auto invoice = [&](const char* id, const QJsonValue& orderId, const char* customerId, const char* customerName,
                     const QJsonValue& number, const char* status, double due, double paid, int issuedDaysAgo) {
    // Drafts get null issued_at and due_at; every other status gets both.
    const bool issued = QString(status) != "draft";
    // due_at is thirty days after issue, so inv-part-paid, issued six days ago, falls due in 24
    // days.
    const QDateTime at = daysAgoAt(issuedDaysAgo, 10, 0);
    return QJsonObject{{"id", id},
                       {"tenant_id", tenant},
                       {"sale_order_id", orderId},
                       {"customer_id", customerId},
                       {"customer_name", customerName},
                       {"invoice_number", number},
                       {"tra_receipt_number", QJsonValue()},
                       {"status", status},
                       {"amount_due", due},
                       {"amount_paid", paid},
                       {"issued_at", issued ? QJsonValue(isoUtc(at)) : QJsonValue()},
                       {"due_at", issued ? QJsonValue(isoUtc(at.addDays(30))) : QJsonValue()},
                       {"created_at", isoUtc(at)},
                       {"updated_at", isoUtc(at)}};
  };
  // Read once before appending; only ids absent from this snapshot are added, so a stored invoice
  // with a seeded id is left as it is.
  const QJsonArray stored = d.value("invoices").toArray();
  // inv-part-paid owes 12000 with 5000 paid, and only inv-paid links to an order.
  const QJsonArray seeded{
      invoice("inv-draft", QJsonValue(), "cust-1", "Neema Kweka", QJsonValue(), "draft", 18000, 0, 1),
      invoice("inv-part-paid", QJsonValue(), "cust-2", "Baraka Mushi", "INV-0101", "issued", 12000, 5000, 6),
      invoice("inv-paid", "order-service", "cust-2", "Baraka Mushi", "INV-0102", "paid", 16600, 16600, 3),
      invoice("inv-cancelled", QJsonValue(), "cust-1", "Neema Kweka", "INV-0103", "cancelled", 4500, 0, 12),
  };
  for (const auto& v : seeded)
    if (indexOfId(stored, v.toObject().value("id").toString()) < 0) append(d, "invoices", v.toObject());
}

// Each step only merges or adds missing ids, so running seed twice leaves one copy of every seeded
// record.
void seed(QJsonObject& d) {
  seedExpenses(d);
  seedTaxRates(d);
  seedInvoices(d);
}

// The REST form of a stored invoice.
QJsonObject apiInvoice(const QJsonObject& stored) {
  return QJsonObject{
      {"id", stored.value("id")},
      {"tenant_id", stored.value("tenant_id")},
      {"order_id", textOrNull(stored.value("sale_order_id"))},
      {"customer_id", textOrNull(stored.value("customer_id"))},
      {"customer_name", textOrNull(stored.value("customer_name"))},
      {"invoice_number", textOrNull(stored.value("invoice_number"))},
      {"status", stored.value("status")},
      {"amount_due", stored.value("amount_due")},
      {"amount_paid", stored.value("amount_paid")},
      {"issued_at", textOrNull(stored.value("issued_at"))},
      {"due_at", textOrNull(stored.value("due_at"))},
      {"created_at", stored.contains("created_at") ? stored.value("created_at") : stored.value("issued_at")},
      {"updated_at", textOrNull(stored.value("updated_at"))}};
}

// The REST form is the stored expense without user_id; every other key passes through unchanged.
QJsonObject apiExpense(const QJsonObject& stored) {
  QJsonObject e = stored;
  e.remove("user_id");
  return e;
}

// Only id, tenant and name; account_code and the timestamps stay out of the REST form.
QJsonObject apiCategory(const QJsonObject& stored) {
  return QJsonObject{
      {"id", stored.value("id")}, {"tenant_id", stored.value("tenant_id")}, {"name", stored.value("name")}};
}

// Flags go through toBool, so a missing or non-boolean flag is answered as false.
QJsonObject apiTaxRate(const QJsonObject& stored) {
  return QJsonObject{{"id", stored.value("id")},
                     {"tenant_id", stored.value("tenant_id")},
                     {"name", stored.value("name")},
                     {"rate", stored.value("rate")},
                     {"is_default", stored.value("is_default").toBool()},
                     {"is_active", stored.value("is_active").toBool()}};
}

// The first rate that is both default and active wins. With none, 0 is returned, and taxSummary
// then reports no VAT.
double defaultVatRate(const QJsonObject& d) {
  for (const auto& v : d.value("tax_rates").toArray()) {
    const QJsonObject rate = v.toObject();
    if (rate.value("is_default").toBool() && rate.value("is_active").toBool()) return number(rate.value("rate"));
  }
  return 0;
}

// The completed and pending sales of the range (a cancelled one counts for nothing).
QList<QJsonObject> salesWithin(const QJsonObject& d, const Range& range) {
  QList<QJsonObject> sales;
  for (const auto& v : d.value("orders").toArray()) {
    const QJsonObject o = v.toObject();
    // Only status "cancelled" is skipped; every other status counts.
    if (o.value("status").toString() == "cancelled") continue;
    // ordered_at is preferred and created_at is used only when the order has no ordered_at key. A
    // sale whose time does not parse is never in range.
    const QJsonValue at = o.contains("ordered_at") ? o.value("ordered_at") : o.value("created_at");
    if (range.contains(parseTime(at))) sales << o;
  }
  return sales;
}

// Filtered on incurred_at; an expense without a readable time is never in range.
QList<QJsonObject> expensesWithin(const QJsonObject& d, const Range& range) {
  QList<QJsonObject> expenses;
  for (const auto& v : d.value("expenses").toArray())
    if (range.contains(parseTime(v.toObject().value("incurred_at")))) expenses << v.toObject();
  return expenses;
}

// Two sales of 10000 and 5000 give total_sales 15000, total_orders 2 and an average of 7500. With
// no sales the average is 0, which avoids dividing by zero. These sums are not rounded to cents.
QJsonObject salesSummary(const QJsonObject& d, const Range& range) {
  double sales = 0, tax = 0;
  int count = 0;
  for (const QJsonObject& o : salesWithin(d, range)) {
    sales += number(o.value("total_amount"));
    tax += number(o.value("tax_amount"));
    ++count;
  }
  return QJsonObject{{"total_sales", sales},
                     {"total_orders", count},
                     {"total_tax", tax},
                     {"average_order_value", count ? sales / count : 0.0}};
}

// Revenue of the range's sales, the cost of their products at today's cost prices (service lines
// cost nothing), and the range's expenses.
QJsonObject profitLoss(const QJsonObject& d, const Range& range) {
  const QJsonArray products = d.value("products").toArray();
  double revenue = 0, cost = 0, expenses = 0;
  for (const QJsonObject& o : salesWithin(d, range)) {
    revenue += number(o.value("total_amount"));
    for (const auto& l : o.value("items").toArray()) {
      const QJsonObject line = l.toObject();
      // A line whose product_id is not among the products, such as a service line, adds revenue
      // through the order total but no cost.
      const int p = indexOfId(products, line.value("product_id").toString());
      // Three units of a product with cost price 1200 add 3600 to the cost.
      if (p >= 0) cost += number(line.value("quantity")) * number(products[p].toObject().value("cost_price"));
    }
  }
  for (const QJsonObject& e : expensesWithin(d, range)) expenses += number(e.value("amount"));
  // gross is rounded before net is derived from it, and net is rounded again.
  const double gross = cents(revenue - cost);
  return QJsonObject{{"revenue", cents(revenue)},
                     {"cost_of_goods_sold", cents(cost)},
                     {"gross_profit", gross},
                     {"operating_expenses", cents(expenses)},
                     {"net_profit", cents(gross - expenses)}};
}

QJsonObject taxSummary(const QJsonObject& d, const Range& range) {
  const double rate = defaultVatRate(d);
  // The VAT contained in a gross amount is gross × rate / (100 + rate); at 18 % a sale of 11800
  // contains 11800 × 18 / 118 = 1800. A rate of 0 gives 0 without dividing.
  auto contained = [rate](double gross) { return rate > 0 ? gross * rate / (100 + rate) : 0.0; };
  double collected = 0, paid = 0;
  for (const QJsonObject& o : salesWithin(d, range)) collected += contained(number(o.value("total_amount")));
  for (const QJsonObject& e : expensesWithin(d, range)) paid += contained(number(e.value("amount")));
  // The totals are summed unrounded and rounded once. net_tax_liability can be negative when the
  // range's expenses contain more VAT than its sales.
  collected = cents(collected);
  paid = cents(paid);
  return QJsonObject{
      {"total_collected", collected}, {"total_paid", paid}, {"net_tax_liability", cents(collected - paid)}};
}

// The digest of a day `daysAgo` days back. Its sales are as the day's notification announced
// them; its expenses are the stored ones of that day.
QJsonObject dailyReport(const QJsonObject& d, const QString& id, int daysAgo, int orders, double sales,
                        const QJsonObject& catalog, const QJsonObject& customers) {
  // The day is counted back from the demo's own clock, so "yesterday" follows now().
  const QDate day = now().date().addDays(-daysAgo);
  // The day runs from 00:00:00 to 23:59:59 with both ends inclusive, as Range::contains checks
  // them.
  const Range range{QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59))};
  QJsonArray items;
  double total = 0;
  for (const QJsonObject& e : expensesWithin(d, range)) {
    items.append(QJsonObject{{"description", e.value("description")}, {"amount", e.value("amount")}});
    total += number(e.value("amount"));
  }
  return QJsonObject{
      {"id", id},
      {"tenant_id", DemoStore::tenantId},
      {"report_date", day.toString(Qt::ISODate)},
      {"period_start", isoUtc(range.start)},
      {"period_end", isoUtc(range.end)},
      {"payload",
       QJsonObject{{"sales", QJsonObject{{"order_count", orders}, {"total", sales}, {"tax", 0}}},
                   {"expenses", QJsonObject{{"count", items.size()}, {"total", cents(total)}, {"items", items}}},
                   {"catalog", catalog},
                   {"customers", customers}}},
      {"created_at", isoUtc(QDateTime(day.addDays(1), QTime(6, 0)))}};
}

// Only two ids exist. report-1 covers yesterday with 1 order of 4300 and no changes. report-0
// covers two days back with 4 orders of 12500 and catalog and customer changes. Any other id gives
// nullopt, which the route answers with 404.
std::optional<QJsonObject> dailyReportById(const QJsonObject& d, const QString& id) {
  const QJsonObject noChanges{{"created", 0}, {"updated", 0}, {"archived", 0}, {"items", QJsonArray{}}};
  if (id == "report-1")
    return dailyReport(d, id, 1, 1, 4300, noChanges,
                       QJsonObject{{"created", 0}, {"updated", 0}, {"items", QJsonArray{}}});
  if (id == "report-0") {
    // Each change carries either a summary or a description; the other is passed as null.
    auto change = [](const char* action, const char* type, const char* resource, const QJsonValue& summary,
                     const QJsonValue& description) {
      return QJsonObject{{"action", action},
                         {"resource_type", type},
                         {"resource_id", resource},
                         {"summary", summary},
                         {"description", description}};
    };
    const QJsonObject catalog{
        {"created", 1},
        {"updated", 2},
        {"archived", 1},
        {"items",
         QJsonArray{change("created", "product", "prod-milk", "Added Maziwa 500ml", QJsonValue()),
                    change("updated", "product", "prod-water", QJsonValue(), "Maji 1L price set to TZS 800"),
                    change("updated", "product", "prod-sugar", "Sukari 1kg restocked", QJsonValue()),
                    change("archived", "service", "svc-old-wrapping", "Archived Kufunga zawadi", QJsonValue())}}};
    const QJsonObject customers{
        {"created", 1},
        {"updated", 1},
        {"items", QJsonArray{change("created", "customer", "cust-2", "New customer Baraka Mushi", QJsonValue()),
                             change("updated", "customer", "cust-1", "Neema Kweka's phone changed", QJsonValue())}}};
    return dailyReport(d, id, 2, 4, 12500, catalog, customers);
  }
  return std::nullopt;
}

// The expense form's fields of a request body; a problem is answered as the server would.
std::optional<FakeResponse> checkExpense(const QJsonObject& body) {
  // Fields are checked only when present, so an update may leave them out; a present description
  // that is blank after trimming is rejected.
  if (body.contains("description") && body.value("description").toString().trimmed().isEmpty())
    return invalid("description", "Description is required");
  // The amount must be strictly greater than zero, so 0 is rejected.
  if (body.contains("amount") && !(number(body.value("amount"), -1) > 0))
    return invalid("amount", "Amount must be greater than 0");
  return std::nullopt;
}

// Copies only the fields present in the body. d is read only to look up the category name, and
// updated_at is refreshed on every call.
void applyExpense(const QJsonObject& d, QJsonObject& expense, const QJsonObject& body) {
  if (body.contains("category_id")) {
    const QJsonArray categories = d.value("expense_categories").toArray();
    const int c = indexOfId(categories, body.value("category_id").toString());
    expense["category_id"] = textOrNull(body.value("category_id"));
    // An unknown category id is still stored, but its category_name becomes null.
    expense["category_name"] = c < 0 ? QJsonValue() : categories[c].toObject().value("name");
  }
  if (body.contains("description")) expense["description"] = body.value("description").toString().trimmed();
  if (body.contains("amount")) expense["amount"] = number(body.value("amount"));
  if (body.contains("receipt_ref")) expense["receipt_ref"] = textOrNull(body.value("receipt_ref"));
  expense["updated_at"] = nowIso();
}

// On create, name and rate are required; on update, only the fields sent are checked. The bounds
// are inclusive, so 0 and 100 pass and 100.5 fails.
std::optional<FakeResponse> checkTaxRate(const QJsonObject& body, bool creating) {
  if ((creating || body.contains("name")) && body.value("name").toString().trimmed().isEmpty())
    return invalid("name", "Name is required");
  if (creating || body.contains("rate")) {
    const double rate = number(body.value("rate"), -1);
    if (rate < 0 || rate > 100) return invalid("rate", "Rate must be between 0 and 100");
  }
  return std::nullopt;
}

void applyTaxRate(QJsonObject& d, QJsonObject& rate, const QJsonObject& body) {
  if (body.contains("name")) rate["name"] = body.value("name").toString().trimmed();
  if (body.contains("rate")) rate["rate"] = number(body.value("rate"));
  // A flag changes only when it is sent as a JSON boolean; a string such as "true" is ignored.
  for (const char* flag : {"is_default", "is_active"})
    if (body.value(flag).isBool()) rate[flag] = body.value(flag);
  rate["updated_at"] = nowIso();
  // One default at a time.
  if (rate.value("is_default").toBool()) {
    QJsonArray rates = d.value("tax_rates").toArray();
    for (int i = 0; i < rates.size(); ++i) {
      QJsonObject other = rates[i].toObject();
      // The rate itself is skipped by id. On create, where the rate is not stored yet, every
      // stored default is cleared. On update, the caller writes the rate over its stored entry
      // afterwards.
      if (other.value("id") == rate.value("id") || !other.value("is_default").toBool()) continue;
      other["is_default"] = false;
      other["updated_at"] = nowIso();
      rates[i] = other;
    }
    d["tax_rates"] = rates;
  }
}

// Issues a draft (numbering it when it has no number) or cancels an unpaid invoice.
FakeResponse changeInvoice(DemoStore& store, const QString& id, bool issue) {
  return store.with([&](QJsonObject& d) {
    const QJsonArray invoices = d.value("invoices").toArray();
    const int i = indexOfId(invoices, id);
    if (i < 0) return error(404, "Invoice not found");
    QJsonObject invoice = invoices[i].toObject();
    const QString status = invoice.value("status").toString();
    // Issuing anything but a draft, including re-issuing, answers 422.
    if (issue && status != "draft") return error(422, "Only a draft invoice can be issued");
    // Only drafts and issued invoices can be cancelled.
    if (!issue && (status == "paid" || status == "cancelled"))
      return error(422, status == "paid" ? "A paid invoice cannot be cancelled" : "The invoice is already cancelled");
    const QString at = nowIso();
    if (issue) {
      invoice["status"] = "issued";
      invoice["issued_at"] = at;
      invoice["due_at"] = isoUtc(now().addDays(30));
      // A draft without a number gets "INV-" followed by 200 plus the number of stored invoices,
      // zero-padded to four digits; with five stored invoices that is INV-0205.
      if (!invoice.value("invoice_number").isString())
        invoice["invoice_number"] = QString("INV-%1").arg(200 + invoices.size(), 4, 10, QChar('0'));
    } else {
      invoice["status"] = "cancelled";
    }
    invoice["updated_at"] = at;
    // The whole stored invoice is replaced with the changed copy.
    updateById(d, "invoices", id, [&](QJsonObject& stored) { stored = invoice; });
    // Both issuing and cancelling answer 201 with the REST form.
    return FakeResponse::json(201, apiInvoice(invoice));
  });
}

// The date range is checked before the store is touched, so a bad date answers without reading
// data. Expenses are sorted newest first by incurred_at, then filtered by exact category id and by
// range.
FakeResponse listExpenses(DemoStore& store, const RecordedRequest& r) {
  FakeResponse rejected;
  const auto range = rangeOf(r, rejected);
  if (!range) return rejected;
  const QString category = r.queryValue("category_id");
  return store.with([&](QJsonObject& d) {
    QJsonArray expenses;
    for (const auto& v : newestFirst(d.value("expenses").toArray(), "incurred_at")) {
      const QJsonObject e = v.toObject();
      if (!category.isEmpty() && e.value("category_id").toString() != category) continue;
      if (!range->contains(parseTime(e.value("incurred_at")))) continue;
      expenses.append(apiExpense(e));
    }
    return FakeResponse::json(page(r, expenses));
  });
}

// A range report: 422 without both dates or with one that does not read.
FakeServer::Handler rangeReport(DemoStore& store, QJsonObject (*report)(const QJsonObject&, const Range&)) {
  // The store is captured by reference and the report function by value, so the handler must not
  // outlive the store.
  return authed(store, [&store, report](const RecordedRequest& r, const Caller&) {
    FakeResponse rejected;
    const auto range = rangeOf(r, rejected);
    if (!range) return rejected;
    // rangeOf alone accepts an open end; the reports need both ends.
    if (!range->start.isValid() || !range->end.isValid()) return invalid("start_date", "Both dates are required");
    return store.with([&](QJsonObject& d) {
      QJsonObject answer = report(d, *range);
      // The answer echoes the query's date text as it was sent, not a reformatted time.
      answer["start_date"] = r.queryValue("start_date");
      answer["end_date"] = r.queryValue("end_date");
      return FakeResponse::json(answer);
    });
  });
}

}  // namespace

ZORVEK_DEMO_ROUTES(accounting) {
  // Seeding runs once, when the routes are registered.
  store.with([](QJsonObject& d) { seed(d); });

  server.on("GET", "/api/v1/accounting/expense-categories",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return store.with([&](QJsonObject& d) {
                QJsonArray categories;
                for (const auto& c : d.value("expense_categories").toArray())
                  categories.append(apiCategory(c.toObject()));
                return FakeResponse::json(page(r, categories));
              });
            }));
  server.on("POST", "/api/v1/accounting/expense-categories",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              // The name is trimmed before the empty check and the duplicate check.
              const QString name = r.json().toObject().value("name").toString().trimmed();
              if (name.isEmpty()) return invalid("name", "Name is required");
              return store.with([&](QJsonObject& d) {
                // Names compare case-insensitively, so " kodi " clashes with the seeded Kodi and
                // answers 409.
                for (const auto& c : d.value("expense_categories").toArray())
                  if (c.toObject().value("name").toString().compare(name, Qt::CaseInsensitive) == 0)
                    return error(409, "An expense category with this name exists");
                // New categories get a fresh id and a null account_code.
                const QJsonObject category{{"id", newId()},          {"tenant_id", DemoStore::tenantId},
                                           {"name", name},           {"account_code", QJsonValue()},
                                           {"created_at", nowIso()}, {"updated_at", nowIso()}};
                append(d, "expense_categories", category);
                return FakeResponse::json(201, apiCategory(category));
              });
            }));

  server.on("GET", "/api/v1/accounting/expenses",
            authed(store, [&store](const RecordedRequest& r, const Caller&) { return listExpenses(store, r); }));
  server.on("PUT", "^/api/v1/accounting/expenses/([^/]+)$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              // The body is validated before the store is touched; an invalid field answers
              // without a lookup.
              if (auto problem = checkExpense(body)) return *problem;
              return store.with([&](QJsonObject& d) {
                QJsonObject changed;
                // applyExpense reads categories from this copy of d, taken before updateById
                // starts changing d.
                const QJsonObject snapshot = d;
                if (!updateById(d, "expenses", r.pathParams.at(0), [&](QJsonObject& e) {
                      applyExpense(snapshot, e, body);
                      // The changed record is kept so the answer shows it. It stays empty when no
                      // expense matches, and the 404 below covers that case.
                      changed = e;
                    }))
                  return error(404, "Expense not found");
                return FakeResponse::json(apiExpense(changed));
              });
            }));
  server.on("DELETE", "^/api/v1/accounting/expenses/([^/]+)$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return store.with([&](QJsonObject& d) {
                QJsonArray expenses = d.value("expenses").toArray();
                const int i = indexOfId(expenses, r.pathParams.at(0));
                if (i < 0) return error(404, "Expense not found");
                expenses.removeAt(i);
                d["expenses"] = expenses;
                // A successful delete answers 204 with no body.
                return FakeResponse::empty(204);
              });
            }));

  server.on("GET", "/api/v1/accounting/invoices", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QString status = r.queryValue("status");
              return store.with([&](QJsonObject& d) {
                QJsonArray invoices;
                // Sorted on issued_at, so drafts, whose issued_at is null, come last. The status
                // filter is an exact match and applies only when given.
                for (const auto& v : newestFirst(d.value("invoices").toArray(), "issued_at"))
                  if (status.isEmpty() || v.toObject().value("status").toString() == status)
                    invoices.append(apiInvoice(v.toObject()));
                return FakeResponse::json(page(r, invoices));
              });
            }));
  server.on("GET", "^/api/v1/accounting/invoices/([^/]+)$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return store.with([&](QJsonObject& d) {
                const QJsonArray invoices = d.value("invoices").toArray();
                const int i = indexOfId(invoices, r.pathParams.at(0));
                return i < 0 ? error(404, "Invoice not found") : FakeResponse::json(apiInvoice(invoices[i].toObject()));
              });
            }));
  server.on("POST", "^/api/v1/accounting/invoices/([^/]+)/issue$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return changeInvoice(store, r.pathParams.at(0), true);
            }));
  server.on("POST", "^/api/v1/accounting/invoices/([^/]+)/cancel$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return changeInvoice(store, r.pathParams.at(0), false);
            }));

  server.on("GET", "/api/v1/accounting/tax-rates", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return store.with([&](QJsonObject& d) {
                QJsonArray rates;
                for (const auto& v : d.value("tax_rates").toArray()) rates.append(apiTaxRate(v.toObject()));
                return FakeResponse::json(page(r, rates));
              });
            }));
  server.on("POST", "/api/v1/accounting/tax-rates", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              // The body is checked in create mode, so both name and rate are required.
              if (auto problem = checkTaxRate(body, true)) return *problem;
              return store.with([&](QJsonObject& d) {
                // New rates start active and not default; flags in the body are applied over
                // these.
                QJsonObject rate{{"id", newId()},
                                 {"tenant_id", DemoStore::tenantId},
                                 {"is_default", false},
                                 {"is_active", true},
                                 {"created_at", nowIso()}};
                // applyTaxRate runs before the append. When the new rate is default, the earlier
                // defaults are cleared and the new one is left as the only default.
                applyTaxRate(d, rate, body);
                append(d, "tax_rates", rate);
                return FakeResponse::json(201, apiTaxRate(rate));
              });
            }));
  server.on("PUT", "^/api/v1/accounting/tax-rates/([^/]+)$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              if (auto problem = checkTaxRate(body, false)) return *problem;
              return store.with([&](QJsonObject& d) {
                const QString id = r.pathParams.at(0);
                const QJsonArray rates = d.value("tax_rates").toArray();
                const int i = indexOfId(rates, id);
                if (i < 0) return error(404, "Tax rate not found");
                QJsonObject rate = rates[i].toObject();
                // applyTaxRate may rewrite d's tax_rates array to clear other defaults; updateById
                // then stores this rate over its entry in that rewritten array.
                applyTaxRate(d, rate, body);
                updateById(d, "tax_rates", id, [&](QJsonObject& stored) { stored = rate; });
                return FakeResponse::json(apiTaxRate(rate));
              });
            }));

  // The three reports share rangeReport's date checks and echo; only the function that computes
  // the body differs.
  server.on("GET", "/api/v1/accounting/reports/sales-summary", rangeReport(store, &salesSummary));
  server.on("GET", "/api/v1/accounting/reports/profit-loss", rangeReport(store, &profitLoss));
  server.on("GET", "/api/v1/accounting/reports/tax-summary", rangeReport(store, &taxSummary));

  server.on("GET", "^/api/v1/daily-reports/([^/]+)$", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return store.with([&](QJsonObject& d) {
                const auto report = dailyReportById(d, r.pathParams.at(0));
                // An id dailyReportById does not know answers 404.
                return report ? FakeResponse::json(*report) : error(404, "Daily report not found");
              });
            }));
}
