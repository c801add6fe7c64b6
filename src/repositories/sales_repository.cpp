/*
 * Keeps sales orders and customers in the local database and queues each local change as a server
 * write, so sales and customer edits work offline. Reads map stored rows to SaleOrder,
 * SaleOrderItem and Customer values, and paged reads fetch one row past the limit to learn whether
 * more follow. Writes first read the request as a form, which throws before anything is stored,
 * then take what they need of tenant, user and branch from secure storage. They run the local rows
 * and the queued entry through withQueuedWrite, and call announceEnqueued only after that job
 * returns. Server copies fetched from SalesService are stored by upsert with a session ticket.
 */
#include "repositories/sales_repository.h"

#include <QUuid>

#include <algorithm>
#include <vector>

#include "database/daos/dao_support.h"
#include "database/daos/rekey.h"
#include "platform/clock.h"
#include "repositories/queued_write.h"
#include "utils/formatters.h"
#include "utils/json_reader.h"

namespace {

// Entity types and endpoint paths stamped into the queued rows these writes create; customer
// updates and deletes add the id as one more path segment through customerPath.
const QString kOrderEntity = QStringLiteral("sale_order");
const QString kCustomerEntity = QStringLiteral("customer");
const QString kOrdersEndpoint = QStringLiteral("/sales/orders");
const QString kCustomersEndpoint = QStringLiteral("/sales/customers");

// A random UUID without braces, used for the ids of orders, order lines and customers made on this
// device.
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The path of one customer, used by the PUT and DELETE entries.
QString customerPath(const QString& id) { return kCustomersEndpoint + QLatin1Char('/') + pathSegment(id); }

// One line of the sale request, read before anything is written.
struct SaleLine {
  // Made with newUuid when the line is read, so the stored line and the item createOrder answers
  // share the same id.
  QString id;
  // Replaced by the id current inside the transaction before use; a line with a product takes its
  // name from the product label, a line without one takes serviceName.
  std::optional<QString> productId;
  std::optional<QString> serviceId;
  std::optional<QString> serviceName;
  double quantity = 0.0;
  double unitPrice = 0.0;
  double discount = 0.0;
  double lineTotal = 0.0;
};

// The sale request; a value of another type than the sale allows throws (JsonTypeError).
struct SaleForm {
  std::optional<QString> customerId;
  QString saleType;
  std::optional<QString> paymentMethod;
  std::optional<QString> paymentRef;
  std::vector<SaleLine> lines;
  // Stored as both subtotal and total of a local order, since createOrder sets the tax to 0.
  double total = 0.0;

  // A request with no "items" gives a form with no lines and a total of 0; quantity and unit_price
  // go through requireNumber, while discount falls back to 0 when absent.
  static SaleForm read(const QJsonObject& map) {
    constexpr const char* where = "Sale";
    SaleForm f;
    f.customerId = json::optionalString(map, QStringLiteral("customer_id"), where);
    // A missing sale_type counts as "cash", which createOrder turns into status "completed".
    f.saleType = json::stringOr(map, QStringLiteral("sale_type"), QStringLiteral("cash"), where);
    f.paymentMethod = json::optionalString(map, QStringLiteral("payment_method"), where);
    f.paymentRef = json::optionalString(map, QStringLiteral("payment_ref"), where);
    double sum = 0.0;
    const QJsonArray items = json::optionalArray(map, QStringLiteral("items"), where).value_or(QJsonArray());
    for (const auto& element : items) {
      constexpr const char* lineWhere = "Sale line";
      const QJsonObject line = json::objectElement(element, lineWhere);
      SaleLine l;
      l.id = newUuid();
      l.productId = json::optionalString(line, QStringLiteral("product_id"), lineWhere);
      l.serviceId = json::optionalString(line, QStringLiteral("service_id"), lineWhere);
      l.serviceName = json::optionalString(line, QStringLiteral("service_name"), lineWhere);
      l.quantity = json::requireNumber(line, QStringLiteral("quantity"), lineWhere);
      l.unitPrice = json::requireNumber(line, QStringLiteral("unit_price"), lineWhere);
      l.discount = json::optionalNumber(line, QStringLiteral("discount"), lineWhere).value_or(0.0);
      // Each line is rounded on its own, e.g. quantity 3 at 2.50 with discount 0.50 gives 3 × 2.50
      // − 0.50 = 7.00.
      l.lineTotal = roundMoney(l.quantity * l.unitPrice - l.discount);
      sum += l.lineTotal;
      f.lines.push_back(std::move(l));
    }
    // The sum of already rounded lines is rounded once more, because adding doubles can leave a
    // tail beyond what roundMoney keeps.
    f.total = roundMoney(sum);
    return f;
  }
};

// A trimmed text of the customer request; none when absent or null.
std::optional<QString> trimmedText(const OrderedJsonObject& map, const char* key) {
  // A value that is not a string throws with "Customer" as context; a string of only spaces comes
  // back as an empty string, not as none.
  const std::optional<QString> value = json::optionalString(map.toObject(), QString::fromLatin1(key), "Customer");
  if (!value) return std::nullopt;
  return value->trimmed();
}

// The customer request, read before anything is written.
struct CustomerForm {
  std::optional<QString> name;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> address;
  std::optional<QString> taxId;
  // Stays none unless the request holds is_active with a present value, so an update that omits it
  // leaves the stored flag alone.
  std::optional<bool> isActive;

