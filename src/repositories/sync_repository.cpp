/*
 * Pulls the server's changes since the stored mark and writes them into the local tables one kind
 * at a time. pullServerChanges reads the mark, asks /sync/pull, checks the session ticket and
 * requires a readable pulled_at before any write. It then applies customers, product categories,
 * products, sale orders, invoices, expense categories, expenses and tax rates, awaiting each kind
 * in turn, and stores pulled_at last. So a failure keeps the old mark, and the next pull asks
 * again from it. JSON is turned into companion rows on a pool thread through aside and PoolResult,
 * and every DAO write carries the ticket.
 */
#include "repositories/sync_repository.h"

#include "utils/json_helpers.h"
#include "utils/json_reader.h"
#include "utils/sync_log.h"

#include <QFutureWatcher>
#include <QJsonObject>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>

#include <vector>

namespace {

// The `since` value sent when no mark has been stored yet.
const QString kEpochMark = QString::fromUtf8("2000-01-01T00:00:00Z");

// Each element of a kind's array must be an object.
QJsonObject element(const QJsonValue& value, const char* where) { return json::objectElement(value, where); }

// A kind's array: absent or null is empty, anything else but an array fails the pull.
QJsonArray kindArray(const QJsonObject& body, const QString& key) {
  // A missing or null kind simply writes nothing for that kind.
  const QJsonValue v = body.value(key);
  if (json::isAbsent(v)) return {};
  return json::asArray(v, "SyncPull");
}

// Required text. Whatever json::requireString throws is not a RefusedRecord, so records() does not
// catch it and the whole pull fails.
QString text(const QJsonObject& o, const char* key, const char* where) {
  return json::requireString(o, QString::fromLatin1(key), where);
}
std::optional<QString> textOrNone(const QJsonObject& o, const char* key, const char* where) {
  return json::optionalString(o, QString::fromLatin1(key), where);
}
// For amounts that do not decide what is owed or charged. These are parsed through parseDouble
// with no RefusedRecord wrapping.
double number(const QJsonObject& o, const char* key) { return parseDouble(o.value(QString::fromLatin1(key))); }

// A record whose deciding amount does not read (an invoice's amount due, a product's selling
// price): it is left out of the pull, which goes on without it, rather than stored as 0 and sold
// or settled at 0. Its stored copy, if any, keeps its last readable values.
class RefusedRecord : public JsonTypeError {
 public:
  using JsonTypeError::JsonTypeError;
};

// Money that decides what is owed or charged: a number or numeric text, else the record is refused.
double money(const QJsonObject& o, const char* key, const char* where) {
  // The error is rethrown as a RefusedRecord with the same message, so records() leaves out this
  // one record instead of failing the pull.
  try {
    return json::requireLenientNumber(o, QLatin1String(key), where);
  } catch (const JsonTypeError& e) {
    throw RefusedRecord(e.what());
  }
}
// Goes through SyncRepository::parseDate, so an absent time is none and a time that is not text
// throws with the record's name.
std::optional<QDateTime> time(const QJsonObject& o, const char* key, const char* where) {
  return SyncRepository::parseDate(o.value(QString::fromLatin1(key)), where);
}

// isDirty false marks the stored row as the server's copy. applyCustomers has already skipped any
// id with a local change.
LocalCustomersCompanion customerRecord(const QJsonObject& o) {
  constexpr const char* w = "Customer";
  return LocalCustomersCompanion{.id = text(o, "id", w),
                                 .tenantId = text(o, "tenant_id", w),
                                 .name = text(o, "name", w),
                                 .phone = textOrNone(o, "phone", w),
                                 .email = textOrNone(o, "email", w),
                                 .address = textOrNone(o, "address", w),
                                 .taxId = textOrNone(o, "tax_id", w),
                                 .updatedAt = time(o, "updated_at", w),
                                 .isDirty = false};
}

LocalProductCategoriesCompanion categoryRecord(const QJsonObject& o) {
  constexpr const char* w = "ProductCategory";
  return LocalProductCategoriesCompanion{.id = text(o, "id", w),
                                         .tenantId = text(o, "tenant_id", w),
                                         .name = text(o, "name", w),
                                         .updatedAt = time(o, "updated_at", w)};
}

// Only selling_price can refuse a product. Cost and stock are read with number(), and a missing
// is_active counts as active.
LocalProductsCompanion productRecord(const QJsonObject& o) {
  constexpr const char* w = "Product";
  return LocalProductsCompanion{.id = text(o, "id", w),
                                .tenantId = text(o, "tenant_id", w),
                                .categoryId = textOrNone(o, "category_id", w),
                                .supplierId = textOrNone(o, "supplier_id", w),
                                .sku = text(o, "sku", w),
                                .name = text(o, "name", w),
                                .unit = text(o, "unit", w),
                                .costPrice = number(o, "cost_price"),
                                .sellingPrice = money(o, "selling_price", w),
                                .reorderLevel = parseInt(o.value(QString::fromUtf8("reorder_level"))),
                                .isActive = json::boolOr(o, QString::fromUtf8("is_active"), true, w),
                                .stockQuantity = number(o, "stock_quantity"),
                                .updatedAt = time(o, "updated_at", w),
                                .isDirty = false,
                                .expiryDate = parseDate(o.value(QString::fromUtf8("expiry_date")))};
}

// A missing sale_type is stored as "cash". syncStatus 0 marks a server copy. The order's lines are
// built separately by lineRecord.
LocalSaleOrdersCompanion orderRecord(const QJsonObject& o) {
  constexpr const char* w = "SaleOrder";
  return LocalSaleOrdersCompanion{.id = text(o, "id", w),
                                  .tenantId = text(o, "tenant_id", w),
                                  .customerId = textOrNone(o, "customer_id", w),
                                  .customerName = textOrNone(o, "customer_name", w),
                                  .userId = textOrNone(o, "user_id", w),
                                  .orderNumber = textOrNone(o, "order_number", w),
                                  .saleType = textOrNone(o, "sale_type", w).value_or(QString::fromUtf8("cash")),
                                  .status = text(o, "status", w),
                                  .subtotal = number(o, "subtotal"),
                                  .taxAmount = number(o, "tax_amount"),
                                  .totalAmount = number(o, "total_amount"),
                                  .paymentMethod = textOrNone(o, "payment_method", w),
                                  .paymentRef = textOrNone(o, "payment_ref", w),
                                  .invoiceId = textOrNone(o, "invoice_id", w),
                                  .orderedAt = time(o, "ordered_at", w),
                                  .updatedAt = time(o, "updated_at", w),
                                  .syncStatus = qint64(0)};
}

// The order id comes from the parent order, not from the line's JSON.
LocalSaleOrderItemsCompanion lineRecord(const QJsonObject& o, const QString& orderId) {
  constexpr const char* w = "SaleOrderItem";
  return LocalSaleOrderItemsCompanion{.id = text(o, "id", w),
                                      .saleOrderId = orderId,
                                      .productId = textOrNone(o, "product_id", w),
                                      .serviceId = textOrNone(o, "service_id", w),
                                      .productName = textOrNone(o, "product_name", w),
                                      .productUnit = textOrNone(o, "product_unit", w),
                                      .quantity = number(o, "quantity"),
                                      .unitPrice = number(o, "unit_price"),
                                      .discount = number(o, "discount"),
                                      .lineTotal = number(o, "line_total")};
}

// Only amount_due can refuse an invoice. amount_paid is read as a plain number.
LocalInvoicesCompanion invoiceRecord(const QJsonObject& o) {
  constexpr const char* w = "Invoice";
  return LocalInvoicesCompanion{.id = text(o, "id", w),
                                .tenantId = text(o, "tenant_id", w),
                                .orderId = textOrNone(o, "sale_order_id", w),
                                .customerId = textOrNone(o, "customer_id", w),
                                .customerName = textOrNone(o, "customer_name", w),
                                .invoiceNumber = textOrNone(o, "invoice_number", w),
                                .traReceiptNumber = textOrNone(o, "tra_receipt_number", w),
                                .status = text(o, "status", w),
                                .amountDue = money(o, "amount_due", w),
                                .amountPaid = number(o, "amount_paid"),
                                .issuedAt = time(o, "issued_at", w),
                                .dueAt = time(o, "due_at", w),
                                .updatedAt = time(o, "updated_at", w)};
}

LocalExpenseCategoriesCompanion expenseCategoryRecord(const QJsonObject& o) {
  constexpr const char* w = "ExpenseCategory";
  return LocalExpenseCategoriesCompanion{.id = text(o, "id", w),
                                         .tenantId = text(o, "tenant_id", w),
                                         .name = text(o, "name", w),
                                         .accountCode = textOrNone(o, "account_code", w),
                                         .updatedAt = time(o, "updated_at", w)};
}

LocalExpensesCompanion expenseRecord(const QJsonObject& o) {
  constexpr const char* w = "Expense";
  return LocalExpensesCompanion{.id = text(o, "id", w),
                                .tenantId = text(o, "tenant_id", w),
                                .categoryId = textOrNone(o, "category_id", w),
                                .userId = textOrNone(o, "user_id", w),
                                .description = text(o, "description", w),
                                .amount = number(o, "amount"),
                                .receiptRef = textOrNone(o, "receipt_ref", w),
                                .incurredAt = time(o, "incurred_at", w),
                                .updatedAt = time(o, "updated_at", w),
                                .syncStatus = qint64(0)};
}

// A missing is_default is stored as false.
LocalTaxRatesCompanion taxRateRecord(const QJsonObject& o) {
  constexpr const char* w = "TaxRate";
  return LocalTaxRatesCompanion{.id = text(o, "id", w),
                                .tenantId = text(o, "tenant_id", w),
                                .name = text(o, "name", w),
                                .rate = number(o, "rate"),
                                .isDefault = json::boolOr(o, QString::fromUtf8("is_default"), false, w),
                                .updatedAt = time(o, "updated_at", w)};
}

// Builds one kind's records in array order. An element that is not an object ends the pull, and so
// does any failure other than RefusedRecord. A refused record is logged and skipped. For example,
// three products where the second has a selling_price of true give two records.
template <class Record, class Build>
std::vector<Record> records(const QJsonArray& items, const char* where, Build build) {
  std::vector<Record> out;
  out.reserve(size_t(items.size()));
  for (const QJsonValue item : items) {
    const QJsonObject o = element(item, where);
    try {
      out.push_back(build(o));
    } catch (const RefusedRecord& refused) {
      // The id was read before the amount; it names the record, never a value.
      syncLog(QStringLiteral("pull: %1 %2 left out").arg(QLatin1String(where), o.value(QLatin1String("id")).toString()),
              QString::fromUtf8(refused.what()));
    }
  }
  return out;
}

// Awaits a pool thread's result on the awaiting thread, unless `context` is gone by then: a pull
// whose database closed meanwhile (sign-out, the end of a test) is then never resumed, as with
// the database worker's jobs.
template <class T>
class PoolResult {
 public:
  // An awaitable over a QFuture. The coroutine resumes from the watcher's finished signal, never
  // by blocking.
  PoolResult(QFuture<T> future, QObject* context) : future_(std::move(future)), context_(context) {}
  bool await_ready() const noexcept { return false; }
  // The watcher is a child of the context, so if the context is destroyed first, the watcher goes
  // with it, finished never fires, and the coroutine stays suspended.
  void await_suspend(std::coroutine_handle<> handle) {
    auto* watcher = new QFutureWatcher<T>(context_);  // goes with the context
    // Connecting with the watcher as context runs the resumption on the watcher's thread, which is
    // the thread that awaited.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
      watcher->deleteLater();
      handle.resume();
    });
    // The future is set after the connection, so a future that has already finished still delivers
    // its finished signal to the slot.
    watcher->setFuture(future_);
  }
  // Moves out the future's single result, an Outcome in aside().
  T await_resume() { return future_.takeResult(); }

 private:
  QFuture<T> future_;
  QObject* context_;
};

