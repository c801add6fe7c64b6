#pragma once

// The sales screens' world: the screen world (tests/support/screen_world.h) with the sales
// helpers, a stored session, a scripted session state of the chosen permissions, a clock fixed at
// 14 December 2026, 10:00 (Dar es Salaam), and writers of local orders.

#include <QJsonArray>
#include <QJsonObject>

#include "providers/sales_provider.h"
#include "sales/sales_world.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"

namespace sales_screens {

inline QDateTime local(int y, int mo, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }
inline QDateTime testNow() { return local(2026, 12, 14, 10, 0); }
inline QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

// A stored order as the seed or a pull leaves it.
struct StoredOrder {
  QString id;
  double total = 4000;
  QString status = QStringLiteral("completed");
  QString saleType = QStringLiteral("cash");
  std::optional<QString> customerName{};
  std::optional<QString> orderNumber{};
  std::optional<QString> invoiceId{};
  std::optional<QString> paymentMethod = QStringLiteral("cash");
  std::optional<double> subtotal{};
  std::optional<double> tax{};
  std::optional<QString> notes{};
  std::optional<QDateTime> createdAt = testNow();
  std::optional<QDateTime> orderedAt{};
};

// The server's copy of an order with one line.
inline QJsonObject serverOrder(const QString& id, const QString& status, const QString& saleType,
                               const QJsonValue& invoiceId = QJsonValue::Null, double total = 4000) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t1"},
                     {"status", status},
                     {"sale_type", saleType},
                     {"total_amount", total},
                     {"invoice_id", invoiceId},
                     {"customer_name", "Neema Kweka"},
                     {"items", QJsonArray{QJsonObject{{"id", id + "-l1"},
                                                      {"product_name", "Sukari"},
                                                      {"quantity", 2},
                                                      {"unit_price", total / 2},
                                                      {"line_total", total}}}}};
}

}  // namespace sales_screens

struct SalesScreenWorld : SalesWorldOn<ScreenWorld> {
  ScriptedAuthNotifier* session = nullptr;

  explicit SalesScreenWorld(const QStringList& permissions = {}, const QString& role = QStringLiteral("owner")) {
    clock->set(sales_screens::testNow());
    storeSession();
    server.onJson("GET", "/api/v1/sales/orders", 200, sales_screens::items({}));
    server.onJson("GET", "/api/v1/sales/customers", 200, sales_screens::items({}));
    server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T07:00:00Z"}});
    session = &installScriptedSession(*container);
    session->publish(role == QStringLiteral("owner") && permissions.isEmpty()
                         ? scripted_session::owner()
                         : scripted_session::signedIn(role, permissions));
  }
  // Reads still out keep their clients (and connections) past the container, and the server's
  // stop would wait for such a connection until its keep-alive ends: the world ends after them.
  // A seed reads the orders, then the customers (a test whose seed fails says so).
  bool seedsComplete = true;
  ~SalesScreenWorld() {
    if (seedsComplete)
      waitUntil([this] {
        return server.countOf("GET", "/api/v1/sales/customers") >= server.countOf("GET", "/api/v1/sales/orders");
      });
    close();
  }

  void store(const sales_screens::StoredOrder& o) {
    LocalSaleOrdersCompanion row{
        .id = o.id,
        .tenantId = QStringLiteral("t1"),
        .customerName = o.customerName,
        .orderNumber = o.orderNumber,
        .saleType = o.saleType,
        .status = o.status,
        .subtotal = o.subtotal.value_or(0.0),
        .taxAmount = o.tax.value_or(0.0),
        .totalAmount = o.total,
        .paymentMethod = o.saleType == QStringLiteral("credit") ? std::nullopt : o.paymentMethod,
        .notes = o.notes,
        .invoiceId = o.invoiceId,
        .orderedAt = o.orderedAt,
        .createdAt = o.createdAt,
        .syncStatus = qint64(0)};
    job([row](DbJobContext& c) {
      query::insert(c, row);
      c.markChanged("local_sale_orders");
    });
  }
  void storeLine(const QString& orderId, const QString& id, std::optional<QString> name,
                 std::optional<QString> productId, std::optional<QString> serviceId, double quantity, double price,
                 std::optional<QString> unit = {}) {
    LocalSaleOrderItemsCompanion row{.id = id,
                                     .saleOrderId = orderId,
                                     .productId = productId,
                                     .serviceId = serviceId,
                                     .productName = name,
                                     .productUnit = unit,
                                     .quantity = quantity,
                                     .unitPrice = price,
                                     .lineTotal = quantity * price};
    job([row](DbJobContext& c) { query::insert(c, row); });
  }
};
