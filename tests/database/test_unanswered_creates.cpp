// Server copies that may be a device-made record whose create was sent and not yet answered: the
// server stores the create under an id the device does not know, so until the answer names it,
// its copy (a pull, a list's read) waits instead of standing beside the device's row. The same
// rule for every kind the queue creates, through each kind's own way into its table.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/services_dao.h"
#include "database/daos/sync_dao.h"
#include "database/query.h"
#include "db_fixture.h"
#include "support/test_registry.h"

namespace {

// The id the server gives its copy: every copy below is stored under it, and the checks count rows
// with it.
const QString kCopy = QStringLiteral("srv-1");
const QString kTenant = QStringLiteral("t1");

// Yields the string at key only when the JSON value is a string, so a missing key, a JSON null (as
// in the "no category" row) or a number all give std::nullopt for that column.
std::optional<QString> text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Takes o by value, so the shared constants stay untouched; each key of changes replaces or adds
// one field, e.g. with(kExpenseCopy, {{"amount", 4500.01}}) keeps category and description and
// changes only the amount.
QJsonObject with(QJsonObject o, const QJsonObject& changes) {
  for (auto it = changes.begin(); it != changes.end(); ++it) o.insert(it.key(), it.value());
  return o;
}

// Each kind: its queue name, its table, and the way its server copies reach the table.
const char* tableOf(const QString& kind) {
  // The prefix test covers both "product" and "product, list"; any kind not named here,
  // "sale_order" among them, falls through to the sale orders table.
  if (kind == "expense") return "local_expenses";
  if (kind == "customer") return "local_customers";
  if (kind.startsWith("product")) return "local_products";
  if (kind == "service") return "local_services";
  return "local_sale_orders";
}
// Both product kinds queue their create as "product"; every other kind queues under its own text
// unchanged.
QString entityTypeOf(const QString& kind) { return kind.startsWith("product") ? QStringLiteral("product") : kind; }

void storeCopy(DbFixture& f, const QString& kind, const QJsonObject& o) {
  if (kind == "expense") {
    const LocalExpensesCompanion copy{.id = kCopy, .tenantId = kTenant, .categoryId = text(o, "category_id"),
                                      .description = o["description"].toString(), .amount = o["amount"].toDouble(),
                                      .receiptRef = text(o, "receipt_ref")};
    DbFixture::await(f.db->accountingDao().upsertExpenses(lastingSession(), {copy}));
  } else if (kind == "customer") {
    const LocalCustomersCompanion copy{.id = kCopy, .tenantId = kTenant, .name = o["name"].toString(),
                                       .phone = text(o, "phone"), .email = text(o, "email")};
    DbFixture::await(f.db->salesDao().upsertCustomers(lastingSession(), {copy}));
  } else if (kind.startsWith("product")) {
    const LocalProductsCompanion copy{.id = kCopy, .tenantId = kTenant, .categoryId = text(o, "category_id"),
                                      .sku = o["sku"].toString(), .name = o["name"].toString(),
                                      .unit = o["unit"].toString(), .sellingPrice = o["selling_price"].toDouble()};
    // "product" goes through the DAO's dirty-respecting upsert, while "product, list" calls the
    // static upsertProductsIn inside a job of its own, so the same waiting rule is checked on both
    // ways into local_products.
    if (kind == "product")
      DbFixture::await(f.db->inventoryDao().upsertProductsRespectingDirty(lastingSession(), {copy}));
    else
      DbFixture::await(
          f.db->run([copy](DbJobContext& c) { InventoryDao::upsertProductsIn(c, lastingSession(), {copy}); }));
  } else if (kind == "service") {
    const LocalServicesCompanion copy{.id = kCopy, .tenantId = kTenant, .name = o["name"].toString(),
                                      .price = o["price"].toDouble()};
    DbFixture::await(f.db->servicesDao().upsertServerCopies(lastingSession(), {copy}));
  } else {
    // The status is always "completed", and orderedAt is parsed from the copy's ISO text, so a
    // copy one second off ("another time") carries a different instant.
    const LocalSaleOrdersCompanion copy{.id = kCopy, .tenantId = kTenant, .customerId = text(o, "customer_id"),
                                        .saleType = o["sale_type"].toString(), .status = QStringLiteral("completed"),
                                        .totalAmount = o["total_amount"].toDouble(),
                                        .orderedAt = QDateTime::fromString(o["ordered_at"].toString(), Qt::ISODate)};
    // One line carrying the whole total as unit price and line total, so the order comes with a
    // line that must wait or be stored together with it.
    const LocalSaleOrderItemsCompanion line{.id = QStringLiteral("srv-line-1"), .saleOrderId = kCopy,
                                            .productId = QStringLiteral("p1"), .quantity = 1.0,
                                            .unitPrice = copy.totalAmount.value(), .lineTotal = copy.totalAmount.value()};
    DbFixture::await(f.db->salesDao().upsertOrderCopies(lastingSession(), {copy}, {kCopy}, {line}));
  }
}

// The create of the device's record "dev-1" in the queue: sent or not, answered or not.
void queueCreate(DbFixture& f, const QString& kind, const QJsonObject& body, const QString& queue) {
  // "none" leaves the queue empty, so nothing can hold the copy back.
  if (queue == "none") return;
  const QDateTime now = QDateTime::currentDateTime();
  // The payload is the sent body as compact JSON; every sent constant carries "_local_id":
  // "dev-1", matching entityLocalId here.
  SyncQueueCompanion row{.operationId = QStringLiteral("op-1"), .entityType = entityTypeOf(kind),
                         .entityLocalId = QStringLiteral("dev-1"), .httpMethod = QStringLiteral("POST"),
                         .endpoint = QStringLiteral("/x"),
                         .payloadJson = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
                         .createdAt = now, .nextRetryAt = now};
  using S = SyncQueueStatus;
  // "completed", "failed" and "in flight" map to their statuses; any other text, "sent" and "never
  // sent" included, stays pending, and only sentAt tells those two apart.
  const S status = queue == "completed" ? S::completed : queue == "failed" ? S::failed
                   : queue == "in flight" ? S::inFlight : S::pending;
  row.status = qint64(status);
  // Every state except "never sent" gets a send time, "completed" and "failed" included.
  if (queue != "never sent") row.sentAt = std::optional<QDateTime>(now);
  // Written straight through query::insert in a job, so no DAO rule runs on the queue row itself.
  DbFixture::await(f.db->run([row](DbJobContext& c) { query::insert(c, row); }));
}

// incurred_at and _local_id exist only in what was sent; the copy holds just the fields the
// comparison rows vary.
const QJsonObject kExpenseSent{{"category_id", "cat-1"},   {"description", "Mafuta"},
                               {"amount", 4500},           {"incurred_at", "2026-12-14T07:00:00Z"},
                               {"_local_id", "dev-1"}};
const QJsonObject kExpenseCopy{{"category_id", "cat-1"}, {"description", "Mafuta"}, {"amount", 4500}};
const QJsonObject kCustomerSent{{"name", "Asha Juma"}, {"phone", "+255712000001"}, {"_local_id", "dev-1"}};
const QJsonObject kCustomerCopy{{"name", "Asha Juma"}, {"phone", "+255712000001"}};
const QJsonObject kProductSent{{"name", "Sabuni"},     {"unit", "pcs"},      {"selling_price", 1500},
                               {"cost_price", 1000},  {"category_id", "pc-1"}, {"_local_id", "dev-1"}};
// The copy carries a SKU the create never sent, and the sent cost_price never returns, yet the
// first product rows still expect the copy to wait.
const QJsonObject kProductCopy{
    {"name", "Sabuni"}, {"unit", "pcs"}, {"selling_price", 1500}, {"sku", "SKU-AB12"}, {"category_id", "pc-1"}};
const QJsonObject kServiceSent{{"name", "Kunyoa"}, {"price", 3000}, {"_local_id", "dev-1"}};
const QJsonObject kServiceCopy{{"name", "Kunyoa"}, {"price", 3000}};
// Lines of 0.1 and 0.2: a total that only matches rounded to the cent.
const QJsonObject kOrderSent{
    {"sale_type", "cash"},
    {"payment_method", "cash"},
    {"items", QJsonArray{QJsonObject{{"product_id", "p1"}, {"quantity", 1}, {"unit_price", 0.1}},
                         QJsonObject{{"product_id", "p2"}, {"quantity", 1}, {"unit_price", 0.2}, {"discount", 0}}}},
    {"ordered_at", "2026-12-14T07:00:00Z"},
    {"_local_id", "dev-1"}};
// customer_id is a JSON null, so text() gives nullopt and the copy has no customer, as the cash
// order sent none.
const QJsonObject kOrderCopy{
    {"customer_id", QJsonValue()}, {"sale_type", "cash"}, {"total_amount", 0.3}, {"ordered_at", "2026-12-14T07:00:00Z"}};

}  // namespace