// Runs `work` on a pool thread; its exception (a record that fails its checks) reaches the
// awaiting coroutine unchanged.
template <class F>
QCoro::Task<std::invoke_result_t<F&>> aside(QObject* context, F work) {
  using R = std::invoke_result_t<F&>;
  // The work's value or its exception. The exception is caught on the pool thread and carried back
  // here, so its exact type survives the thread change.
  struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
  };
  auto future = QtConcurrent::run([work = std::move(work)]() mutable {
    Outcome out;
    try {
      out.value.emplace(work());
    } catch (...) {
      out.error = std::current_exception();
    }
    return out;
  });
  PoolResult<Outcome> result(std::move(future), context);  // named: see the co_await pitfall of g++ 12
  Outcome out = co_await result;
  // Rethrown on the awaiting thread, so a RefusedRecord or JsonTypeError reaches the caller
  // unchanged.
  if (out.error) std::rethrow_exception(out.error);
  co_return std::move(*out.value);
}

// The records of one kind, made on a pool thread.
template <class Record, class Build>
QCoro::Task<std::vector<Record>> recordsAside(QObject* context, QJsonArray items, const char* where, Build build) {
  // The array is moved into the pool work, so the caller's copy is not shared with the other
  // thread.
  auto work = [items = std::move(items), where, build] { return records<Record>(items, where, build); };
  co_return co_await aside(context, std::move(work));
}

