// The demo server's side of offline-first sync: the change feed that the pull reads and the
// writes that the sync engine replays (sales, customers, products, stock movements, expenses,
// services). Records are kept in the form the feed sends them.
#include <QDate>

#include <algorithm>

#include "support/demo/demo_api.h"

namespace {
using namespace demo;

// Gives an ISO date, with no time, that lies days after the current date from now(). The seeded
// milk expires five days ahead.
QString dateDaysAhead(int days) { return now().date().addDays(days).toString(Qt::ISODate); }

// Keeps any string, empty ones included, and turns every other value, absent keys too, into null.
// Unlike the staff routes' version, it neither trims nor drops blank text.
QJsonValue textOrNull(const QJsonValue& v) { return v.isString() ? v : QJsonValue(); }

// The feed's keys on the seeded records (which use a few other names), added beside the
// existing ones so that other route modules keep finding what they read.
void normaliseSeed(QJsonObject& d) {
  // Each pass below only adds keys that are missing, and the milk product is added only when
  // absent. A second run therefore leaves the data as the first run did, with no duplicate
  // product.
  const QString tenant = DemoStore::tenantId;
  // d.value returns a copy, and so does toObject. Each record is therefore copied out, changed,
  // put back into the array, and the whole array written back to d; changing the copy alone would
  // not touch the store.
  auto each = [&d](const char* key, const std::function<void(QJsonObject&)>& change) {
    QJsonArray array = d.value(key).toArray();
    for (int i = 0; i < array.size(); ++i) {
      QJsonObject record = array[i].toObject();
      change(record);
      array[i] = record;
    }
    d[key] = array;
  };
  if (indexOfId(d.value("products").toArray(), "prod-milk") < 0)
    append(d, "products",
           QJsonObject{{"id", "prod-milk"}, {"name", "Maziwa 500ml"}, {"sku", "MAZ-500"}, {"unit", "pcs"},
                       {"selling_price", 1200}, {"cost_price", 900}, {"stock_quantity", 12}, {"reorder_level", 4},
                       {"category_id", "cat-food"}, {"expiry_date", dateDaysAhead(5)}, {"is_active", true},
                       {"created_at", isoDaysAgo(3, 8, 0)}, {"updated_at", isoDaysAgo(3, 8, 0)}});
  // Seed products name their price unit_price, so selling_price copies it (soda gets selling_price
  // 1000) and unit_price stays beside it.
  each("products", [&](QJsonObject& p) {
    if (!p.contains("selling_price")) p["selling_price"] = p.value("unit_price");
    if (!p.contains("tenant_id")) p["tenant_id"] = tenant;
    if (!p.contains("supplier_id")) p["supplier_id"] = QJsonValue();
    if (!p.contains("expiry_date")) p["expiry_date"] = QJsonValue();
    if (!p.contains("updated_at")) p["updated_at"] = p.value("created_at");
  });
  // Categories without timestamps get a creation time 30 days back, and updated_at copies it.
  each("categories", [&](QJsonObject& c) {
    if (!c.contains("tenant_id")) c["tenant_id"] = tenant;
    if (!c.contains("description")) c["description"] = QJsonValue();
    if (!c.contains("created_at")) c["created_at"] = isoDaysAgo(30, 8, 0);
    if (!c.contains("updated_at")) c["updated_at"] = c.value("created_at");
  });
  each("customers", [&](QJsonObject& c) {
    if (!c.contains("tenant_id")) c["tenant_id"] = tenant;
    for (const char* key : {"address", "tax_id"})
      if (!c.contains(key)) c[key] = QJsonValue();
    // The seeded empty e-mail strings become null, matching what applyCustomer stores for a blank
    // e-mail.
    if (c.value("email").toString().isEmpty()) c["email"] = QJsonValue();
    if (!c.contains("is_active")) c["is_active"] = true;
    if (!c.contains("updated_at")) c["updated_at"] = c.value("created_at");
  });
  // These snapshots are taken after the product and customer passes above. Name and unit look-ups
  // therefore see normalised records, the milk product included.
  const QJsonArray customers = d.value("customers").toArray();
  const QJsonArray products = d.value("products").toArray();
  each("orders", [&](QJsonObject& o) {
    if (!o.contains("tenant_id")) o["tenant_id"] = tenant;
    // Seeded orders keep credit in payment_method. It becomes sale_type "credit" with a null
    // payment method, as createOrder stores credit sales; order-2 becomes a credit sale, while
    // order-1 and order-3 become cash sales that keep their methods.
    if (!o.contains("sale_type")) {
      const bool credit = o.value("payment_method").toString() == "credit";
      o["sale_type"] = credit ? "credit" : "cash";
      if (credit) o["payment_method"] = QJsonValue();
    }
    // Looks the customer up by customer_id. An order whose customer_id matches no customer gets a
    // null name.
    if (!o.contains("customer_name")) {
      const int c = indexOfId(customers, o.value("customer_id").toString());
      o["customer_name"] = c < 0 ? QJsonValue() : customers[c].toObject().value("name");
    }
    // Keys the feed sends that seeded orders lack are added as null, and ordered_at and updated_at
    // fall back to created_at.
    for (const char* key : {"user_id", "payment_ref", "notes", "invoice_id"})
      if (!o.contains(key)) o[key] = QJsonValue();
    if (!o.contains("ordered_at")) o["ordered_at"] = o.value("created_at");
    if (!o.contains("updated_at")) o["updated_at"] = o.value("created_at");
    // Each line gets its order's id, line_total from the seeded total_price, a zero discount, a
    // null service and its product's unit. Seeded lines thus carry the same keys as the lines
    // createOrder builds.
    QJsonArray items = o.value("items").toArray();
    for (int i = 0; i < items.size(); ++i) {
      QJsonObject line = items[i].toObject();
      line["sale_order_id"] = o.value("id");
      if (!line.contains("line_total")) line["line_total"] = line.value("total_price");
      if (!line.contains("discount")) line["discount"] = 0;
      if (!line.contains("service_id")) line["service_id"] = QJsonValue();
      if (!line.contains("product_unit")) {
        const int p = indexOfId(products, line.value("product_id").toString());
        line["product_unit"] = p < 0 ? QJsonValue() : products[p].toObject().value("unit");
      }
      items[i] = line;
    }
    o["items"] = items;
  });

  // Each collection below is created only when d has no such key, so data already placed there is
  // kept.
  if (!d.contains("expense_categories"))
    d["expense_categories"] = QJsonArray{
        QJsonObject{{"id", "expcat-rent"}, {"tenant_id", tenant}, {"name", "Kodi"}, {"account_code", "6100"},
                    {"updated_at", isoDaysAgo(30, 8, 0)}},
        QJsonObject{{"id", "expcat-transport"}, {"tenant_id", tenant}, {"name", "Usafiri"}, {"account_code", "6200"},
                    {"updated_at", isoDaysAgo(30, 8, 0)}},
        QJsonObject{{"id", "expcat-power"}, {"tenant_id", tenant}, {"name", "Umeme na Maji"}, {"account_code", "6300"},
                    {"updated_at", isoDaysAgo(30, 8, 0)}},
    };
  // Two seeded expenses, both recorded by the owner, whose three timestamps are equal so they pull
  // like unchanged records.
  if (!d.contains("expenses")) {
    auto expense = [&](const char* id, const char* category, const char* categoryName, const char* description,
                       double amount, const QString& at) {
      return QJsonObject{{"id", id},           {"tenant_id", tenant},      {"category_id", category},
                         {"category_name", categoryName}, {"user_id", "user-owner"}, {"description", description},
                         {"amount", amount},   {"receipt_ref", QJsonValue()}, {"incurred_at", at},
                         {"created_at", at},   {"updated_at", at}};
    };
    d["expenses"] = QJsonArray{
        expense("exp-1", "expcat-transport", "Usafiri", "Bodaboda ya mzigo", 5000, isoDaysAgo(0, 8, 30)),
        expense("exp-2", "expcat-power", "Umeme na Maji", "LUKU ya umeme", 20000, isoDaysAgo(1, 17, 0)),
    };
  }
  if (!d.contains("tax_rates"))
    d["tax_rates"] = QJsonArray{QJsonObject{{"id", "tax-vat"}, {"tenant_id", tenant}, {"name", "VAT"}, {"rate", 18},
                                            {"is_default", true}, {"updated_at", isoDaysAgo(30, 8, 0)}}};
  if (!d.contains("invoices")) d["invoices"] = QJsonArray{};
  // Prices here mix numbers and strings, and one service, svc-old-wrapping, starts inactive.
  if (!d.contains("services"))
    d["services"] = QJsonArray{
        QJsonObject{{"id", "svc-charge"}, {"tenant_id", tenant}, {"name", "Kuchaji simu"}, {"price", 500},
                    {"is_active", true}, {"created_at", isoDaysAgo(20, 9, 0)}, {"updated_at", isoDaysAgo(20, 9, 0)}},
        QJsonObject{{"id", "svc-delivery"}, {"tenant_id", tenant}, {"name", "Usafirishaji"}, {"price", 2000},
                    {"is_active", true}, {"created_at", isoDaysAgo(18, 10, 0)}, {"updated_at", isoDaysAgo(18, 10, 0)}},
        QJsonObject{{"id", "svc-repair"}, {"tenant_id", tenant}, {"name", "Matengenezo ya simu"}, {"price", 15000},
                    {"is_active", true}, {"created_at", isoDaysAgo(15, 11, 0)}, {"updated_at", isoDaysAgo(15, 11, 0)}},
        QJsonObject{{"id", "svc-screen"}, {"tenant_id", tenant}, {"name", "Kubandika skrini"}, {"price", "3500.50"},
                    {"is_active", true}, {"created_at", isoDaysAgo(12, 14, 0)}, {"updated_at", isoDaysAgo(3, 9, 0)}},
        QJsonObject{{"id", "svc-printing"}, {"tenant_id", tenant}, {"name", "Kuchapisha"}, {"price", 200},
                    {"is_active", true}, {"created_at", isoDaysAgo(10, 8, 30)}, {"updated_at", isoDaysAgo(10, 8, 30)}},
        QJsonObject{{"id", "svc-old-wrapping"}, {"tenant_id", tenant}, {"name", "Kufunga zawadi"}, {"price", 1000},
                    {"is_active", false}, {"created_at", isoDaysAgo(40, 9, 0)}, {"updated_at", isoDaysAgo(30, 9, 0)}},
        QJsonObject{{"id", "svc-photocopy"}, {"tenant_id", tenant}, {"name", "Kutoa nakala"}, {"price", 100},
                    {"is_active", true}, {"created_at", isoDaysAgo(9, 9, 0)}, {"updated_at", isoDaysAgo(9, 9, 0)}},
        QJsonObject{{"id", "svc-lamination"}, {"tenant_id", tenant}, {"name", "Kuweka laminesheni"}, {"price", 1500},
                    {"is_active", true}, {"created_at", isoDaysAgo(8, 10, 0)}, {"updated_at", isoDaysAgo(8, 10, 0)}},
        QJsonObject{{"id", "svc-airtime"}, {"tenant_id", tenant}, {"name", "Kuuza vocha"}, {"price", 0},
                    {"is_active", true}, {"created_at", isoDaysAgo(7, 11, 0)}, {"updated_at", isoDaysAgo(7, 11, 0)}},
        QJsonObject{{"id", "svc-scanning"}, {"tenant_id", tenant}, {"name", "Kuskani nyaraka"}, {"price", "750.00"},
                    {"is_active", true}, {"created_at", isoDaysAgo(6, 12, 0)}, {"updated_at", isoDaysAgo(5, 9, 0)}},
        QJsonObject{{"id", "svc-typing"}, {"tenant_id", tenant}, {"name", "Kuchapa barua"}, {"price", 2500},
                    {"is_active", true}, {"created_at", isoDaysAgo(4, 15, 0)}, {"updated_at", isoDaysAgo(4, 15, 0)}},
    };
  if (!d.contains("stock_movements")) d["stock_movements"] = QJsonArray{};
}

// The records of d[key] changed at or after `since` (whole seconds, so a change in the same
// second as the previous pull is sent again rather than lost).
QJsonArray changedSince(const QJsonObject& d, const char* key, const QDateTime& since) {
  // A record whose updated_at is missing or does not parse is sent on every pull, whatever since
  // is.
  QJsonArray changed;
  for (const auto& v : d.value(key).toArray()) {
    const QDateTime at = parseTime(v.toObject().value("updated_at"));
    if (!at.isValid() || at >= since) changed.append(v);
  }
  return changed;
}

QString nextNumber(const QJsonObject& d, const char* key, const char* prefix) {
  // Numbers from the current count plus one, zero-padded to four digits. With the three seeded
  // orders, the next sale is SO-0004, and the first invoice is INV-0001.
  return QString("%1-%2").arg(prefix).arg(d.value(key).toArray().size() + 1, 4, 10, QChar('0'));
}

// Checks every line before the lock. Then, under the lock, it prices each line, takes products'
// quantities out of stock, builds the order and, for a credit sale, an invoice, and stores them.
FakeResponse createOrder(DemoStore& store, const RecordedRequest& r, const Caller& caller) {
  const QJsonObject body = r.json().toObject();
  const QJsonArray lines = body.value("items").toArray();
  // A body with no items, or with items that is not an array, reads as empty and is refused.
  if (lines.isEmpty()) return invalid("items", "A sale needs at least one line");
  for (const auto& l : lines) {
    const QJsonObject line = l.toObject();
    // The negated comparison also refuses NaN. -1 is given as the fallback, which fails both this
    // test and the unit price test below.
    if (!(number(line.value("quantity"), -1) > 0)) return invalid("quantity", "Quantity must be greater than 0");
    if (number(line.value("unit_price"), -1) < 0) return invalid("unit_price", "Unit price is required");
  }
  return store.with([&](QJsonObject& d) {
    const QString id = newId();
    const QString now = nowIso();
    const QJsonArray products = d.value("products").toArray();
    const QJsonArray services = d.value("services").toArray();
    QJsonArray items;
    double total = 0;
    for (const auto& l : lines) {
      const QJsonObject line = l.toObject();
      const double quantity = number(line.value("quantity"));
      // The line total is quantity × unit price − discount: 2 × 3500 with a 500 discount gives
      // 6500. The order's subtotal and total are the sum of these.
      const double lineTotal = quantity * number(line.value("unit_price")) - number(line.value("discount"));
      total += lineTotal;
      // name starts as the client's service_name, and unit starts as null. A known product
      // replaces both and takes its quantity out of stock, while a known service gives its
      // catalogue name only when no service_name string was sent.
      QJsonValue name = line.value("service_name"), unit;
      const QString productId = line.value("product_id").toString();
      // A product_id found in the catalogue wins over any service_id on the same line.
      if (const int p = indexOfId(products, productId); p >= 0) {
        name = products[p].toObject().value("name");
        unit = products[p].toObject().value("unit");
        changeStock(d, productId, -quantity);
      } else if (const int s = indexOfId(services, line.value("service_id").toString()); s >= 0 && !name.isString()) {
        name = services[s].toObject().value("name");
      }
      // product_id, service_id, name and unit are stored only when they are strings. An unknown
      // product_id string is still kept, even though no stock changed for it.
      items.append(QJsonObject{{"id", newId()},
                               {"sale_order_id", id},
                               {"product_id", textOrNull(line.value("product_id"))},
                               {"service_id", textOrNull(line.value("service_id"))},
                               {"product_name", textOrNull(name)},
                               {"product_unit", textOrNull(unit)},
                               {"quantity", quantity},
                               {"unit_price", number(line.value("unit_price"))},
                               {"discount", number(line.value("discount"))},
                               {"line_total", lineTotal}});
    }
    // Any sale_type other than "credit", an absent one included, makes a cash sale.
    const bool credit = body.value("sale_type").toString() == "credit";
    // A sale sent late keeps the time it was made on the device.
    const QDateTime ordered = parseTime(body.value("ordered_at"));
    const QJsonArray customers = d.value("customers").toArray();
    const int c = indexOfId(customers, body.value("customer_id").toString());
    // A credit sale is pending with a null payment method, and a cash sale is completed with the
    // payment method sent. order_number is counted before this order is appended, so it counts
    // only earlier orders.
    QJsonObject order{{"id", id},
                      {"tenant_id", DemoStore::tenantId},
                      {"branch_id", caller.branchId},
                      {"customer_id", textOrNull(body.value("customer_id"))},
                      {"customer_name", c < 0 ? QJsonValue() : customers[c].toObject().value("name")},
                      {"user_id", caller.userId()},
                      {"order_number", nextNumber(d, "orders", "SO")},
                      {"sale_type", credit ? "credit" : "cash"},
                      {"status", credit ? "pending" : "completed"},
                      {"subtotal", total},
                      {"tax_amount", 0},
                      {"discount_amount", 0},
                      {"total_amount", total},
                      {"payment_method", credit ? QJsonValue() : textOrNull(body.value("payment_method"))},
                      {"payment_ref", textOrNull(body.value("payment_ref"))},
                      {"notes", textOrNull(body.value("notes"))},
                      {"invoice_id", QJsonValue()},
                      {"ordered_at", ordered.isValid() ? isoUtc(ordered) : now},
                      {"created_at", now},
                      {"updated_at", now},
                      {"items", items}};
    if (credit) {
      // A credit sale is settled later against an invoice.
      const QString invoiceId = newId();
      // The invoice owes the whole total, has nothing paid, and is due 30 days from now. It copies
      // the order's customer id and name.
      append(d, "invoices",
             QJsonObject{{"id", invoiceId}, {"tenant_id", DemoStore::tenantId}, {"sale_order_id", id},
                         {"customer_id", order.value("customer_id")}, {"customer_name", order.value("customer_name")},
                         {"invoice_number", nextNumber(d, "invoices", "INV")}, {"tra_receipt_number", QJsonValue()},
                         {"status", "issued"}, {"amount_due", total}, {"amount_paid", 0}, {"issued_at", now},
                         {"due_at", isoUtc(demo::now().addDays(30))}, {"updated_at", now}});
      // Links the order to its invoice before the order is stored, so both the stored order and
      // the answer carry the invoice id.
      order["invoice_id"] = invoiceId;
    }
    append(d, "orders", order);
    return FakeResponse::json(201, order);
  });
}

// Name, phone, e-mail, address and tax id of a customer request; null for those not given.
void applyCustomer(QJsonObject& customer, const QJsonObject& body) {
  // A blank or missing name leaves the existing name in place. Phone, e-mail, address and tax id
  // are always overwritten, so a PUT that omits phone clears it to null.
  const QString name = body.value("name").toString().trimmed();
  if (!name.isEmpty()) customer["name"] = name;
  for (const char* key : {"phone", "email", "address", "tax_id"}) {
    const QString value = body.value(key).toString().trimmed();
    customer[key] = value.isEmpty() ? QJsonValue() : QJsonValue(value);
  }
  // is_active changes only for a real boolean. updated_at is always refreshed, so the change feed
  // sends the record again.
  if (body.value("is_active").isBool()) customer["is_active"] = body.value("is_active");
  customer["updated_at"] = nowIso();
}

FakeResponse createProduct(DemoStore& store, const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  const QString name = body.value("name").toString().trimmed();
  if (name.isEmpty()) return invalid("name", "Product name is required");
  return store.with([&](QJsonObject& d) {
    const QString now = nowIso();
    const QString id = newId();
    // A blank sku becomes "SKU-" plus the first eight characters of the new id in upper case, and
    // a blank unit becomes "pcs".
    const QString sku = body.value("sku").toString().trimmed();
    const QString unit = body.value("unit").toString().trimmed();
    // reorder_level is cut to an integer, so 4.7 gives 4. initial_quantity, when present, sets the
    // stock instead of stock_quantity, and is_active defaults to true when it is absent or not a
    // boolean.
    QJsonObject product{
        {"id", id},
        {"tenant_id", DemoStore::tenantId},
        {"category_id", textOrNull(body.value("category_id"))},
        {"supplier_id", QJsonValue()},
        {"sku", sku.isEmpty() ? QString("SKU-%1").arg(id.left(8).toUpper()) : sku},
        {"name", name},
        {"unit", unit.isEmpty() ? "pcs" : unit},
        {"cost_price", number(body.value("cost_price"))},
        {"selling_price", number(body.value("selling_price"))},
        {"reorder_level", int(number(body.value("reorder_level")))},
        {"is_active", body.value("is_active").toBool(true)},
        {"stock_quantity", number(body.contains("initial_quantity") ? body.value("initial_quantity")
                                                                     : body.value("stock_quantity"))},
        {"expiry_date", textOrNull(body.value("expiry_date"))},
        {"created_at", now},
        {"updated_at", now}};
    append(d, "products", product);
    return FakeResponse::json(201, product);
  });
}

FakeResponse addMovement(DemoStore& store, const RecordedRequest& r, const Caller& caller) {
  const QJsonObject body = r.json().toObject();
  const QString type = body.value("movement_type").toString();
  // Any other movement type, an absent one included, is refused before the lock.
  if (type != "in" && type != "out" && type != "adjustment")
    return invalid("movement_type", "Movement type must be in, out or adjustment");
  const double quantity = number(body.value("quantity"), -1);
  if (!(quantity > 0)) return invalid("quantity", "Quantity must be greater than 0");
  return store.with([&](QJsonObject& d) {
    const QString productId = body.value("product_id").toString();
    // The product must exist before stock moves, so a 404 leaves the data unchanged.
    if (indexOfId(d.value("products").toArray(), productId) < 0) return error(404, "Product not found");
    // A count correction subtracts like an issue, as the app does locally (never below 0).
    if (type == "in") changeStock(d, productId, quantity);
    if (type == "out" || type == "adjustment") changeStock(d, productId, -quantity);
    // unit_cost is kept only when it is a JSON number, and reference_type is always "manual".
    const QJsonObject movement{{"id", newId()},
                               {"tenant_id", DemoStore::tenantId},
                               {"product_id", productId},
                               {"movement_type", type},
                               {"quantity", quantity},
                               {"unit_cost", body.value("unit_cost").isDouble() ? body.value("unit_cost") : QJsonValue()},
                               {"reference_type", "manual"},
                               {"notes", textOrNull(body.value("notes"))},
                               {"user_id", caller.userId()},
                               {"moved_at", nowIso()}};
    append(d, "stock_movements", movement);
    return FakeResponse::json(201, movement);
  });
}

// Needs a description and an amount above 0, using the same negated test as sales, and then stores
// the expense under the lock.
FakeResponse createExpense(DemoStore& store, const RecordedRequest& r, const Caller& caller) {
  const QJsonObject body = r.json().toObject();
  const QString description = body.value("description").toString().trimmed();
  if (description.isEmpty()) return invalid("description", "Description is required");
  const double amount = number(body.value("amount"), -1);
  if (!(amount > 0)) return invalid("amount", "Amount must be greater than 0");
  return store.with([&](QJsonObject& d) {
    const QString now = nowIso();
    const QJsonArray categories = d.value("expense_categories").toArray();
    // category_name is copied from a known expense category. An unknown or missing category_id
    // gives a null name, while an unknown id string is still stored.
    const int c = indexOfId(categories, body.value("category_id").toString());
    // incurred_at keeps the device's time when it parses, otherwise it takes the server's current
    // time, as a sale's ordered_at does.
    const QDateTime incurred = parseTime(body.value("incurred_at"));
    const QJsonObject expense{{"id", newId()},
                              {"tenant_id", DemoStore::tenantId},
                              {"category_id", textOrNull(body.value("category_id"))},
                              {"category_name", c < 0 ? QJsonValue() : categories[c].toObject().value("name")},
                              {"user_id", caller.userId()},
                              {"description", description},
                              {"amount", amount},
                              {"receipt_ref", textOrNull(body.value("receipt_ref"))},
                              {"incurred_at", incurred.isValid() ? isoUtc(incurred) : now},
                              {"created_at", now},
                              {"updated_at", now}};
    append(d, "expenses", expense);
    return FakeResponse::json(201, expense);
  });
}

// Only a non-blank name, a present price and a boolean is_active change the service, and
// updated_at is always refreshed.
void applyService(QJsonObject& service, const QJsonObject& body) {
  const QString name = body.value("name").toString().trimmed();
  if (!name.isEmpty()) service["name"] = name;
  if (body.contains("price")) service["price"] = number(body.value("price"));
  if (body.value("is_active").isBool()) service["is_active"] = body.value("is_active");
  service["updated_at"] = nowIso();
}

// PUT/DELETE/PATCH on one stored record: 404 when it is unknown, else `change` and the record.
FakeResponse changeRecord(DemoStore& store, const char* key, const QString& id, const char* notFound,
                          const std::function<void(QJsonObject&)>& change, int status = 200) {
  // Runs change under the lock and copies the record out, so the response can be built after
  // updateById returns.
  return store.with([&](QJsonObject& d) {
    QJsonObject changed;
    if (!updateById(d, key, id, [&](QJsonObject& record) {
          change(record);
          changed = record;
        }))
      return error(404, notFound);
    // A 204 status answers with no body; any other status sends the changed record.
    return status == 204 ? FakeResponse::empty(204) : FakeResponse::json(status, changed);
  });
}
}  // namespace