  static CustomerForm read(const OrderedJsonObject& map) {
    CustomerForm f{trimmedText(map, "name"),    trimmedText(map, "phone"),  trimmedText(map, "email"),
                   trimmedText(map, "address"), trimmedText(map, "tax_id"), std::nullopt};
    // Both checks are needed: a key that is there but absent in the sense of json::isAbsent counts
    // as not given instead of reaching requireBool.
    if (map.contains(QStringLiteral("is_active")) && !json::isAbsent(map.value(QStringLiteral("is_active"))))
      f.isActive = json::requireBool(map.toObject(), QStringLiteral("is_active"), "Customer");
    return f;
  }
};

// A server order as a local row with syncStatus 0, against the 1 that createOrder gives orders
// made here; a missing subtotal or tax is stored as 0.
LocalSaleOrdersCompanion orderRow(const SaleOrder& o) {
  return LocalSaleOrdersCompanion{.id = o.id,
                                  .tenantId = o.tenantId,
                                  .customerId = o.customerId,
                                  .customerName = o.customerName,
                                  .orderNumber = o.orderNumber,
                                  .saleType = o.saleType,
                                  .status = o.status,
                                  .subtotal = o.subtotal.value_or(0.0),
                                  .taxAmount = o.taxAmount.value_or(0.0),
                                  .totalAmount = o.totalAmount,
                                  .paymentMethod = o.paymentMethod,
                                  .invoiceId = o.invoiceId,
                                  .orderedAt = o.orderedAt,
                                  .updatedAt = o.updatedAt,
                                  .syncStatus = qint64(0)};
}

// The line as the server sent it, stored under the order that carried it.
LocalSaleOrderItemsCompanion lineRow(const QString& orderId, const SaleOrderItem& i) {
  // The line is tied to orderId, the order that carried it, not to the line's own saleOrderId.
  return LocalSaleOrderItemsCompanion{.id = i.id,
                                      .saleOrderId = orderId,
                                      .productId = i.productId,
                                      .serviceId = i.serviceId,
                                      .productName = i.productName,
                                      .productUnit = i.productUnit,
                                      .quantity = i.quantity,
                                      .unitPrice = i.unitPrice,
                                      .discount = i.discount,
                                      .lineTotal = i.lineTotal};
}

// A server customer as a local row with isDirty false, unlike the rows createCustomer and
// updateCustomer mark dirty.
LocalCustomersCompanion customerRow(const Customer& c) {
  return LocalCustomersCompanion{.id = c.id,
                                 .tenantId = c.tenantId,
                                 .name = c.name,
                                 .phone = c.phone,
                                 .email = c.email,
                                 .address = c.address,
                                 .isActive = c.isActive,
                                 .updatedAt = c.updatedAt,
                                 .isDirty = false};
}

// The server's orders as rows: their lines replace the stored ones only when they brought some.
struct OrderCopies {
  std::vector<LocalSaleOrdersCompanion> orders;
  // Orders whose stored lines are to be replaced; an order arriving without items, or with an
  // empty list, is left out so its stored lines stay.
  std::vector<QString> replaceLinesOf;
  // The replacement lines of all listed orders in one flat list, each carrying its order id.
  std::vector<LocalSaleOrderItemsCompanion> lines;