class UnansweredCreatesTest : public QObject {
  Q_OBJECT
 private slots:
  // Each row names the kind, the create's body, the server copy, the queue state, whether an
  // earlier copy exists, and whether the copy must land now.
  void aCopyOfASentCreateWaitsForItsAnswer_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonObject>("sent");
    QTest::addColumn<QJsonObject>("copy");
    QTest::addColumn<QString>("queue");  // the create's state: "sent", "in flight", "failed", "never sent", ...
    QTest::addColumn<bool>("known");     // the copy's id is stored already
    QTest::addColumn<bool>("stored");

    // stored comes before known so known can default to false; newRow still streams them in column
    // order, known first.
    const auto row = [](const char* name, const char* kind, const QJsonObject& sent, const QJsonObject& copy,
                        const char* queue, bool stored, bool known = false) {
      QTest::newRow(name) << QString(kind) << sent << copy << QString(queue) << known << stored;
    };
    // Rows expecting false: the copy matches what was sent, to the cent, after trimming, or with
    // only fields the create left out, while the create is sent, in flight or failed.
    row("expense: what was sent", "expense", kExpenseSent, kExpenseCopy, "sent", false);
    row("expense: while in flight", "expense", kExpenseSent, kExpenseCopy, "in flight", false);
    row("expense: failed for now, the server may hold it", "expense", kExpenseSent, kExpenseCopy, "failed", false);
    row("expense: the same amount to the cent", "expense", kExpenseSent,
        with(kExpenseCopy, {{"amount", 4500.004}}), "sent", false);
    row("expense: the description trimmed by the server", "expense",
        with(kExpenseSent, {{"description", " Mafuta "}}), kExpenseCopy, "sent", false);
    row("expense: a receipt the create did not send", "expense", kExpenseSent,
        with(kExpenseCopy, {{"receipt_ref", "R-1"}}), "sent", false);
    // Any real difference in a sent field means the copy is some other record, so it is stored at
    // once.
    row("expense: another amount", "expense", kExpenseSent, with(kExpenseCopy, {{"amount", 4500.01}}), "sent", true);
    row("expense: another description", "expense", kExpenseSent, with(kExpenseCopy, {{"description", "Maji"}}),
        "sent", true);
    row("expense: another category", "expense", kExpenseSent, with(kExpenseCopy, {{"category_id", "cat-2"}}), "sent",
        true);
    row("expense: no category", "expense", kExpenseSent, with(kExpenseCopy, {{"category_id", QJsonValue()}}), "sent",
        true);
    row("expense: another receipt than sent", "expense", with(kExpenseSent, {{"receipt_ref", "R-1"}}),
        with(kExpenseCopy, {{"receipt_ref", "R-2"}}), "sent", true);
    // With no create sent, one already answered, or none queued, nothing is awaited and the copy
    // is stored.
    row("expense: the create never sent", "expense", kExpenseSent, kExpenseCopy, "never sent", true);
    row("expense: the create answered", "expense", kExpenseSent, kExpenseCopy, "completed", true);
    row("expense: no create queued", "expense", kExpenseSent, kExpenseCopy, "none", true);
    // A copy whose id is already stored updates that row instead of waiting, even with the create
    // still sent.
    row("expense: an id the device knows", "expense", kExpenseSent, kExpenseCopy, "sent", true, true);

