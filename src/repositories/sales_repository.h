#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/sync_dao.h"
#include "database/watch.h"
#include "models/sales_models.h"
#include "platform/owned.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"
#include "repositories/list_window.h"
#include "services/sales_service.h"
#include "platform/secure_storage_service.h"
#include "utils/ordered_json.h"

// The sales tab's figures over the stored orders. Cancelled orders are no sales: they count in
// `totalOrders` only.
struct OrderCounters {
  int totalOrders = 0;
  int pendingOrders = 0;
  int completedOrders = 0;
  double todaySalesAmount = 0.0;  // created (else ordered) on the local calendar day of the read
  int creditOrdersCount = 0;
  double creditOrdersAmount = 0.0;
};

// Offline-first access to sales and customers. A sale, or a customer's create, edit or delete,
// is written at once: its rows (for a sale also the lines and the stock decrements) and its
// queued write for the server are one job and one transaction on the database worker, so a
// failure leaves nothing; the queue is told (`onEnqueued`) once, after the commit. Reads come
// from the local tables; the server is asked only to seed them and for one order's copy.
class SalesRepository : public LifeTracked {
 public:
  SalesRepository(SalesDao& dao, InventoryDao& inventoryDao, SyncDao& syncDao, SecureStorageService storage,
                  std::shared_ptr<SalesService> service);

  // --- Orders ---
  // The sale request: "customer_id", "sale_type" ("cash" when absent), "payment_method",
  // "payment_ref", "notes" (queued only), "items" (line maps: "product_id" or "service_id" with
  // "service_name", "quantity", "unit_price", optional "discount"). A line without a numeric
  // quantity or unit price fails the call (JsonTypeError) before anything is written.
  QCoro::Task<SaleOrder> createOrder(OrderedJsonObject request);
  // The sales list's rows: the first `limit` orders matching a search (see SalesDao::OrderFilter),
  // in list order, read again after every write to the orders table and on `refresh()`.
  struct OrderPage {
    QList<SaleOrder> orders;
    bool hasMore = false;  // rows follow the last one
    QString search;        // what the page was read for
  };
  using ListWindow = ::ListWindow;
  using OrderWindow = ListWindow;
  std::unique_ptr<Watch<OrderPage>> watchOrderWindow(std::shared_ptr<const OrderWindow> window);
  // The `limit` orders after `after` for the same search.
  QCoro::Task<OrderPage> orderPage(QString search, SalesDao::OrderKey after, int limit);
  // The figures of the sales tab over every stored order, again after every write to the orders
  // table and on `refresh()` (the day may have turned).
  std::unique_ptr<Watch<OrderCounters>> watchOrderCounters();

  // The same list, again after every write to the orders table; rows mapped on the worker.
  std::unique_ptr<Watch<QList<SaleOrder>>> watchOrders();
  // The local order with its lines. An id the sync engine has since replaced by the server's
  // reads the order under its server id.
  QCoro::Task<std::optional<SaleOrder>> getOrderById(QString id);
  // Stores a server copy of an order; one read without lines keeps the stored lines.
  // Stored only while `asked` (the session current when the server call started: `session()`
  // then) is still the current one; SessionEnded otherwise.
  QCoro::Task<void> cacheServerOrder(SessionTicket asked, SaleOrder order);
  SessionTicket session() const { return storage_.session(); }
  // Up to 100 server orders with their lines and up to 500 customers; a failed read writes nothing.
  QCoro::Task<void> seedFromService();

  // --- Customers ---
  // Active customers by name, again after every write to the customers table.
  std::unique_ptr<Watch<QList<Customer>>> watchCustomers();

  // A keyset page of the active customers by name that match `search` (see SalesDao).
  struct CustomerPage {
    QList<Customer> customers;
    bool hasMore = false;  // rows follow the last one
    QString search;        // what the page was read for
  };
  // The customer book's rows: the first `limit` customers matching the search, read again after
  // every write to the customers table and on `refresh()`.
  using CustomerWindow = ListWindow;
  std::unique_ptr<Watch<CustomerPage>> watchCustomerWindow(std::shared_ptr<const CustomerWindow> window);
  // The first `limit` active customers by name that match `search`; absent when no active
  // customer is stored at all.
  QCoro::Task<std::optional<QList<Customer>>> pickerCustomers(QString search, int limit);
  // The `limit` customers after `after` for the same search.
  QCoro::Task<CustomerPage> customerPage(QString search, SalesDao::CustomerKey after, int limit);
  static SalesDao::CustomerKey customerKey(const Customer& last) { return {last.name, last.id}; }
  // The customer with this id, active or not (an id the sync engine has since replaced by the
  // server's reads the customer under its server id); none when it is not stored.
  QCoro::Task<std::optional<Customer>> getCustomerById(QString id);
  // The customer request: "name" and, when filled in, "phone", "email", "address" ("tax_id"
  // read when present); an edit also "is_active".
  QCoro::Task<Customer> createCustomer(OrderedJsonObject request);
  QCoro::Task<Customer> updateCustomer(QString id, OrderedJsonObject request);
  QCoro::Task<void> deleteCustomer(QString id);

  // --- Home figures (read in one job, mapped on the worker) ---
  struct OrderFigures {
    double salesTotal = 0.0;  // rounded to the cent
    int salesCount = 0;
    QList<SaleOrder> newest;
  };
  // Sales of [from, to] (ordered time, else created time; cancelled left out) and the newest
  // `newestLimit` orders by created time, else ordered time.
  QCoro::Task<OrderFigures> orderFigures(QDateTime from, QDateTime to, int newestLimit);

  // A keyset page in list order (newest created first), with the count of the filter beside it.
  QCoro::Task<QList<SaleOrder>> page(SalesDao::OrderFilter filter, std::optional<SalesDao::OrderKey> after, int limit);
  QCoro::Task<int> count(SalesDao::OrderFilter filter);
  // The key of the next page after `last`.
  static SalesDao::OrderKey pageKey(const SaleOrder& last) {
    return {last.createdAt ? last.createdAt : last.orderedAt, last.id};
  }

  static SaleOrder mapOrder(const LocalSaleOrder& row);
  static SaleOrderItem mapItem(const LocalSaleOrderItem& row);
  static Customer mapCustomer(const LocalCustomer& row);

 private:
  SalesDao& dao_;
  InventoryDao& inventoryDao_;
  SyncDao& syncDao_;
  SecureStorageService storage_;
  std::shared_ptr<SalesService> service_;
};

std::shared_ptr<SalesRepository> makeSalesRepository(ProviderContainer& c);
inline const Provider<SalesRepository> salesRepositoryProvider{"salesRepositoryProvider", makeSalesRepository};