  void add(const SaleOrder& order) {
    orders.push_back(orderRow(order));
    if (!order.items || order.items->isEmpty()) return;
    replaceLinesOf.push_back(order.id);
    for (const SaleOrderItem& item : *order.items) lines.push_back(lineRow(order.id, item));
  }
};

// Stores a customer's change and its queued write in one transaction, then tells the queue;
// answers the active customer after the change. The customer is named by the id it has inside
// the transaction (a sync pass may have moved it to the server's id since the form read it).
template <class Change>
QCoro::Task<std::optional<LocalCustomer>> writeCustomer(SalesDao& dao, SyncDao& syncDao, QString id, Change change,
                                                        SyncQueueCompanion entry) {
  // withQueuedChangeOf answers the id the customer has inside the transaction, and the job then
  // reads the customer by that id; that read may answer none, which updateCustomer covers with a
  // value built from the form.
  auto job = [store = withQueuedChangeOf(id, std::move(change), std::move(entry))](DbJobContext& c) mutable {
    const QString current = store(c);
    return SalesDao::activeCustomerIn(c, current);
  };
  auto write = dao.write(std::move(job));
  std::optional<LocalCustomer> stored = co_await std::move(write);
  // Reached only when the write finished; if the job throws, the co_await rethrows and the queue
  // is not told.
  syncDao.announceEnqueued();
  co_return stored;
}

}  // namespace

// Holds the three DAOs by reference, so they must outlive the repository; the storage service is
// kept by value and the sales service through a shared pointer.
SalesRepository::SalesRepository(SalesDao& dao, InventoryDao& inventoryDao, SyncDao& syncDao,
                                 SecureStorageService storage, std::shared_ptr<SalesService> service)
    : dao_(dao),
      inventoryDao_(inventoryDao),
      syncDao_(syncDao),
      storage_(std::move(storage)),
      service_(std::move(service)) {}

std::shared_ptr<SalesRepository> makeSalesRepository(ProviderContainer& c) {
  return std::make_shared<SalesRepository>(c.read(salesDaoProvider), c.read(inventoryDaoProvider),
                                           c.read(syncDaoProvider), c.read(secureStorageProvider),
                                           c.readShared(salesServiceProvider));
}

// Copies a stored order field by field and leaves items unset, so a caller that needs lines, as
// getOrderById does, adds them itself.
SaleOrder SalesRepository::mapOrder(const LocalSaleOrder& row) {
  SaleOrder o;
  o.id = row.id;
  o.tenantId = row.tenantId;
  o.customerId = row.customerId;
  o.customerName = row.customerName;
  o.orderNumber = row.orderNumber;
  o.saleType = row.saleType;
  o.status = row.status;
  o.totalAmount = row.totalAmount;
  o.taxAmount = row.taxAmount;
  o.subtotal = row.subtotal;
  o.paymentMethod = row.paymentMethod;
  o.notes = row.notes;
  o.invoiceId = row.invoiceId;
  o.orderedAt = row.orderedAt;
  o.createdAt = row.createdAt;
  o.updatedAt = row.updatedAt;
  return o;
}

// One read job: the count and rounded total of sales between from and to, plus the newestLimit
// latest orders mapped without their lines.
QCoro::Task<SalesRepository::OrderFigures> SalesRepository::orderFigures(QDateTime from, QDateTime to,
                                                                         int newestLimit) {
  auto job = [from, to, newestLimit](DbJobContext& c) {
    const SalesDao::SalesTotal sales = SalesDao::salesWithin(c, from, to);
    OrderFigures out{roundMoney(sales.total), sales.count, {}};
    for (const LocalSaleOrder& row : SalesDao::newestOrders(c, newestLimit)) out.newest << mapOrder(row);
    return out;
  };
  co_return co_await dao_.read(std::move(job));
}

// A plain page read without the extra look-ahead row, so it does not tell whether another page
// follows; orders come without lines.
QCoro::Task<QList<SaleOrder>> SalesRepository::page(SalesDao::OrderFilter filter,
                                                    std::optional<SalesDao::OrderKey> after, int limit) {
  auto read = dao_.getOrderPage(std::move(filter), std::move(after), limit);
  const std::vector<LocalSaleOrder> rows = co_await std::move(read);
  QList<SaleOrder> orders;
  orders.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) orders << mapOrder(row);
  co_return orders;
}

