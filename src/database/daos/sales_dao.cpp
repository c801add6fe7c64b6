/*
 * Stores customers, sale orders and order lines, and reads them back for lists, pages and figures.
 * Each public Task method wraps a worker-side form, or a query, in one job on db_. Pages and
 * counts go through runInBackground; the rest go through run. Server copies first pass the session
 * check, then deferCopiesOfUnansweredCreates with a holdsSent predicate, and only then are
 * upserted. rekeyCustomer and rekeyOrder move a device row to the server's id, or drop it when the
 * server's copy is already stored. They then repoint the rows that refer to it and rewrite queued
 * writes through rekey, all in the caller's transaction. Order pages are keyset pages in two
 * phases, dated rows first and then undated ones.
 */
#include "database/daos/sales_dao.h"

#include "database/daos/dao_support.h"
#include "database/daos/rekey.h"
#include "database/daos/sync_dao.h"
#include "database/daos/unanswered_creates.h"
#include "utils/formatters.h"
#include "utils/json_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>

#include <algorithm>
#include <iterator>

namespace {
// Used as the tail of a SELECT on customers: active rows only, sorted by name.
const char* const kActiveByName = "WHERE \"is_active\" = 1 ORDER BY \"name\"";
// Newest first by when the order was recorded here, else (server copies carry no created time)
// by when it was placed, so a history from several tills reads in date order; undated last.
const char* const kNewestFirst =
    "ORDER BY coalesce(\"created_at\", \"ordered_at\") IS NULL, coalesce(\"created_at\", \"ordered_at\") DESC, "
    "\"id\" DESC";

// Whether a server copy holds what a create of the device's sent, as the server keeps it: a copy
// of an id the device does not know yet waits until that create is answered (see
// unanswered_creates.h).
bool holdsSentCustomer(const QJsonObject& sent, const LocalCustomersCompanion& copy) {
  using namespace sent_fields;
  // The name must match through sameText; phone, email, address and tax id are compared through
  // sameTextIfSent.
  return sameText(sent, "name", copy.name) && sameTextIfSent(sent, "phone", copy.phone) &&
         sameTextIfSent(sent, "email", copy.email) && sameTextIfSent(sent, "address", copy.address) &&
         sameTextIfSent(sent, "tax_id", copy.taxId);
}

bool holdsSentOrder(const QJsonObject& sent, const LocalSaleOrdersCompanion& copy) {
  using namespace sent_fields;
  // The sent order carries lines rather than a total, so the total is rebuilt the same way per
  // line: quantity times unit_price minus discount, passed through roundMoney, then summed.
  // Example: a line of 2 × 3.5 with discount 0.5 adds 6.5. With no "items" array the total stays
  // 0.
  double total = 0.0;
  for (const QJsonValue item : sent.value(QLatin1String("items")).toArray()) {
    const QJsonObject line = item.toObject();
    total += roundMoney(parseDouble(line.value(QLatin1String("quantity"))) *
                            parseDouble(line.value(QLatin1String("unit_price"))) -
                        parseDouble(line.value(QLatin1String("discount"))));
  }
  const QString sentType = sent.value(QLatin1String("sale_type")).toString();
  // A create sent without "sale_type" is compared as "cash". A copy that carries no sale type
  // passes this part.
  const QString saleType = sentType.isEmpty() ? QStringLiteral("cash") : sentType;
  return (!copy.saleType.present() || *copy.saleType == saleType) && sameText(sent, "customer_id", copy.customerId) &&
         sameMoney(total, copy.totalAmount) && sameTimeIfBoth(sent, "ordered_at", copy.orderedAt);
}
}  // namespace

QCoro::Task<std::vector<LocalCustomer>> SalesDao::getAllCustomers() {
  // Unlike activeCustomersByName, no order is requested, so the rows come in whatever order the
  // database returns them.
  auto job = [](DbJobContext& c) { return query::select<LocalCustomer>(c, "WHERE \"is_active\" = 1"); };
  co_return co_await db_.run(std::move(job));
}

std::vector<LocalCustomer> SalesDao::activeCustomersByName(DbJobContext& c) {
  return query::select<LocalCustomer>(c, kActiveByName);
}