// The records of one kind made aside, then written by `upsert` in one go; none writes nothing.
template <class Record, class Build, class Upsert>
QCoro::Task<void> storeRecords(QObject* context, QJsonArray items, const char* where, Build build, Upsert upsert) {
  // An empty array starts no pool work and no write.
  if (items.isEmpty()) co_return;
  auto map = recordsAside<Record>(context, std::move(items), where, build);
  std::vector<Record> out = co_await std::move(map);
  // When every record was refused, the DAO is not called at all.
  if (out.empty()) co_return;
  auto write = upsert(std::move(out));
  co_await std::move(write);
}

// The mark is sent as UTC. For example, a mark of 15:00 at UTC+3 is sent as 12:00:00Z.
QueryParams sinceQuery(const std::optional<QDateTime>& mark) {
  return {{QStringLiteral("since"), mark ? mark->toUTC().toString(Qt::ISODate) : kEpochMark}};
}

// The mark the pull ends with must be text that ::parseDate reads. Anything else throws, and the
// pull writes nothing.
QDateTime readPulledAt(const QJsonObject& body) {
  const QJsonValue value = body.value(QStringLiteral("pulled_at"));
  if (!value.isString()) throw JsonTypeError("SyncPull.pulled_at: expected text");
  const std::optional<QDateTime> pulledAt = ::parseDate(value);
  if (!pulledAt) throw JsonTypeError("SyncPull.pulled_at: not an ISO-8601 date-time");
  return *pulledAt;
}