ZORVEK_DEMO_ROUTES(sync) {
  // Runs once when the routes are installed, under the store's lock, so requests handled
  // afterwards see normalised seed data.
  store.with([](QJsonObject& d) { normaliseSeed(d); });

  server.on("GET", "/api/v1/sync/pull", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QString sinceText = r.queryValue("since");
              // An absent since means the epoch, so the first pull receives every record. A since
              // that does not parse as an ISO date-time is refused.
              const QDateTime since = sinceText.isEmpty() ? QDateTime::fromSecsSinceEpoch(0, Qt::UTC)
                                                          : QDateTime::fromString(sinceText, Qt::ISODate);
              if (!since.isValid()) return invalid("since", "Not a valid date-time");
              return store.with([&](QJsonObject& d) {
                // Two collections go out under other names: categories as product_categories and
                // orders as sale_orders.
                return FakeResponse::json(QJsonObject{
                    {"pulled_at", nowIso()},
                    {"customers", changedSince(d, "customers", since)},
                    {"product_categories", changedSince(d, "categories", since)},
                    {"products", changedSince(d, "products", since)},
                    {"sale_orders", changedSince(d, "orders", since)},
                    {"invoices", changedSince(d, "invoices", since)},
                    {"expense_categories", changedSince(d, "expense_categories", since)},
                    {"expenses", changedSince(d, "expenses", since)},
                    {"tax_rates", changedSince(d, "tax_rates", since)}});
              });
            }));

  server.on("POST", "/api/v1/sales/orders", authed(store, [&store](const RecordedRequest& r, const Caller& caller) {
              return createOrder(store, r, caller);
            }));

  server.on("POST", "/api/v1/sales/customers", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              if (body.value("name").toString().trimmed().isEmpty()) return invalid("name", "Customer name is required");
              return store.with([&](QJsonObject& d) {
                // The new customer starts active with a zero balance, and applyCustomer then sets
                // the given fields and updated_at.
                QJsonObject customer{{"id", newId()}, {"tenant_id", DemoStore::tenantId}, {"is_active", true},
                                     {"balance", 0}, {"created_at", nowIso()}};
                applyCustomer(customer, body);
                append(d, "customers", customer);
                return FakeResponse::json(201, customer);
              });
            }));
  server.on("PUT", "^/api/v1/sales/customers/([^/]+)$", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              return changeRecord(store, "customers", r.pathParams.at(0), "Customer not found",
                                  [&](QJsonObject& c) { applyCustomer(c, body); });
            }));
  // Deleting only marks the customer inactive and bumps updated_at, so the next pull carries the
  // change. The answer is 204 with no body.
  server.on("DELETE", "^/api/v1/sales/customers/([^/]+)$", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return changeRecord(
                  store, "customers", r.pathParams.at(0), "Customer not found",
                  [](QJsonObject& c) {
                    c["is_active"] = false;
                    c["updated_at"] = nowIso();
                  },
                  204);
            }));

  server.on("POST", "/api/v1/inventory/products", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return createProduct(store, r);
            }));
  server.on("POST", "/api/v1/inventory/movements", authed(store, [&store](const RecordedRequest& r, const Caller& caller) {
              return addMovement(store, r, caller);
            }));
  server.on("POST", "/api/v1/accounting/expenses", authed(store, [&store](const RecordedRequest& r, const Caller& caller) {
              return createExpense(store, r, caller);
            }));

  server.on("GET", "/api/v1/services", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QString active = r.queryValue("is_active");
              return store.with([&](QJsonObject& d) {
                QJsonArray services;
                // With no is_active query, every service is listed. "true" keeps active services,
                // and any other value keeps inactive ones; a service without is_active counts as
                // active.
                for (const auto& s : d.value("services").toArray())
                  if (active.isEmpty() || s.toObject().value("is_active").toBool(true) == (active == "true"))
                    services.append(s);
                return FakeResponse::json(page(r, services));
              });
            }));
  server.on("POST", "/api/v1/services", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              if (body.value("name").toString().trimmed().isEmpty()) return invalid("name", "Service name is required");
              return store.with([&](QJsonObject& d) {
                // price starts at 0 and stays there unless the body has a price.
                QJsonObject service{{"id", newId()}, {"tenant_id", DemoStore::tenantId}, {"price", 0},
                                    {"is_active", true}, {"created_at", nowIso()}};
                applyService(service, body);
                append(d, "services", service);
                return FakeResponse::json(201, service);
              });
            }));
  server.on("PUT", "^/api/v1/services/([^/]+)$", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              return changeRecord(store, "services", r.pathParams.at(0), "Service not found",
                                  [&](QJsonObject& s) { applyService(s, body); });
            }));
  // Archiving sets is_active to false and refreshes updated_at, then answers 200 with the archived
  // service.
  server.on("PATCH", "^/api/v1/services/([^/]+)/archive$", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return changeRecord(store, "services", r.pathParams.at(0), "Service not found", [](QJsonObject& s) {
                s["is_active"] = false;
                s["updated_at"] = nowIso();
              });
            }));
}
