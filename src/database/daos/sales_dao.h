#pragma once

// Customers, sale orders and their lines. Lists are filtered and sorted by SQLite (names in
// byte order, capitals first); watches re-run after every committed write to their table.
//
//   auto customers = salesDao.watchAllCustomers();   // Watch<std::vector<LocalCustomer>>
//   const LocalSaleOrdersCompanion order{.id = id, .tenantId = t, ...};
//   co_await salesDao.insertOrder(order);
//   co_await salesDao.resolveOrderLocalId(localId, serverId);   // after the server's create answer
//
// Re-keying is one transaction: the row, its references (a customer's orders, an order's lines)
// and queued writes that still name the device id move together. When the server's copy is
// already stored under the new id, the device row is dropped in favour of it.

#include "database/app_database.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SalesDao {
 public:
  explicit SalesDao(AppDatabase& db) : db_(db) {}

  const LocalCustomersTable& localCustomers() const { return db_.localCustomers(); }
  const LocalSaleOrdersTable& localSaleOrders() const { return db_.localSaleOrders(); }
  const LocalSaleOrderItemsTable& localSaleOrderItems() const { return db_.localSaleOrderItems(); }

  QCoro::Task<std::vector<LocalCustomer>> getAllCustomers();
  std::unique_ptr<Watch<std::vector<LocalCustomer>>> watchAllCustomers();
  QCoro::Task<std::vector<LocalCustomer>> getPendingCustomers();
  QCoro::Task<void> insertCustomer(LocalCustomersCompanion customer);
  QCoro::Task<void> updateCustomerLocal(QString id, LocalCustomersCompanion changes);
  QCoro::Task<void> deactivateCustomerLocal(QString id);
  // Server copies: stored only while `asked` is the current session (SessionEnded otherwise).
  QCoro::Task<void> upsertCustomers(SessionTicket asked, std::vector<LocalCustomersCompanion> customers);
  QCoro::Task<void> resolveCustomerLocalId(QString localId, QString serverId);
  // The same inside the caller's transaction (worker side), for the sync engine's completion.
  static void rekeyCustomer(DbJobContext& c, const QString& localId, const QString& serverId);

  QCoro::Task<std::vector<LocalSaleOrder>> getAllOrders();
  // Ids of the orders recorded on this device whose create the server has not accepted yet
  // (sync_status 1): the pull leaves them alone.
  QCoro::Task<QSet<QString>> getUnacceptedOrderIds();
  std::unique_ptr<Watch<std::vector<LocalSaleOrder>>> watchAllOrders();
  QCoro::Task<std::optional<LocalSaleOrder>> getOrderById(QString id);
  QCoro::Task<void> insertOrder(LocalSaleOrdersCompanion order);
  QCoro::Task<void> resolveOrderLocalId(QString localId, QString serverId);
  // The same inside the caller's transaction (worker side), for the sync engine's completion.
  static void rekeyOrder(DbJobContext& c, const QString& localId, const QString& serverId);

  // Reads for the figures of a view, worker side; the caller runs them in one job through `read`.
  struct SalesTotal {
    double total = 0.0;  // as summed by SQLite: round it where it is shown
    int count = 0;
  };
  // Orders of [from, to] by their ordered time, else created time; cancelled orders left out.
  static SalesTotal salesWithin(DbJobContext& c, const QDateTime& from, const QDateTime& to);
  // The newest `limit` orders by created time, else ordered time; orders with neither come last.
  static std::vector<LocalSaleOrder> newestOrders(DbJobContext& c, int limit);

  // Keyset pages in list order (newest first by the created time, else the ordered time; orders
  // with neither last; ties by id, descending), for lists that fetch more as they scroll. `after`
  // is the last row of the previous page.
  struct OrderFilter {
    std::optional<QString> status{};  // compared without regard to case
    // Part of the customer's name, the id or the status, without regard to case (in every script).
    std::optional<QString> search{};
  };
  struct OrderKey {
    std::optional<QDateTime> listTime;  // the created time, else the ordered time
    QString id;
  };
  static OrderKey orderKeyOf(const LocalSaleOrder& row) {
    return {row.createdAt ? row.createdAt : row.orderedAt, row.id};
  }
  QCoro::Task<std::vector<LocalSaleOrder>> getOrderPage(OrderFilter filter, std::optional<OrderKey> after, int limit);
  QCoro::Task<int> countOrders(OrderFilter filter);
  // See getOrderPage (worker side).
  static std::vector<LocalSaleOrder> orderPageIn(DbJobContext& c, const OrderFilter& filter,
                                                 const std::optional<OrderKey>& after, int limit);

  // The sales tab's figures over every stored order, summed by SQLite. Cancelled orders count in
  // `total` only; "today" is [dayStart, dayEnd] by the created time, else the ordered time.
  struct OrderCounts {
    int total = 0;
    int pending = 0;
    int completed = 0;
    double todayAmount = 0.0;  // as summed by SQLite: round it where it is shown
    int creditCount = 0;
    double creditAmount = 0.0;
  };
  static OrderCounts orderCountsIn(DbJobContext& c, const QDateTime& dayStart, const QDateTime& dayEnd);
  // Its statement (?1, ?2: the day's bounds in seconds), for a look at its query plan.
  static const std::string& orderCountsSql();
  // A watch over the orders table whose query the caller writes (it runs on the worker).
  template <class T>
  std::unique_ptr<Watch<T>> watchOrdersWith(std::function<T(DbJobContext&)> query) {
    return db_.watch<T>({QStringLiteral("local_sale_orders")}, std::move(query));
  }

  // Active customers by name (byte order), ties by id. The search is part of the name or the
  // e-mail in any case, or of the phone as typed.
  struct CustomerKey {
    QString name;
    QString id;
  };
  QCoro::Task<std::vector<LocalCustomer>> getCustomerPage(std::optional<QString> search,
                                                          std::optional<CustomerKey> after, int limit);
  QCoro::Task<int> countCustomers(std::optional<QString> search);

  // The watched lists with each row turned into the caller's record on the worker: every order
  // newest created first (orders without a created time last), the active customers by name.
  template <class Record>
  std::unique_ptr<Watch<QList<Record>>> watchAllOrdersAs(Record (*map)(const LocalSaleOrder&)) {
    return watchMapped<Record, LocalSaleOrder>(QStringLiteral("local_sale_orders"), &ordersNewestFirst, map);
  }
  template <class Record>
  std::unique_ptr<Watch<QList<Record>>> watchAllCustomersAs(Record (*map)(const LocalCustomer&)) {
    return watchMapped<Record, LocalCustomer>(QStringLiteral("local_customers"), &activeCustomersByName, map);
  }

  // A watch over the customers table whose query the caller writes (it runs on the worker).
  template <class T>
  std::unique_ptr<Watch<T>> watchCustomersWith(std::function<T(DbJobContext&)> query) {
    return db_.watch<T>({QStringLiteral("local_customers")}, std::move(query));
  }

  // One write job of the caller's (a sale with its lines, stock changes and queued write; a
  // customer's change and its queued write), built from the worker-side statements below.
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> write(F job) {
    return db_.run(std::move(job));
  }

  // --- Worker side, for use inside a job of the caller's ---
  static std::vector<LocalSaleOrder> ordersNewestFirst(DbJobContext& c);
  static std::vector<LocalCustomer> activeCustomersByName(DbJobContext& c);
  // See getCustomerPage.
  static std::vector<LocalCustomer> customerPageIn(DbJobContext& c, const std::optional<QString>& search,
                                                   const std::optional<CustomerKey>& after, int limit);
  static std::optional<LocalCustomer> activeCustomerIn(DbJobContext& c, const QString& id);
  // The name of the active customer with this id; none when there is no such customer.
  static std::optional<QString> activeCustomerNameIn(DbJobContext& c, const QString& id);
  // What a sale line records of its product, whether active or not; none when it is not stored.
  struct ProductLabel {
    QString name;
    QString unit;
  };
  static std::optional<ProductLabel> productLabelIn(DbJobContext& c, const QString& productId);
  static void insertOrderIn(DbJobContext& c, const LocalSaleOrdersCompanion& order);
  static void insertOrderItemIn(DbJobContext& c, const LocalSaleOrderItemsCompanion& item);
  static std::optional<LocalSaleOrder> orderByIdIn(DbJobContext& c, const QString& id);
  // The order's lines in the order they were stored.
  static std::vector<LocalSaleOrderItem> itemsForOrderIn(DbJobContext& c, const QString& orderId);
  // See upsertOrderCopies (SessionEnded unless `asked` is the current session, nothing written).
  static void upsertOrderCopiesIn(DbJobContext& c, const SessionTicket& asked,
                                  const std::vector<LocalSaleOrdersCompanion>& orders,
                                  const std::vector<QString>& replaceLinesOf,
                                  const std::vector<LocalSaleOrderItemsCompanion>& lines);
  // Server copies, stored only while `asked` is the current session (SessionEnded otherwise); one
  // that may be the device's unanswered create waits (unanswered_creates.h).
  static void upsertCustomersIn(DbJobContext& c, const SessionTicket& asked,
                                const std::vector<LocalCustomersCompanion>& customers);
  static void insertCustomerIn(DbJobContext& c, const LocalCustomersCompanion& customer);
  static void updateCustomerIn(DbJobContext& c, const QString& id, const LocalCustomersCompanion& changes);
  // is_active false, updated_at `now`, is_dirty true; the row stays.
  static void deactivateCustomerIn(DbJobContext& c, const QString& id, const QDateTime& now);

  // Runs a read of the caller's (statements above, rows mapped on the worker) as one job in the
  // worker's background lane, behind every queued write.
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> read(F job) {
    return db_.runInBackground(std::move(job));
  }

  QCoro::Task<std::vector<LocalSaleOrderItem>> getItemsForOrder(QString orderId);
  QCoro::Task<void> insertOrderItem(LocalSaleOrderItemsCompanion item);
  QCoro::Task<void> deleteItemsForOrder(QString orderId);
  // The server's copies of orders in one transaction: upserts `orders`, deletes the stored lines
  // of the orders in `replaceLinesOf`, then upserts `lines`. Either all of it is written or none,
  // so a failure never leaves an order without its lines. An order that may be the device's own
  // create whose answer is not known yet waits for that answer, with its lines (see
  // unanswered_creates.h).
  QCoro::Task<void> upsertOrderCopies(SessionTicket asked, std::vector<LocalSaleOrdersCompanion> orders,
                                      std::vector<QString> replaceLinesOf,
                                      std::vector<LocalSaleOrderItemsCompanion> lines);

 private:
  // Rows stored as given, with no session check: for tests and benchmarks (unchecked_writes.h).
  friend class UncheckedWrites;
  QCoro::Task<void> upsertOrders(std::vector<LocalSaleOrdersCompanion> orders);
  QCoro::Task<void> upsertOrderItems(std::vector<LocalSaleOrderItemsCompanion> items);

  template <class Record, class Row>
  std::unique_ptr<Watch<QList<Record>>> watchMapped(const QString& table, std::vector<Row> (*rows)(DbJobContext&),
                                                    Record (*map)(const Row&)) {
    return db_.watch<QList<Record>>({table}, [rows, map](DbJobContext& c) {
      const std::vector<Row> found = rows(c);
      QList<Record> records;
      records.reserve(qsizetype(found.size()));
      for (const Row& row : found) records << map(row);
      return records;
    });
  }

  AppDatabase& db_;
};