QString orderId(const QJsonObject& o) { return text(o, "id", "SaleOrder"); }
QString customerId(const QJsonObject& o) { return text(o, "id", "Customer"); }
// Missing or null items give an empty array, which applySaleOrders treats as a copy without lines.
QJsonArray orderLines(const QJsonObject& o) {
  const QJsonValue v = o.value(QStringLiteral("items"));
  return json::isAbsent(v) ? QJsonArray() : json::asArray(v, "SaleOrder.items");
}

}  // namespace

// Absent or null gives none, and a value that is not text throws with `where`. Text is handed to
// ::parseDate unchanged.
std::optional<QDateTime> SyncRepository::parseDate(const QJsonValue& value, const char* where) {
  if (json::isAbsent(value)) return std::nullopt;
  if (!value.isString()) throw JsonTypeError(std::string(where) + ": a time must be text");
  return ::parseDate(value);
}

// Throws on a network failure, an ended session, an answer that is not JSON, a missing mark, or
// any record failure other than a refused amount. Kinds already written stay written.
QCoro::Task<void> SyncRepository::pullServerChanges(SessionTicket asked) {
  // Every task is bound before it is awaited: g++ 12 may destroy temporaries of a co_await
  // expression twice.
  auto readMark = syncDao_.getLastPulledAt();
  const std::optional<QDateTime> mark = co_await std::move(readMark);
  auto request = apiClient_.get(QString::fromUtf8("/sync/pull"), sinceQuery(mark));
  ApiResponse response = co_await owned(this, std::move(request));
  // Checked once the answer has arrived and before anything is parsed, so a session that ended
  // during the request writes nothing.
  asked.require();
  if (!response.notJsonReason.isEmpty())
    throw std::runtime_error("SyncPull: the answer is not JSON: " + response.notJsonReason.toStdString());
  QJsonObject body = json::asObject(response.data, "SyncPull");
  // Read before anything is written: without a usable mark the pull writes nothing.
  const QDateTime pulledAt = readPulledAt(body);

  // The kinds run strictly one after another. A throw in one kind skips every later kind and the
  // storing of the mark.
  auto customers = applyCustomers(asked, kindArray(body, QString::fromUtf8("customers")));
  co_await std::move(customers);
  auto productcategories = applyProductCategories(asked, kindArray(body, QString::fromUtf8("product_categories")));
  co_await std::move(productcategories);
  auto products = applyProducts(asked, kindArray(body, QString::fromUtf8("products")));
  co_await std::move(products);
  auto saleorders = applySaleOrders(asked, kindArray(body, QString::fromUtf8("sale_orders")));
  co_await std::move(saleorders);
  auto invoices = applyInvoices(asked, kindArray(body, QString::fromUtf8("invoices")));
  co_await std::move(invoices);
  auto expensecategories = applyExpenseCategories(asked, kindArray(body, QString::fromUtf8("expense_categories")));
  co_await std::move(expensecategories);
  auto expenses = applyExpenses(asked, kindArray(body, QString::fromUtf8("expenses")));
  co_await std::move(expenses);
  auto taxrates = applyTaxRates(asked, kindArray(body, QString::fromUtf8("tax_rates")));
  co_await std::move(taxrates);

  // Stored only after every kind has been written under the same ticket. A later pull then asks
  // only for changes after this one.
  auto storeMark = syncDao_.setLastPulledAt(asked, pulledAt);
  co_await std::move(storeMark);
  // The answer's last references: freeing tens of thousands of JSON values takes a while, so a
  // pool thread does it.
  [[maybe_unused]] auto released = QtConcurrent::run(
      [doomed = std::move(body), answer = std::move(response.data), bytes = std::move(response.body)] {});
}