std::unique_ptr<Watch<std::vector<LocalCustomer>>> SalesDao::watchAllCustomers() {
  return db_.watch<std::vector<LocalCustomer>>({QStringLiteral("local_customers")}, &activeCustomersByName);
}

std::optional<LocalCustomer> SalesDao::activeCustomerIn(DbJobContext& c, const QString& id) {
  return query::selectOne<LocalCustomer>(c, "WHERE \"id\" = ? AND \"is_active\" = 1", {id});
}

std::optional<QString> SalesDao::activeCustomerNameIn(DbJobContext& c, const QString& id) {
  // The statement is prepared once under its key and then reused. The scope guard resets it on
  // every return path, so the next call can bind again.
  auto& st = c.prepareKeyed("local_customers.active_name", [] {
    return std::string("SELECT \"name\" FROM \"local_customers\" WHERE \"id\" = ? AND \"is_active\" = 1");
  });
  const auto done = qScopeGuard([&st] { st.tryReset(); });
  const std::string key = id.toStdString();
  // bindNoCopy binds the bytes of `key` without copying them, which is why the id is first held in
  // a named local.
  st.bindNoCopy(1, key);
  if (!st.executeStep()) return std::nullopt;
  return QString::fromUtf8(st.getColumn(0).getText());
}

std::optional<SalesDao::ProductLabel> SalesDao::productLabelIn(DbJobContext& c, const QString& productId) {
  // There is no is_active filter, so a deactivated product still gets its name and unit for old
  // order lines.
  auto& st = c.prepareKeyed("local_products.label", [] {
    return std::string("SELECT \"name\", \"unit\" FROM \"local_products\" WHERE \"id\" = ?");
  });
  const auto done = qScopeGuard([&st] { st.tryReset(); });
  const std::string key = productId.toStdString();
  st.bindNoCopy(1, key);
  if (!st.executeStep()) return std::nullopt;
  return ProductLabel{QString::fromUtf8(st.getColumn(0).getText()), QString::fromUtf8(st.getColumn(1).getText())};
}

void SalesDao::insertCustomerIn(DbJobContext& c, const LocalCustomersCompanion& customer) {
  query::insert(c, customer);
}

void SalesDao::updateCustomerIn(DbJobContext& c, const QString& id, const LocalCustomersCompanion& changes) {
  query::updateByKey(c, changes, id);
}

void SalesDao::deactivateCustomerIn(DbJobContext& c, const QString& id, const QDateTime& now) {
  // A soft delete: the row stays, hidden from the active queries, and is marked dirty with the new
  // updated_at so the change is sent.
  query::updateByKey(c, LocalCustomersCompanion{.isActive = false, .updatedAt = now, .isDirty = true}, id);
}

void SalesDao::upsertCustomersIn(DbJobContext& c, const SessionTicket& asked,
                                 const std::vector<LocalCustomersCompanion>& customers) {
  // The session check runs before anything is written, so a stale ticket stores nothing.
  asked.require();
  // The copies are taken into a local vector because deferCopiesOfUnansweredCreates works on that
  // vector before the batch upsert.
  std::vector<LocalCustomersCompanion> copies = customers;
  deferCopiesOfUnansweredCreates(c, QStringLiteral("customer"), "local_customers", copies, &holdsSentCustomer);
  dao::upsertBatch(c, copies);
}