namespace {
// One more row than asked tells whether another page follows.
SalesRepository::OrderPage orderPageOf(DbJobContext& c, const QString& search,
                                       const std::optional<SalesDao::OrderKey>& after, int limit) {
  SalesRepository::OrderPage page;
  page.search = search;
  SalesDao::OrderFilter filter;
  // An empty search leaves filter.search unset rather than set to an empty string.
  if (!search.isEmpty()) filter.search = search;
  // With limit 20, up to 21 rows are asked for; 21 rows back sets hasMore and only the first 20
  // are kept.
  const std::vector<LocalSaleOrder> rows = SalesDao::orderPageIn(c, filter, after, limit + 1);
  page.hasMore = int(rows.size()) > limit;
  // A negative limit keeps no rows; std::max stops the cast to size_t from wrapping a negative
  // number to a huge count.
  const size_t kept = std::min(rows.size(), size_t(std::max(limit, 0)));
  page.orders.reserve(qsizetype(kept));
  for (size_t i = 0; i < kept; ++i) page.orders.push_back(SalesRepository::mapOrder(rows[i]));
  return page;
}
}  // namespace

std::unique_ptr<Watch<SalesRepository::OrderPage>> SalesRepository::watchOrderWindow(
    std::shared_ptr<const OrderWindow> window) {
  // The window is read each time the job runs, so the search and limit in force at that run decide
  // the page, which always starts from the first row.
  return dao_.watchOrdersWith<OrderPage>([window = std::move(window)](DbJobContext& c) {
    const auto [search, limit] = window->get();
    return orderPageOf(c, search, std::nullopt, limit);
  });
}

// The page after the key `after`, with the same look-ahead as the watched window; the search is
// echoed back in the page.
QCoro::Task<SalesRepository::OrderPage> SalesRepository::orderPage(QString search, SalesDao::OrderKey after,
                                                                   int limit) {
  auto job = [search = std::move(search), after = std::move(after), limit](DbJobContext& c) {
    return orderPageOf(c, search, after, limit);
  };
  auto reading = dao_.read(std::move(job));
  co_return co_await std::move(reading);
}

std::unique_ptr<Watch<OrderCounters>> SalesRepository::watchOrderCounters() {
  return dao_.watchOrdersWith<OrderCounters>([](DbJobContext& c) {
    // Today is taken from the Clock in local time on each run, so the counters move to the new day
    // at local midnight.
    const QDate today = Clock::instance().now().toLocalTime().date();
    const QDateTime start = today.startOfDay();
    // The day runs from its start to one second before the next day's start, e.g. 00:00:00 to
    // 23:59:59.
    const SalesDao::OrderCounts n = SalesDao::orderCountsIn(c, start, today.addDays(1).startOfDay().addSecs(-1));
    // Amounts are rounded here; the order counts pass through as the DAO gives them.
    return OrderCounters{n.total,          n.pending,      n.completed, roundMoney(n.todayAmount),
                         n.creditCount,    roundMoney(n.creditAmount)};
  });
}

QCoro::Task<int> SalesRepository::count(SalesDao::OrderFilter filter) {
  auto read = dao_.countOrders(std::move(filter));
  co_return co_await std::move(read);
}

SaleOrderItem SalesRepository::mapItem(const LocalSaleOrderItem& row) {
  SaleOrderItem i;
  i.id = row.id;
  i.saleOrderId = row.saleOrderId;
  i.productId = row.productId;
  i.serviceId = row.serviceId;
  i.productName = row.productName;
  i.productUnit = row.productUnit;
  i.quantity = row.quantity;
  i.unitPrice = row.unitPrice;
  i.discount = row.discount;
  i.lineTotal = row.lineTotal;
  return i;
}

// Copies a stored customer field by field into the value the screens use.
Customer SalesRepository::mapCustomer(const LocalCustomer& row) {
  Customer c;
  c.id = row.id;
  c.tenantId = row.tenantId;
  c.name = row.name;
  c.email = row.email;
  c.phone = row.phone;
  c.address = row.address;
  c.isActive = row.isActive;
  c.updatedAt = row.updatedAt;
  return c;
}