    row("customer: what was sent", "customer", kCustomerSent, kCustomerCopy, "sent", false);
    row("customer: an e-mail the create did not send", "customer", kCustomerSent,
        with(kCustomerCopy, {{"email", "asha@example.test"}}), "sent", false);
    row("customer: another phone", "customer", kCustomerSent, with(kCustomerCopy, {{"phone", "+255712000002"}}),
        "sent", true);
    row("customer: another name", "customer", kCustomerSent, with(kCustomerCopy, {{"name", "Asha Juma Ali"}}), "sent",
        true);

    // The pull row expects the copy to wait although the copy adds a server SKU the create never
    // sent.
    row("product (pull): what was sent, with the server's SKU", "product", kProductSent, kProductCopy, "sent", false);
    row("product (pull): another price", "product", kProductSent, with(kProductCopy, {{"selling_price", 1600}}),
        "sent", true);
    // The same pair through the list's way in, so both product paths share the rule.
    row("product (list): what was sent", "product, list", kProductSent, kProductCopy, "sent", false);
    row("product (list): another unit", "product, list", kProductSent, with(kProductCopy, {{"unit", "kg"}}), "sent",
        true);

    row("service: what was sent", "service", kServiceSent, kServiceCopy, "sent", false);
    row("service: another price", "service", kServiceSent, with(kServiceCopy, {{"price", 3500}}), "sent", true);