QCoro::Task<std::vector<LocalCustomer>> SalesDao::getPendingCustomers() {
  // Dirty rows include deactivated customers, whose deactivation is itself a change to send.
  auto job = [](DbJobContext& c) { return query::select<LocalCustomer>(c, "WHERE \"is_dirty\" = 1"); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::insertCustomer(LocalCustomersCompanion customer) {
  auto job = [customer](DbJobContext& c) { insertCustomerIn(c, customer); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::updateCustomerLocal(QString id, LocalCustomersCompanion changes) {
  auto job = [id, changes](DbJobContext& c) { updateCustomerIn(c, id, changes); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::deactivateCustomerLocal(QString id) {
  const QDateTime now = dao::now();
  auto job = [id, now](DbJobContext& c) { deactivateCustomerIn(c, id, now); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::upsertCustomers(SessionTicket asked, std::vector<LocalCustomersCompanion> customers) {
  // An empty batch returns without a job, and so also without the session check.
  if (customers.empty()) co_return;
  auto job = [asked, customers = std::move(customers)](DbJobContext& c) { upsertCustomersIn(c, asked, customers); };
  co_await db_.run(std::move(job));
}

void SalesDao::rekeyCustomer(DbJobContext& c, const QString& localId, const QString& serverId) {
  // With equal ids the else branch runs: the row keeps its id and only its dirty flag is
  // recomputed.
  if (localId != serverId && rekey::exists(c, "local_customers", serverId)) {
    // The server's copy arrived first: keep it, drop the device row.
    query::execute(c, "local_customers", "DELETE FROM \"local_customers\" WHERE \"id\" = ?", {localId});
  } else {
    // The dirty flag stays set only while another unfinished write of this customer is queued. A
    // pull must not overwrite an offline edit that has not been sent.
    const bool stillChanged = rekey::hasUnfinishedWrite(c, QStringLiteral("customer"), localId);
    query::updateByKey(c, LocalCustomersCompanion{.id = serverId, .isDirty = stillChanged}, localId);
  }
  // Orders are repointed in both branches, so those that named the deleted device row now point at
  // the server's copy.
  query::execute(c, "local_sale_orders",
                 "UPDATE \"local_sale_orders\" SET \"customer_id\" = ? WHERE \"customer_id\" = ?", {serverId, localId});
  rekey::rewriteQueuedReferences(c, localId, serverId);
}

QCoro::Task<void> SalesDao::resolveCustomerLocalId(QString localId, QString serverId) {
  // The transaction commits the row move, the order repoint and the queue rewrite together, or
  // none of them.
  auto job = [localId, serverId](DbJobContext& c) { c.transaction([&] { rekeyCustomer(c, localId, serverId); }); };
  co_await db_.run(std::move(job));
}

QCoro::Task<std::vector<LocalSaleOrder>> SalesDao::getAllOrders() {
  auto job = [](DbJobContext& c) { return query::select<LocalSaleOrder>(c, kNewestFirst); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<QSet<QString>> SalesDao::getUnacceptedOrderIds() {
  auto job = [](DbJobContext& c) {
    // rekeyOrder sets sync_status to 0 once the server has answered a create, so these are the
    // device orders still waiting for that answer.
    auto& st = c.prepare("SELECT \"id\" FROM \"local_sale_orders\" WHERE \"sync_status\" = 1");
    QSet<QString> ids;
    while (st.executeStep()) ids.insert(QString::fromStdString(st.getColumn(0).getString()));
    return ids;
  };
  co_return co_await db_.run(std::move(job));
}

std::vector<LocalSaleOrder> SalesDao::ordersNewestFirst(DbJobContext& c) {
  return query::select<LocalSaleOrder>(c, kNewestFirst);
}

std::unique_ptr<Watch<std::vector<LocalSaleOrder>>> SalesDao::watchAllOrders() {
  return db_.watch<std::vector<LocalSaleOrder>>({QStringLiteral("local_sale_orders")}, &ordersNewestFirst);
}

std::optional<LocalSaleOrder> SalesDao::orderByIdIn(DbJobContext& c, const QString& id) {
  return query::selectByKey<LocalSaleOrder>(c, id);
}

QCoro::Task<std::optional<LocalSaleOrder>> SalesDao::getOrderById(QString id) {
  auto job = [id](DbJobContext& c) { return orderByIdIn(c, id); };
  co_return co_await db_.run(std::move(job));
}

void SalesDao::insertOrderIn(DbJobContext& c, const LocalSaleOrdersCompanion& order) { query::insert(c, order); }

void SalesDao::insertOrderItemIn(DbJobContext& c, const LocalSaleOrderItemsCompanion& item) { query::insert(c, item); }

QCoro::Task<void> SalesDao::insertOrder(LocalSaleOrdersCompanion order) {
  auto job = [order](DbJobContext& c) { insertOrderIn(c, order); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::upsertOrders(std::vector<LocalSaleOrdersCompanion> orders) {
  if (orders.empty()) co_return;
  auto job = [orders = std::move(orders)](DbJobContext& c) { dao::upsertBatch(c, orders); };
  co_await db_.run(std::move(job));
}

void SalesDao::rekeyOrder(DbJobContext& c, const QString& localId, const QString& serverId) {
  // Same id: the order is already under the server's id, so only its status is cleared and no
  // lines or queued writes move.
  if (localId == serverId) {
    query::updateByKey(c, LocalSaleOrdersCompanion{.syncStatus = qint64(0)}, localId);
    return;
  }
  if (rekey::exists(c, "local_sale_orders", serverId)) {
    // The server's copy arrived first: keep it, drop the device order.
    query::execute(c, "local_sale_orders", "DELETE FROM \"local_sale_orders\" WHERE \"id\" = ?", {localId});
  } else {
    query::updateByKey(c, LocalSaleOrdersCompanion{.id = serverId, .syncStatus = qint64(0)}, localId);
  }
  // If lines already sit under the server id, they came with the server's copy; the device lines
  // are dropped so the order's lines are not doubled. Otherwise the device lines move over.
  const bool serverHasLines =
      query::scalar(c, "SELECT COUNT(*) FROM \"local_sale_order_items\" WHERE \"sale_order_id\" = ?", {serverId}) > 0;
  if (serverHasLines) {
    query::execute(c, "local_sale_order_items", "DELETE FROM \"local_sale_order_items\" WHERE \"sale_order_id\" = ?",
                   {localId});
  } else {
    query::execute(c, "local_sale_order_items",
                   "UPDATE \"local_sale_order_items\" SET \"sale_order_id\" = ? WHERE \"sale_order_id\" = ?",
                   {serverId, localId});
  }
  rekey::rewriteQueuedReferences(c, localId, serverId);
}

QCoro::Task<void> SalesDao::resolveOrderLocalId(QString localId, QString serverId) {
  auto job = [localId, serverId](DbJobContext& c) { c.transaction([&] { rekeyOrder(c, localId, serverId); }); };
  co_await db_.run(std::move(job));
}

std::vector<LocalSaleOrderItem> SalesDao::itemsForOrderIn(DbJobContext& c, const QString& orderId) {
  // rowid follows insertion, so lines come back in the order they were stored.
  return query::select<LocalSaleOrderItem>(c, "WHERE \"sale_order_id\" = ? ORDER BY rowid", {orderId});
}

QCoro::Task<std::vector<LocalSaleOrderItem>> SalesDao::getItemsForOrder(QString orderId) {
  auto job = [orderId](DbJobContext& c) { return itemsForOrderIn(c, orderId); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::insertOrderItem(LocalSaleOrderItemsCompanion item) {
  auto job = [item](DbJobContext& c) { insertOrderItemIn(c, item); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::upsertOrderItems(std::vector<LocalSaleOrderItemsCompanion> items) {
  if (items.empty()) co_return;
  auto job = [items = std::move(items)](DbJobContext& c) { dao::upsertBatch(c, items); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::deleteItemsForOrder(QString orderId) {
  auto job = [orderId](DbJobContext& c) {
    query::execute(c, "local_sale_order_items", "DELETE FROM \"local_sale_order_items\" WHERE \"sale_order_id\" = ?",
                   {orderId});
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> SalesDao::upsertOrderCopies(SessionTicket asked, std::vector<LocalSaleOrdersCompanion> orders,
                                              std::vector<QString> replaceLinesOf,
                                              std::vector<LocalSaleOrderItemsCompanion> lines) {
  // Nothing to store or delete, so no job runs and no session check is made.
  if (orders.empty() && replaceLinesOf.empty() && lines.empty()) co_return;
  auto job = [asked, orders = std::move(orders), replaceLinesOf = std::move(replaceLinesOf), lines = std::move(lines)](
                 DbJobContext& c) { upsertOrderCopiesIn(c, asked, orders, replaceLinesOf, lines); };
  co_await db_.run(std::move(job));
}

void SalesDao::upsertOrderCopiesIn(DbJobContext& c, const SessionTicket& asked,
                                   const std::vector<LocalSaleOrdersCompanion>& orders,
                                   const std::vector<QString>& replaceLinesOf,
                                   const std::vector<LocalSaleOrderItemsCompanion>& lines) {
  asked.require();
  // Orders, line deletions and line inserts commit together, so a reader never sees an order whose
  // old lines are gone but whose new ones are not yet stored.
  c.transaction([&] {
    std::vector<LocalSaleOrdersCompanion> copies = orders;
    // `deferred` holds the ids of the order copies held back until their create is answered. The
    // loops below leave those orders' lines untouched and skip their incoming lines. Example:
    // replaceLinesOf {A, B} with B deferred deletes only A's lines.
    const QSet<QString> deferred =
        deferCopiesOfUnansweredCreates(c, QStringLiteral("sale_order"), "local_sale_orders", copies, &holdsSentOrder);
    for (const auto& order : copies) query::insert(c, order, query::Mode::Upsert);
    QJsonArray ids;
    for (const QString& id : replaceLinesOf)
      if (!deferred.contains(id)) ids.append(id);
    if (!ids.isEmpty()) {
      // One statement whatever the number of orders: the ids go in as one JSON array.
      query::execute(
          c, "local_sale_order_items",
          "DELETE FROM \"local_sale_order_items\" WHERE \"sale_order_id\" IN (SELECT \"value\" FROM json_each(?))",
          {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))});
    }
    for (const auto& line : lines)
      if (!line.saleOrderId.present() || !deferred.contains(*line.saleOrderId))
        query::insert(c, line, query::Mode::Upsert);
  });
}

// BETWEEN includes both ends. Cancelled orders are left out in any letter case, and an empty range
// sums to 0 through COALESCE.
SalesDao::SalesTotal SalesDao::salesWithin(DbJobContext& c, const QDateTime& from, const QDateTime& to) {
  // The expression matches the index on the sale time, which also covers status and total.
  auto& st = c.prepare(
      "SELECT COALESCE(SUM(\"total_amount\"), 0), COUNT(*) FROM \"local_sale_orders\" "
      "WHERE COALESCE(\"ordered_at\", \"created_at\") BETWEEN ? AND ? AND lower(\"status\") <> 'cancelled'");
  query::bindAll(st, {dao::seconds(from), dao::seconds(to)});
  SalesTotal out;
  if (st.executeStep()) {
    out.total = st.getColumn(0).getDouble();
    out.count = st.getColumn(1).getInt();
  }
  st.reset();
  return out;
}

std::vector<LocalSaleOrder> SalesDao::newestOrders(DbJobContext& c, int limit) {
  // Orders with a created time by the index on it, then the few without one by ordered time;
  // the two merge by created time, else ordered time.
  std::vector<LocalSaleOrder> rows = query::select<LocalSaleOrder>(
      c, "WHERE \"created_at\" IS NOT NULL ORDER BY \"created_at\" DESC, \"id\" DESC LIMIT ?", {qint64(limit)});
  std::vector<LocalSaleOrder> undated = query::select<LocalSaleOrder>(
      c, "WHERE \"created_at\" IS NULL ORDER BY \"ordered_at\" DESC LIMIT ?", {qint64(limit)});
  // With no undated orders, the dated rows are already in final order and within the limit.
  if (undated.empty()) return rows;
  auto sortTime = [](const LocalSaleOrder& o) -> qint64 {
    const std::optional<QDateTime>& t = o.createdAt ? o.createdAt : o.orderedAt;
    // A row with neither time sorts as 0, after every dated row.
    return t ? t->toSecsSinceEpoch() : 0;
  };
  rows.insert(rows.end(), std::make_move_iterator(undated.begin()), std::make_move_iterator(undated.end()));
  // A stable sort keeps the dated rows' id-descending order for equal times. Example: limit 3,
  // dated 50, 40, 30 and undated 45 merge to 50, 45, 40, 30 and are cut to 50, 45, 40.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const LocalSaleOrder& a, const LocalSaleOrder& b) { return sortTime(a) > sortTime(b); });
  if (rows.size() > size_t(limit)) rows.resize(size_t(limit));
  return rows;
}

namespace {

// The list's sort key: the created time, else (server copies carry none) the ordered time. The
// index on it serves the pages in both directions; rows with neither sort after every dated row.
const char* const kListTime = "COALESCE(\"created_at\", \"ordered_at\")";

// The filter's conditions, each starting with " AND ", and their arguments.
std::string orderConditions(const SalesDao::OrderFilter& filter, std::vector<SqlValue>& args) {
  std::string where;
  if (filter.status) {
    where += " AND lower(\"status\") = lower(?)";
    // The status is compared without regard to letter case.
    args.push_back(*filter.status);
  }
  if (filter.search && !filter.search->isEmpty()) {
    where +=
        " AND (instr(fold_case(COALESCE(\"customer_name\", '')), fold_case(?)) > 0 OR "
        "instr(lower(\"id\"), lower(?)) > 0 OR "
        "instr(lower(\"status\"), lower(?)) > 0)";
    // Each ? binds separately, so the search text is pushed once for each of the three
    // placeholders.
    for (int i = 0; i < 3; ++i) args.push_back(*filter.search);
  }
  return where;
}

std::string customerConditions(const std::optional<QString>& search, std::vector<SqlValue>& args) {
  // A missing or empty search adds no condition and no arguments.
  if (!search || search->isEmpty()) return {};
  args.push_back(*search);
  args.push_back(*search);
  args.push_back(*search);
  // The phone is matched as stored, without case folding; the name and email are folded on both
  // sides.
  return " AND (instr(fold_case(\"name\"), fold_case(?)) > 0 OR instr(COALESCE(\"phone\", ''), ?) > 0 OR "
         "instr(fold_case(COALESCE(\"email\", '')), fold_case(?)) > 0)";
}

}  // namespace

std::vector<LocalSaleOrder> SalesDao::orderPageIn(DbJobContext& c, const OrderFilter& filter,
                                                 const std::optional<OrderKey>& after, int limit) {
  std::vector<LocalSaleOrder> rows;
  const std::string time = kListTime;
  // A page that starts fresh, or after a dated row, reads dated rows first. A cursor on an undated
  // row means every dated row was already shown, so that phase is skipped.
  if (!after || after->listTime) {
    // Dated rows by the index on the list time, newest first.
    std::vector<SqlValue> args;
    std::string where = "WHERE " + time + " IS NOT NULL" + orderConditions(filter, args);
    if (after) {
      where += " AND (" + time + ", \"id\") < (?, ?)";
      args.push_back(dao::seconds(*after->listTime));
      args.push_back(after->id);
    }
    args.push_back(qint64(limit));
    rows = query::select<LocalSaleOrder>(c, where + " ORDER BY " + time + " DESC, \"id\" DESC LIMIT ?", args);
    // A full page never reaches the undated rows.
    if (int(rows.size()) >= limit) return rows;
  }
  // Then the undated ones, by id.
  std::vector<SqlValue> args;
  std::string where = "WHERE " + time + " IS NULL" + orderConditions(filter, args);
  // After a dated cursor, the undated rows start from their first, since none has been shown yet.
  if (after && !after->listTime) {
    where += " AND \"id\" < ?";
    args.push_back(after->id);
  }
  // Only the room left on the page is asked for. Example: limit 20 with 12 dated rows left reads
  // at most 8 undated ones.
  args.push_back(qint64(limit - int(rows.size())));
  std::vector<LocalSaleOrder> undated =
      query::select<LocalSaleOrder>(c, where + " ORDER BY \"id\" DESC LIMIT ?", args);
  rows.insert(rows.end(), std::make_move_iterator(undated.begin()), std::make_move_iterator(undated.end()));
  return rows;
}

QCoro::Task<std::vector<LocalSaleOrder>> SalesDao::getOrderPage(OrderFilter filter, std::optional<OrderKey> after,
                                                                int limit) {
  auto job = [filter = std::move(filter), after = std::move(after), limit](DbJobContext& c) {
    return orderPageIn(c, filter, after, limit);
  };
  // Runs in the background lane, like the other page and count reads.
  co_return co_await db_.runInBackground(std::move(job));
}

const std::string& SalesDao::orderCountsSql() {
  // Each figure reads only the index range it needs, never the rows of every order: the whole
  // count from the smallest index, pending and credit by their own ranges, completed as the rest
  // of the count (the statuses below and above "completed" are the few), today by the list's
  // time. A sale then costs a few index steps to count again, however many orders are stored.
  static const std::string sql = [] {
    const std::string from = " FROM \"local_sale_orders\"";
    const std::string state = "lower(\"status\")";
    // Completed is what is left of the total after the statuses that sort before and after
    // 'completed'. Example: total 100, below 7, above 3 gives completed 90.
    return "SELECT total.n, pending.n, total.n - below.n - above.n, today.amount, credit.n, credit.amount FROM "
           "(SELECT COUNT(*) AS n" + from + ") AS total, "
           "(SELECT COUNT(*) AS n" + from + " WHERE " + state + " = 'pending') AS pending, "
           "(SELECT COUNT(*) AS n" + from + " WHERE " + state + " < 'completed') AS below, "
           "(SELECT COUNT(*) AS n" + from + " WHERE " + state + " > 'completed') AS above, "
           "(SELECT COALESCE(SUM(\"total_amount\"), 0) AS amount" + from + " WHERE " + std::string(kListTime) +
           " BETWEEN ?1 AND ?2 AND " + state + " <> 'cancelled') AS today, "
           "(SELECT COUNT(*) AS n, COALESCE(SUM(\"total_amount\"), 0) AS amount" + from +
           " WHERE \"sale_type\" = 'credit' AND " + state + " <> 'cancelled') AS credit";
  }();
  return sql;
}

SalesDao::OrderCounts SalesDao::orderCountsIn(DbJobContext& c, const QDateTime& dayStart, const QDateTime& dayEnd) {
  auto& st = c.prepareKeyed("local_sale_orders.counts", [] { return orderCountsSql(); });
  const auto done = qScopeGuard([&st] { st.tryReset(); });
  query::bindAll(st, {dao::seconds(dayStart), dao::seconds(dayEnd)});
  OrderCounts out;
  if (st.executeStep()) {
    out.total = st.getColumn(0).getInt();
    out.pending = st.getColumn(1).getInt();
    out.completed = st.getColumn(2).getInt();
    out.todayAmount = st.getColumn(3).getDouble();
    out.creditCount = st.getColumn(4).getInt();
    out.creditAmount = st.getColumn(5).getDouble();
  }
  return out;
}

QCoro::Task<int> SalesDao::countOrders(OrderFilter filter) {
  auto job = [filter = std::move(filter)](DbJobContext& c) {
    std::vector<SqlValue> args;
    // "WHERE 1" lets every condition start with " AND ", even when the filter adds none.
    const std::string where = "WHERE 1" + orderConditions(filter, args);
    return int(query::scalar(c, "SELECT COUNT(*) FROM \"local_sale_orders\" " + where, args));
  };
  co_return co_await db_.runInBackground(std::move(job));
}

std::vector<LocalCustomer> SalesDao::customerPageIn(DbJobContext& c, const std::optional<QString>& search,
                                                   const std::optional<CustomerKey>& after, int limit) {
  std::vector<SqlValue> args;
  std::string where = "WHERE \"is_active\" = 1" + customerConditions(search, args);
  if (after) {
    where += " AND (\"name\", \"id\") > (?, ?)";
    args.push_back(after->name);
    args.push_back(after->id);
  }
  args.push_back(qint64(limit));
  return query::select<LocalCustomer>(c, where + " ORDER BY \"name\", \"id\" LIMIT ?", args);
}

QCoro::Task<std::vector<LocalCustomer>> SalesDao::getCustomerPage(std::optional<QString> search,
                                                                  std::optional<CustomerKey> after, int limit) {
  auto job = [search = std::move(search), after = std::move(after), limit](DbJobContext& c) {
    return customerPageIn(c, search, after, limit);
  };
  co_return co_await db_.runInBackground(std::move(job));
}

QCoro::Task<int> SalesDao::countCustomers(std::optional<QString> search) {
  auto job = [search = std::move(search)](DbJobContext& c) {
    std::vector<SqlValue> args;
    // The count uses the same conditions as customerPageIn, so it matches the rows its pages walk
    // through.
    const std::string where = "WHERE \"is_active\" = 1" + customerConditions(search, args);
    return int(query::scalar(c, "SELECT COUNT(*) FROM \"local_customers\" " + where, args));
  };
  co_return co_await db_.runInBackground(std::move(job));
}