// Saves a sale here, lowers stock for its product lines and queues a POST of the request; answers
// the order as made here, with the ids that were current inside the transaction.
QCoro::Task<SaleOrder> SalesRepository::createOrder(OrderedJsonObject request) {
  // The form is read first, so a badly typed request throws before storage is asked or anything is
  // written.
  SaleForm form = SaleForm::read(request.toObject());
  // A missing tenant or user id is stored as an empty string instead of failing the sale.
  const QString tenantId = (co_await storage_.getTenantId()).value_or(QString());
  const QString userId = (co_await storage_.getUserId()).value_or(QString());
  const QString orderId = newUuid();
  const QDateTime now = dao::now();
  // Any sale type other than "cash" starts as pending, e.g. "credit" gives "pending".
  const QString status =
      form.saleType == QLatin1String("cash") ? QStringLiteral("completed") : QStringLiteral("pending");
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  // The sale keeps its own time on the server, however late it is sent.
  request.insert(QStringLiteral("ordered_at"), queuedTime(now));
  // The request is moved into the body here, so ordered_at has to be inserted before this line;
  // the body also gets _local_id set to orderId.
  SyncQueueCompanion entry = QueuedWrite{branchId,        kOrderEntity,
                                         orderId,         QStringLiteral("POST"),
                                         kOrdersEndpoint, bodyWithLocalId(std::move(request), orderId)}
                                 .row(now);
  // syncStatus 1 marks an order made here; the customer id and name are left for the transaction
  // to fill once the ids are resolved.
  LocalSaleOrdersCompanion order{.id = orderId,
                                 .tenantId = tenantId,
                                 .customerName = std::optional<QString>(),
                                 .userId = userId,
                                 .saleType = form.saleType,
                                 .status = status,
                                 .subtotal = form.total,
                                 .taxAmount = 0.0,
                                 .totalAmount = form.total,
                                 .paymentMethod = form.paymentMethod,
                                 .paymentRef = form.paymentRef,
                                 .orderedAt = now,
                                 .createdAt = now,
                                 .updatedAt = now,
                                 .syncStatus = qint64(1)};

  // What the sale recorded of its customer and products, looked up inside its transaction, with
  // the ids they have there.
  struct Recorded {
    SaleForm form;
    std::optional<QString> customerName;
    // One entry per line in line order, none for a service line or a product not found; the answer
    // below reads it by line position.
    std::vector<std::optional<SalesDao::ProductLabel>> labels;
  };
  // Runs inside withQueuedWrite's transaction on its own copy of the form, so the form it answers
  // holds the ids used there.
  auto record = [form, order = std::move(order)](DbJobContext& c, CurrentIds& ids) mutable {
    Recorded recorded{std::move(form), std::nullopt, {}};
    SaleForm& sale = recorded.form;
    // A customer or product made offline may have been moved to its server id by a sync pass since
    // the form was read.
    sale.customerId = ids.of(sale.customerId);
    for (SaleLine& line : sale.lines) {
      line.productId = ids.of(line.productId);
      line.serviceId = ids.of(line.serviceId);
    }
    // When the lookup finds nothing, the order keeps its customerId but no customer name.
    if (sale.customerId) recorded.customerName = SalesDao::activeCustomerNameIn(c, *sale.customerId);
    order.customerId = sale.customerId;
    order.customerName = recorded.customerName;
    // The order row goes in before its lines, which carry its id.
    SalesDao::insertOrderIn(c, order);
    recorded.labels.reserve(sale.lines.size());
    for (const SaleLine& line : sale.lines) {
      std::optional<SalesDao::ProductLabel> label;
      if (line.productId) label = SalesDao::productLabelIn(c, *line.productId);
      // A product line takes the label's name and unit, or none when no label was found; a service
      // line takes serviceName from the request and no unit.
      SalesDao::insertOrderItemIn(
          c, LocalSaleOrderItemsCompanion{
                 .id = line.id,
                 .saleOrderId = order.id.value(),
                 .productId = line.productId,
                 .serviceId = line.serviceId,
                 .productName =
                     line.productId ? (label ? std::optional<QString>(label->name) : std::nullopt) : line.serviceName,
                 .productUnit = label ? std::optional<QString>(label->unit) : std::nullopt,
                 .quantity = line.quantity,
                 .unitPrice = line.unitPrice,
                 .discount = line.discount,
                 .lineTotal = line.lineTotal});
      recorded.labels.push_back(std::move(label));
    }
    // Stock is lowered after every line is inserted, once per product line, so two lines of one
    // product lower it twice.
    for (const SaleLine& line : sale.lines)
      if (line.productId) InventoryDao::decrementStockIn(c, *line.productId, line.quantity);
    return recorded;
  };
  auto write = dao_.write(withQueuedWrite(std::move(record), std::move(entry)));
  const Recorded recorded = co_await std::move(write);
  // Told only once the write job returned, so the queue never hears of an entry that was not
  // stored.
  syncDao_.announceEnqueued();

  // The answer is built from the resolved form instead of read back, so its customer and product
  // ids are the ones used in the transaction.
  const SaleForm& sale = recorded.form;
  SaleOrder made;
  made.id = orderId;
  made.tenantId = tenantId;
  made.customerId = sale.customerId;
  made.customerName = recorded.customerName;
  made.saleType = sale.saleType;
  made.status = status;
  made.totalAmount = sale.total;
  made.taxAmount = 0.0;
  made.subtotal = sale.total;
  made.paymentMethod = sale.paymentMethod;
  made.orderedAt = now;
  made.createdAt = now;
  made.updatedAt = now;
  QList<SaleOrderItem> items;
  items.reserve(qsizetype(sale.lines.size()));
  for (size_t i = 0; i < sale.lines.size(); ++i) {
    const SaleLine& line = sale.lines[i];
    // labels got one push per line in the same order, so index i matches line i.
    const std::optional<SalesDao::ProductLabel>& label = recorded.labels[i];
    SaleOrderItem item;
    item.id = line.id;
    item.saleOrderId = orderId;
    item.productId = line.productId;
    item.serviceId = line.serviceId;
    item.productName = line.productId ? (label ? std::optional<QString>(label->name) : std::nullopt) : line.serviceName;
    // productUnit stays unset for service lines and products without a label.
    if (label) item.productUnit = label->unit;
    item.quantity = line.quantity;
    item.unitPrice = line.unitPrice;
    item.discount = line.discount;
    item.lineTotal = line.lineTotal;
    items << item;
  }
  made.items = std::move(items);
  co_return made;
}