// Customers with a pending local change are read first, and their server copies are dropped. For
// example, with A pending and the server sending A and B, only B is written.
QCoro::Task<void> SyncRepository::applyCustomers(SessionTicket asked, QJsonArray items) {
  if (items.isEmpty()) co_return;
  QSet<QString> dirty;
  auto readDirty = salesDao_.getPendingCustomers();
  const std::vector<LocalCustomer> dirtyRows = co_await std::move(readDirty);
  for (const LocalCustomer& c : dirtyRows) dirty.insert(c.id);
  // The sync DAO is the context. If it is gone when the pool work ends, this pull is never
  // resumed.
  auto map = aside(&syncDao_, [items = std::move(items), dirty = std::move(dirty)] {
    std::vector<LocalCustomersCompanion> out;
    for (const QJsonValue item : items) {
      const QJsonObject o = element(item, "Customer");
      // The id is checked like every other value; a dirty row's copy is then left out whole.
      if (dirty.contains(customerId(o))) continue;
      // Builds a record only for ids that are not pending. Any failure here ends the pull, because
      // customers have no refusable amount.
      out.push_back(customerRecord(o));
    }
    return out;
  });
  std::vector<LocalCustomersCompanion> out = co_await std::move(map);
  if (!out.empty()) {
    auto write = salesDao_.upsertCustomers(asked, std::move(out));
    co_await std::move(write);
  }
}

// Categories go through storeRecords, so one batch write is made per pull.
QCoro::Task<void> SyncRepository::applyProductCategories(SessionTicket asked, QJsonArray items) {
  return storeRecords<LocalProductCategoriesCompanion>(
      &syncDao_, std::move(items), "ProductCategory", categoryRecord,
      [this, asked](auto out) { return inventoryDao_.upsertCategories(asked, std::move(out)); });
}