    // The copy's total 0.3 against lines of 0.1 and 0.2 must count as the same, while 0.31 must
    // not.
    row("sale order: what was sent", "sale_order", kOrderSent, kOrderCopy, "sent", false);
    row("sale order: another total", "sale_order", kOrderSent, with(kOrderCopy, {{"total_amount", 0.31}}), "sent",
        true);
    row("sale order: another time", "sale_order", kOrderSent,
        with(kOrderCopy, {{"ordered_at", "2026-12-14T07:00:01Z"}}), "sent", true);
    row("sale order: on credit", "sale_order", kOrderSent, with(kOrderCopy, {{"sale_type", "credit"}}), "sent", true);
    row("sale order: with a customer", "sale_order", kOrderSent, with(kOrderCopy, {{"customer_id", "cust-1"}}),
        "sent", true);
  }
  void aCopyOfASentCreateWaitsForItsAnswer() {
    QFETCH(QString, kind);
    QFETCH(QJsonObject, sent);
    QFETCH(QJsonObject, copy);
    QFETCH(QString, queue);
    QFETCH(bool, known);
    QFETCH(bool, stored);
    DbFixture f;
    queueCreate(f, kind, sent, queue);
    // Only expense rows set known, so the seeded row always lives in local_expenses.
    if (known)  // an earlier copy, which this one updates
      DbFixture::await(f.db->accountingDao().insertExpense(LocalExpensesCompanion{
          .id = kCopy, .tenantId = kTenant, .description = QStringLiteral("before"), .amount = 1.0}));

    storeCopy(f, kind, copy);

    const std::string table = tableOf(kind);
    // With an earlier row, only a row whose description became 'Mafuta' counts, proving the copy
    // replaced it rather than leaving "before" in place.
    const std::string updated = known ? " AND \"description\" = 'Mafuta'" : "";
    // The bool becomes a count of 0 or 1: waiting leaves no srv-1 row, storing leaves exactly one.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM \"" + table + "\" WHERE \"id\" = 'srv-1'" + updated), qint64(stored));
    if (kind == "sale_order")  // the lines come and wait with their order
      QCOMPARE(f.scalar("SELECT COUNT(*) FROM \"local_sale_order_items\" WHERE \"sale_order_id\" = 'srv-1'"),
               qint64(stored));
  }

  // The wait ends with the create: once it is answered, the same copy is stored.
  void theCopyIsStoredOnceTheCreateIsAnswered() {
    DbFixture f;
    queueCreate(f, QStringLiteral("expense"), kExpenseSent, QStringLiteral("sent"));
    storeCopy(f, QStringLiteral("expense"), kExpenseCopy);
    // The first store waits behind the sent create, so the table stays empty.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM \"local_expenses\""), 0);
    // The queue row is changed directly in SQL to status 4 with 'srv-1' as its server id, so the
    // second store of the same JSON must now land as row srv-1.
    f.exec("UPDATE \"sync_queue\" SET \"status\" = 4, \"entity_server_id\" = 'srv-1'");
    storeCopy(f, QStringLiteral("expense"), kExpenseCopy);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM \"local_expenses\" WHERE \"id\" = 'srv-1'"), 1);
  }
};

ZORVEK_TEST(UnansweredCreatesTest);
#include "test_unanswered_creates.moc"