std::unique_ptr<Watch<QList<SaleOrder>>> SalesRepository::watchOrders() {
  return dao_.watchAllOrdersAs<SaleOrder>(&mapOrder);
}

QCoro::Task<std::optional<SaleOrder>> SalesRepository::getOrderById(QString id) {
  auto job = [id](DbJobContext& c) -> std::optional<SaleOrder> {
    std::optional<LocalSaleOrder> row = SalesDao::orderByIdIn(c, id);
    // An order made here and since accepted by the server lives on under the server's id.
    if (!row)
      if (const std::optional<QString> serverId = rekey::serverIdOf(c, id)) row = SalesDao::orderByIdIn(c, *serverId);
    if (!row) return std::nullopt;
    SaleOrder order = mapOrder(*row);
    QList<SaleOrderItem> lines;
    // Lines are read by row->id, the id the order was actually found under, which may be the
    // server's id.
    for (const LocalSaleOrderItem& line : SalesDao::itemsForOrderIn(c, row->id)) lines << mapItem(line);
    order.items = std::move(lines);
    return order;
  };
  co_return co_await dao_.read(std::move(job));
}

// Stores one server order and, when it brought any, its lines in place of the stored ones, passing
// the caller's ticket to the upsert.
QCoro::Task<void> SalesRepository::cacheServerOrder(SessionTicket asked, SaleOrder order) {
  OrderCopies copies;
  copies.add(order);
  auto write = dao_.upsertOrderCopies(std::move(asked), std::move(copies.orders), std::move(copies.replaceLinesOf),
                                      std::move(copies.lines));
  co_await std::move(write);
}