// Products are written with upsertProductsRespectingDirty, which handles local changes in the DAO
// instead of skipping them here.
QCoro::Task<void> SyncRepository::applyProducts(SessionTicket asked, QJsonArray items) {
  return storeRecords<LocalProductsCompanion>(
      &syncDao_, std::move(items), "Product", productRecord,
      [this, asked](auto out) { return inventoryDao_.upsertProductsRespectingDirty(asked, std::move(out)); });
}

// Orders not yet accepted by the server are read first, and their server copies are skipped. This
// read happens even when the array is empty, and then nothing is written.
QCoro::Task<void> SyncRepository::applySaleOrders(SessionTicket asked, QJsonArray items) {
  auto readUnaccepted = salesDao_.getUnacceptedOrderIds();
  const QSet<QString> unaccepted = co_await std::move(readUnaccepted);

  struct Copies {
    std::vector<LocalSaleOrdersCompanion> orders;
    std::vector<QString> replacedLines;
    std::vector<LocalSaleOrderItemsCompanion> lines;
  };
  auto map = aside(&syncDao_, [items = std::move(items), unaccepted] {
    Copies out;
    out.orders.reserve(size_t(items.size()));
    for (const QJsonValue item : items) {
      const QJsonObject o = element(item, "SaleOrder");
      const QString id = orderId(o);
      if (unaccepted.contains(id)) continue;
      out.orders.push_back(orderRecord(o));
      const QJsonArray copyLines = orderLines(o);
      // Only orders whose copy carries lines are listed in replacedLines, so the DAO replaces the
      // lines of exactly those orders.
      if (copyLines.isEmpty()) continue;  // a copy without lines keeps the stored ones
      out.replacedLines.push_back(id);
      for (const QJsonValue line : copyLines) out.lines.push_back(lineRecord(element(line, "SaleOrderItem"), id));
    }
    return out;
  });
  Copies copies = co_await std::move(map);
  std::vector<LocalSaleOrdersCompanion>& orders = copies.orders;
  std::vector<QString>& replacedLines = copies.replacedLines;
  std::vector<LocalSaleOrderItemsCompanion>& lines = copies.lines;
  // With no order copy left there is nothing to write, and any lines were skipped together with
  // their orders.
  if (orders.empty()) co_return;
  auto write = salesDao_.upsertOrderCopies(asked, std::move(orders), std::move(replacedLines), std::move(lines));
  co_await std::move(write);
}

// Invoices whose amount due does not read are logged and left out, and their stored copies keep
// their last values.
QCoro::Task<void> SyncRepository::applyInvoices(SessionTicket asked, QJsonArray items) {
  return storeRecords<LocalInvoicesCompanion>(
      &syncDao_, std::move(items), "Invoice", invoiceRecord,
      [this, asked](auto out) { return accountingDao_.upsertInvoices(asked, std::move(out)); });
}

QCoro::Task<void> SyncRepository::applyExpenseCategories(SessionTicket asked, QJsonArray items) {
  return storeRecords<LocalExpenseCategoriesCompanion>(
      &syncDao_, std::move(items), "ExpenseCategory", expenseCategoryRecord,
      [this, asked](auto out) { return accountingDao_.upsertExpenseCategories(asked, std::move(out)); });
}

QCoro::Task<void> SyncRepository::applyExpenses(SessionTicket asked, QJsonArray items) {
  return storeRecords<LocalExpensesCompanion>(
      &syncDao_, std::move(items), "Expense", expenseRecord,
      [this, asked](auto out) { return accountingDao_.upsertExpenses(asked, std::move(out)); });
}

// Tax rates are the last kind to be written, and the mark is stored after them.
QCoro::Task<void> SyncRepository::applyTaxRates(SessionTicket asked, QJsonArray items) {
  return storeRecords<LocalTaxRatesCompanion>(
      &syncDao_, std::move(items), "TaxRate", taxRateRecord,
      [this, asked](auto out) { return accountingDao_.upsertTaxRates(asked, std::move(out)); });
}
