// The demo server's sales and payment routes: the customer search, cancelling a pending order,
// and the payments recorded against invoices. Also the sales records the other modules do not
// seed: a cancelled order, one of last week, one with a service line, the invoice of the unpaid
// credit sale, and a credit sale of two days ago with its invoice and a part payment.
#include <cmath>

#include "support/demo/demo_api.h"

namespace {
using namespace demo;

// line_total and total_price are both quantity times unit price with no discount, so 3 at 3500
// gives 10500.
QJsonObject saleLine(const char* id, const char* orderId, const QJsonValue& productId, const QJsonValue& serviceId,
                     const char* name, const QJsonValue& unit, double quantity, double price) {
  return QJsonObject{{"id", id},
                     {"sale_order_id", orderId},
                     {"product_id", productId},
                     {"service_id", serviceId},
                     {"product_name", name},
                     {"product_unit", unit},
                     {"quantity", quantity},
                     {"unit_price", price},
                     {"discount", 0},
                     {"line_total", quantity * price},
                     {"total_price", quantity * price}};
}

QJsonObject productLine(const char* id, const char* orderId, const char* productId, const char* name, double quantity,
                        double price) {
  // A product line has no service id and is always counted in pcs.
  return saleLine(id, orderId, productId, QJsonValue(), name, "pcs", quantity, price);
}

// The subtotal and total are the sum of the lines' line_total, with tax and discount zero: rice 3
// × 3500 plus soap 1 × 1500 gives 12000. Callers change sale_type, invoice_id or notes afterwards
// where they differ from these defaults.
QJsonObject pastOrder(const char* id, const char* orderNumber, const char* status, const QJsonValue& paymentMethod,
                      const QJsonValue& customerId, const QJsonValue& customerName, const QDateTime& at,
                      const QJsonArray& items) {
  double total = 0;
  for (const auto& line : items) total += number(line.toObject().value("line_total"));
  // created_at, ordered_at and updated_at all share this one moment.
  const QString time = isoUtc(at);
  return QJsonObject{{"id", id},
                     {"tenant_id", DemoStore::tenantId},
                     {"branch_id", DemoStore::mainBranchId},
                     {"customer_id", customerId},
                     {"customer_name", customerName},
                     {"user_id", "user-owner"},
                     {"order_number", orderNumber},
                     {"sale_type", "cash"},
                     {"status", status},
                     {"subtotal", total},
                     {"tax_amount", 0},
                     {"discount_amount", 0},
                     {"total_amount", total},
                     {"payment_method", paymentMethod},
                     {"payment_ref", QJsonValue()},
                     {"notes", QJsonValue()},
                     {"invoice_id", QJsonValue()},
                     {"ordered_at", time},
                     {"created_at", time},
                     {"updated_at", time},
                     {"items", items}};
}

// The unpaid credit sale's invoice, unless one exists already.
void seedCreditInvoice(QJsonObject& d) {
  QJsonArray invoices = d.value("invoices").toArray();
  // An invoice already pointing at order-2 stops the seed, so a rerun adds no second invoice.
  for (const auto& v : invoices)
    if (v.toObject().value("sale_order_id").toString() == "order-2") return;
  const QJsonArray orders = d.value("orders").toArray();
  const int o = indexOfId(orders, "order-2");
  // Without order-2 in the data there is nothing to invoice and nothing is added.
  if (o < 0) return;
  const QJsonObject order = orders[o].toObject();
  // The invoice is issued when the order was created and falls due 30 days later; its amount due
  // is the order's total and nothing is paid yet.
  const QDateTime issued = parseTime(order.value("created_at"));
  invoices.append(QJsonObject{{"id", "inv-order-2"},
                              {"tenant_id", DemoStore::tenantId},
                              {"sale_order_id", "order-2"},
                              {"customer_id", order.value("customer_id")},
                              {"customer_name", "Baraka Mushi"},
                              {"invoice_number", "INV-0001"},
                              {"tra_receipt_number", QJsonValue()},
                              {"status", "issued"},
                              {"amount_due", order.value("total_amount")},
                              {"amount_paid", 0},
                              {"issued_at", isoUtc(issued)},
                              {"due_at", isoUtc(issued.addDays(30))},
                              {"updated_at", isoUtc(issued)}});
  d["invoices"] = invoices;
  // The order is pointed back at its invoice so the link runs both ways.
  updateById(d, "orders", "order-2", [](QJsonObject& credit) { credit["invoice_id"] = "inv-order-2"; });
}

// A credit sale of two days ago to Neema Kweka: 12,000 on invoice INV-0002, of which 5,000 is paid.
void seedPartlyPaidCredit(QJsonObject& d) {
  // Keyed on the order id alone: if the order exists, neither its invoice nor its payment is added
  // again.
  if (indexOfId(d.value("orders").toArray(), "order-credit-part") >= 0) return;
  const QDateTime at = daysAgoAt(2, 14, 30);
  // The sale stays pending with no payment method until its invoice is paid off.
  QJsonObject order =
      pastOrder("order-credit-part", "SO-0008", "pending", QJsonValue(), "cust-1", "Neema Kweka", at,
                QJsonArray{productLine("line-p1", "order-credit-part", "prod-rice", "Mchele 1kg", 3, 3500),
                           productLine("line-p2", "order-credit-part", "prod-soap", "Sabuni", 1, 1500)});
  order["sale_type"] = "credit";
  order["invoice_id"] = "inv-order-credit-part";
  order["notes"] = "Atalipa mwisho wa mwezi";
  append(d, "orders", order);
  // amount_due takes the order's computed total, 12000; with 5000 paid, 7000 stays open and the
  // status remains issued.
  append(d, "invoices",
         QJsonObject{{"id", "inv-order-credit-part"},
                     {"tenant_id", DemoStore::tenantId},
                     {"sale_order_id", "order-credit-part"},
                     {"customer_id", "cust-1"},
                     {"customer_name", "Neema Kweka"},
                     {"invoice_number", "INV-0002"},
                     {"tra_receipt_number", QJsonValue()},
                     {"status", "issued"},
                     {"amount_due", order.value("total_amount")},
                     {"amount_paid", 5000},
                     {"issued_at", isoUtc(at)},
                     {"due_at", isoUtc(at.addDays(30))},
                     {"updated_at", isoUtc(at.addSecs(3600))}});
  QJsonArray payments = d.value("payments").toArray();
  // The payment behind that 5000, an hour after the sale, the same moment as the invoice's
  // updated_at.
  payments.append(QJsonObject{{"id", "pay-credit-part-1"},
                              {"invoice_id", "inv-order-credit-part"},
                              {"amount", 5000},
                              {"method", "mobile_money"},
                              {"mobile_ref", "QK1A2"},
                              {"paid_at", isoUtc(at.addSecs(3600))}});
  d["payments"] = payments;
}

void seed(QJsonObject& d) {
  seedCreditInvoice(d);
  // orders is read once; the appends below do not refresh it, and each check looks for a different
  // id.
  const QJsonArray orders = d.value("orders").toArray();
  if (indexOfId(orders, "order-cancelled") < 0)
    append(d, "orders",
           pastOrder("order-cancelled", "SO-0005", "cancelled", "cash", "cust-1", "Neema Kweka", daysAgoAt(2, 10, 40),
                     QJsonArray{productLine("line-c1", "order-cancelled", "prod-soda", "Soda 500ml", 2, 1000)}));
  if (indexOfId(orders, "order-last-week") < 0)
    append(
        d, "orders",
        pastOrder("order-last-week", "SO-0006", "completed", "cash", QJsonValue(), QJsonValue(), daysAgoAt(7, 16, 20),
                  QJsonArray{productLine("line-w1", "order-last-week", "prod-rice", "Mchele 1kg", 3, 3500),
                             productLine("line-w2", "order-last-week", "prod-soap", "Sabuni", 1, 1500)}));
  if (indexOfId(orders, "order-service") < 0)
    append(d, "orders",
           pastOrder("order-service", "SO-0007", "completed", "mobile_money", "cust-2", "Baraka Mushi",
                     daysAgoAt(3, 12, 5),
                     QJsonArray{saleLine("line-s1", "order-service", QJsonValue(), "svc-repair", "Matengenezo ya simu",
                                         QJsonValue(), 1, 15000),
                                productLine("line-s2", "order-service", "prod-water", "Maji 1L", 2, 800)}));
  // Gives the payment list a payments key even when no payment has been seeded or recorded yet.
  if (!d.contains("payments")) d["payments"] = QJsonArray{};
  seedPartlyPaidCredit(d);
}

FakeResponse listCustomers(DemoStore& store, const RecordedRequest& r) {
  // Inactive customers are left out, one with no is_active field counts as active, and a non-blank
  // trimmed term must appear in the name or phone, in any case.
  const QString search = r.queryValue("search").trimmed();
  return store.with([&](QJsonObject& d) {
    QJsonArray found;
    for (const auto& v : d.value("customers").toArray()) {
      const QJsonObject c = v.toObject();
      if (!c.value("is_active").toBool(true)) continue;
      if (!search.isEmpty() && !c.value("name").toString().contains(search, Qt::CaseInsensitive) &&
          !c.value("phone").toString().contains(search, Qt::CaseInsensitive))
        continue;
      found.append(c);
    }
    return FakeResponse::json(page(r, found));
  });
}

// Only a pending order can be cancelled; its products' stock comes back.
FakeResponse cancelOrder(DemoStore& store, const QString& id) {
  return store.with([&](QJsonObject& d) {
    const QJsonArray orders = d.value("orders").toArray();
    const int i = indexOfId(orders, id);
    if (i < 0) return error(404, "Order not found");
    QJsonObject order = orders[i].toObject();
    // A completed or already cancelled order answers 422 and is left as it was; the seeded
    // part-paid credit sale is pending and can be cancelled.
    if (order.value("status").toString() != "pending")
      return FakeResponse::json(422, QJsonObject{{"message", "Only pending orders can be cancelled"}});
    for (const auto& line : order.value("items").toArray()) {
      const QJsonObject l = line.toObject();
      // Each line with a product id gives back its quantity of stock; service lines carry a null
      // product_id and are skipped. Cancelling the part-paid credit sale puts back 3 rice and 1
      // soap.
      if (l.value("product_id").isString())
        changeStock(d, l.value("product_id").toString(), number(l.value("quantity")));
    }
    order["status"] = "cancelled";
    order["updated_at"] = nowIso();
    // The stored order is replaced whole by the edited copy.
    updateById(d, "orders", id, [&](QJsonObject& stored) { stored = order; });
    return FakeResponse::json(order);
  });
}

FakeResponse listPayments(DemoStore& store, const RecordedRequest& r) {
  // An absent invoice_id lists every payment; otherwise only payments of that exact invoice.
  const QString invoiceId = r.queryValue("invoice_id");
  return store.with([&](QJsonObject& d) {
    QJsonArray found;
    for (const auto& v : d.value("payments").toArray())
      if (invoiceId.isEmpty() || v.toObject().value("invoice_id").toString() == invoiceId) found.append(v);
    return FakeResponse::json(page(r, found));
  });
}

// A payment raises the invoice's amount paid; the last one settles the invoice and completes its
// credit sale. A repeated idempotency key gets the first payment back and stores nothing.
FakeResponse recordPayment(DemoStore& store, const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  // number falls back to -1 here, and the negated test rejects zero, negative and NaN amounts as
  // well.
  const double amount = number(body.value("amount"), -1);
  if (!(amount > 0)) return invalid("amount", "Amount must be greater than 0");
  const QString method = body.value("method").toString().trimmed();
  if (method.isEmpty()) return invalid("method", "Payment method is required");
  // The key is optional; without it every request records a new payment.
  const QString key = r.header("X-Idempotency-Key");
  return store.with([&](QJsonObject& d) {
    QJsonObject keys = d.value("payment_keys").toObject();
    const QJsonArray payments = d.value("payments").toArray();
    // A known key answers 201 with the payment first stored under it, before the invoice is even
    // looked up, so a retry never pays twice.
    if (!key.isEmpty() && keys.contains(key))
      return FakeResponse::json(201, payments[indexOfId(payments, keys.value(key).toString())]);
    const QString invoiceId = body.value("invoice_id").toString();
    const QJsonArray invoices = d.value("invoices").toArray();
    const int i = indexOfId(invoices, invoiceId);
    if (i < 0) return error(404, "Invoice not found");
    const QString status = invoices[i].toObject().value("status").toString();
    // A paid or cancelled invoice takes no more payments and answers 422 naming its status.
    if (status == "paid" || status == "cancelled") return error(422, "Invoice is already " + status);
    const QString now = nowIso();
    QString settledOrder;
    updateById(d, "invoices", invoiceId, [&](QJsonObject& invoice) {
      // On the seeded part-paid invoice, 5000 plus 7000 reaches the 12000 due and settles it,
      // while 5000 plus 6999.99 is 1199999 cents against 1200000 and stays issued.
      const double paid = number(invoice.value("amount_paid")) + amount;
      invoice["amount_paid"] = paid;
      invoice["updated_at"] = now;
      // Money is compared in whole cents.
      if (std::round(paid * 100) >= std::round(number(invoice.value("amount_due")) * 100)) {
        invoice["status"] = "paid";
        // Only the payment that reaches the amount due marks the invoice paid and names its sale
        // for completion.
        settledOrder = invoice.value("sale_order_id").toString();
      }
    });
    // The settled invoice's order becomes completed with the same timestamp as the invoice and the
    // payment; an invoice with no sale_order_id completes nothing.
    if (!settledOrder.isEmpty())
      updateById(d, "orders", settledOrder, [&](QJsonObject& order) {
        order["status"] = "completed";
        order["updated_at"] = now;
      });
    const QString mobileRef = body.value("mobile_ref").toString().trimmed();
    // The payment gets a fresh id, and a blank mobile reference is stored as null.
    const QJsonObject payment{{"id", newId()},
                              {"invoice_id", invoiceId},
                              {"amount", amount},
                              {"method", method},
                              {"mobile_ref", mobileRef.isEmpty() ? QJsonValue() : QJsonValue(mobileRef)},
                              {"paid_at", now}};
    append(d, "payments", payment);
    // The key is remembered only once the payment is stored, mapping to its id for the retry path
    // above.
    if (!key.isEmpty()) {
      keys[key] = payment.value("id");
      d["payment_keys"] = keys;
    }
    return FakeResponse::json(201, payment);
  });
}
}  // namespace

ZORVEK_DEMO_ROUTES(sales) {
  // The sales seed runs once, when the routes are registered, inside store.with.
  store.with([](QJsonObject& d) { seed(d); });

  server.on("GET", "/api/v1/sales/customers",
            authed(store, [&store](const RecordedRequest& r, const Caller&) { return listCustomers(store, r); }));
  server.on("PATCH", "^/api/v1/sales/orders/([^/]+)/cancel$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return cancelOrder(store, r.pathParams.at(0));
            }));
  server.on("GET", "/api/v1/accounting/payments",
            authed(store, [&store](const RecordedRequest& r, const Caller&) { return listPayments(store, r); }));
  server.on("POST", "/api/v1/accounting/payments",
            authed(store, [&store](const RecordedRequest& r, const Caller&) { return recordPayment(store, r); }));
}