QCoro::Task<void> SalesRepository::seedFromService() {
  // The session ticket is taken before the network reads and passed to both upserts below.
  const SessionTicket asked = storage_.session();
  // Orders and customers are fetched one after the other, with the arguments 100 and 500.
  auto readOrders = service_->getOrders(100);
  const QList<SaleOrder> orders = co_await owned(this, std::move(readOrders));
  auto readCustomers = service_->getCustomers(500);
  const QList<Customer> customers = co_await owned(this, std::move(readCustomers));
  OrderCopies copies;
  for (const SaleOrder& order : orders) copies.add(order);
  std::vector<LocalCustomersCompanion> customerRows;
  customerRows.reserve(size_t(customers.size()));
  for (const Customer& customer : customers) customerRows.push_back(customerRow(customer));
  // When the server sent nothing, no write job is started.
  if (copies.orders.empty() && customerRows.empty()) co_return;
  auto job = [asked, copies = std::move(copies), customerRows = std::move(customerRows)](DbJobContext& c) {
    // Orders and customers are stored in one transaction, and each upsert is skipped when its list
    // is empty.
    c.transaction([&] {
      if (!copies.orders.empty())
        SalesDao::upsertOrderCopiesIn(c, asked, copies.orders, copies.replaceLinesOf, copies.lines);
      if (!customerRows.empty()) SalesDao::upsertCustomersIn(c, asked, customerRows);
    });
  };
  auto write = dao_.write(std::move(job));
  co_await std::move(write);
}

QCoro::Task<std::optional<Customer>> SalesRepository::getCustomerById(QString id) {
  auto job = [id](DbJobContext& c) -> std::optional<Customer> {
    std::optional<LocalCustomer> row = query::selectByKey<LocalCustomer>(c, id);
    // A customer made here and since accepted by the server lives on under the server's id.
    if (!row)
      if (const std::optional<QString> serverId = rekey::serverIdOf(c, id))
        row = query::selectByKey<LocalCustomer>(c, *serverId);
    if (!row) return std::nullopt;
    return mapCustomer(*row);
  };
  co_return co_await dao_.read(std::move(job));
}

std::unique_ptr<Watch<QList<Customer>>> SalesRepository::watchCustomers() {
  return dao_.watchAllCustomersAs<Customer>(&mapCustomer);
}

namespace {
// One more row than asked tells whether another page follows.
SalesRepository::CustomerPage customerPageOf(DbJobContext& c, const QString& search,
                                             const std::optional<SalesDao::CustomerKey>& after, int limit) {
  SalesRepository::CustomerPage page;
  page.search = search;
  // An empty search is passed as none.
  const std::vector<LocalCustomer> rows =
      SalesDao::customerPageIn(c, search.isEmpty() ? std::nullopt : std::optional<QString>(search), after, limit + 1);
  page.hasMore = int(rows.size()) > limit;
  const size_t kept = std::min(rows.size(), size_t(std::max(limit, 0)));
  page.customers.reserve(qsizetype(kept));
  for (size_t i = 0; i < kept; ++i) page.customers.push_back(SalesRepository::mapCustomer(rows[i]));
  return page;
}
}  // namespace

std::unique_ptr<Watch<SalesRepository::CustomerPage>> SalesRepository::watchCustomerWindow(
    std::shared_ptr<const CustomerWindow> window) {
  return dao_.watchCustomersWith<CustomerPage>([window = std::move(window)](DbJobContext& c) {
    const auto [search, limit] = window->get();
    return customerPageOf(c, search, std::nullopt, limit);
  });
}

QCoro::Task<SalesRepository::CustomerPage> SalesRepository::customerPage(QString search, SalesDao::CustomerKey after,
                                                                         int limit) {
  auto job = [search = std::move(search), after = std::move(after), limit](DbJobContext& c) {
    return customerPageOf(c, search, after, limit);
  };
  auto reading = dao_.read(std::move(job));
  co_return co_await std::move(reading);
}

// Answers none only when the page is empty and no active customer exists at all; an empty page
// while active customers exist answers an empty list, so the two cases can be told apart.
QCoro::Task<std::optional<QList<Customer>>> SalesRepository::pickerCustomers(QString search, int limit) {
  auto job = [search = std::move(search), limit](DbJobContext& c) -> std::optional<QList<Customer>> {
    const SalesRepository::CustomerPage page = customerPageOf(c, search, std::nullopt, limit);
    if (page.customers.isEmpty() &&
        query::scalar(c, "SELECT EXISTS (SELECT 1 FROM \"local_customers\" WHERE \"is_active\" = 1)") == 0)
      return std::nullopt;
    return page.customers;
  };
  auto reading = dao_.read(std::move(job));
  co_return co_await std::move(reading);
}

// Makes a customer here with a new id, active and marked dirty, and queues a POST of the request
// with _local_id set to that id.
QCoro::Task<Customer> SalesRepository::createCustomer(OrderedJsonObject request) {
  const CustomerForm form = CustomerForm::read(request);
  const QString tenantId = (co_await storage_.getTenantId()).value_or(QString());
  const QString id = newUuid();
  const QDateTime now = dao::now();
  // A missing name is stored and answered as an empty string.
  const QString name = form.name.value_or(QString());
  const LocalCustomersCompanion row{.id = id,
                                    .tenantId = tenantId,
                                    .name = name,
                                    .phone = form.phone,
                                    .email = form.email,
                                    .address = form.address,
                                    .taxId = form.taxId,
                                    .isActive = true,
                                    .createdAt = now,
                                    .updatedAt = now,
                                    .isDirty = true};
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  const SyncQueueCompanion entry = QueuedWrite{branchId,
                                               kCustomerEntity,
                                               id,
                                               QStringLiteral("POST"),
                                               kCustomersEndpoint,
                                               bodyWithLocalId(std::move(request), id)}
                                       .row(now);
  // The current id that withQueuedChangeOf passes in is ignored: the row is new and keeps the id
  // it was made with.
  auto insert = [row](DbJobContext& c, const QString&) { SalesDao::insertCustomerIn(c, row); };
  auto write = writeCustomer(dao_, syncDao_, id, insert, entry);
  co_await std::move(write);
  // The answer is built from the form and the new id instead of read back from the database.
  Customer made;
  made.id = id;
  made.tenantId = tenantId;
  made.name = name;
  made.email = form.email;
  made.phone = form.phone;
  made.address = form.address;
  made.updatedAt = now;
  co_return made;
}

QCoro::Task<Customer> SalesRepository::updateCustomer(QString id, OrderedJsonObject request) {
  const CustomerForm form = CustomerForm::read(request);
  const std::optional<QString> tenantId = co_await storage_.getTenantId();
  const QDateTime now = dao::now();
  // A field cleared on the form is cleared here; the name and the active flag only change when given.
  LocalCustomersCompanion changes{.phone = form.phone,
                                  .email = form.email,
                                  .address = form.address,
                                  .taxId = form.taxId,
                                  .updatedAt = now,
                                  .isDirty = true};
  if (form.name) changes.name = *form.name;
  if (form.isActive) changes.isActive = *form.isActive;
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  // The PUT body is the request as given, without _local_id, and goes to the path of the id the
  // caller passed.
  const SyncQueueCompanion entry =
      QueuedWrite{branchId, kCustomerEntity, id, QStringLiteral("PUT"), customerPath(id), request.toJson()}.row(now);
  // The update targets the customer's current id inside the transaction, which a sync pass may
  // have changed since the form was read.
  auto update = [changes](DbJobContext& c, const QString& current) { SalesDao::updateCustomerIn(c, current, changes); };
  auto write = writeCustomer(dao_, syncDao_, id, update, entry);
  const std::optional<LocalCustomer> stored = co_await std::move(write);
  // When the customer is read back, it is answered as stored; otherwise the answer is built from
  // the form, with isActive taken as true when not given.
  if (stored) co_return mapCustomer(*stored);
  Customer customer;
  customer.id = id;
  customer.tenantId = tenantId.value_or(QString());
  customer.name = form.name.value_or(QString());
  customer.email = form.email;
  customer.phone = form.phone;
  customer.address = form.address;
  customer.isActive = form.isActive.value_or(true);
  customer.updatedAt = now;
  co_return customer;
}

// Deactivates the local row with the time now instead of removing it, and queues a DELETE whose
// body is an empty JSON object.
QCoro::Task<void> SalesRepository::deleteCustomer(QString id) {
  const QDateTime now = dao::now();
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  const SyncQueueCompanion entry =
      QueuedWrite{branchId, kCustomerEntity, id, QStringLiteral("DELETE"), customerPath(id), QByteArrayLiteral("{}")}
          .row(now);
  auto deactivate = [now](DbJobContext& c, const QString& current) { SalesDao::deactivateCustomerIn(c, current, now); };
  auto write = writeCustomer(dao_, syncDao_, id, deactivate, entry);
  co_await std::move(write);
}
