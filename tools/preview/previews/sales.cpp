// Pictures of the sales tab (three days of orders, an empty history, loading), of the order
// detail (a cash sale, a credit sale with a part payment, one with cents left, a failed load) and
// of the payment sheet, over a database file of their own and a local fake server, so the real
// loading code runs.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "database/query.h"
#include "platform/clock.h"
#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "preview_registry.h"
#include "providers/sales_provider.h"
#include "repositories/database_providers.h"
#include "screens/sales/order_detail_screen.h"
#include "screens/sales/record_credit_payment_sheet.h"
#include "screens/sales/sales_tab.h"
#include "support/db_job.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "widgets/overlay_host.h"

namespace {

// Function-local static, so every preview in this file adds its routes to one fake server created
// on first use, and all of them share its base URL.
FakeServer& server() {
  static FakeServer instance;
  return instance;
}

// One temporary directory for the whole run; each call of signedIn asks it for the same file name.
TempDir& files() {
  static TempDir dir;
  return dir;
}

// Wraps a list in the paged shape the server answers with, e.g. items({}) gives an empty "items"
// array and "total" 0.
QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

// The owner of Duka la Mama Asha, over a fresh database and the local server.
ProviderContainer& signedIn(const PreviewContext& preview) {
  // Every override goes onto the preview's own container; salesTab and orderDetail call this
  // first, before store() reads appDatabaseProvider or any screen is built.
  ProviderContainer& c = *preview.container;
  auto store = std::make_shared<InMemorySecureStore>();
  store->setValue(QStringLiteral("access_token"), QStringLiteral("preview"));
  // Tenant "t-1" is the same tenant store() writes on every order row.
  store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t-1"));
  c.overrideWithValue(secureStoreProvider, std::shared_ptr<SecureStore>(store));
  // Points the API client at the fake server, so the real loading code sends its requests there.
  c.overrideWithValue(apiClientOptionsProvider,
                      std::make_shared<ApiClient::Options>(
                          ApiClient::Options{server().baseUrl(), std::chrono::seconds(5), std::chrono::seconds(5)}));
  const QString file = files().file(QStringLiteral("zorvek.db"));
  // The database is made from the file path only when the provider is first read.
  c.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  installScriptedSession(c).publish(scripted_session::owner());
  // Any customer fetch gets a 200 with no customers.
  server().onJson("GET", "/api/v1/sales/customers", 200, items({}));
  return c;
}

// One order as it is stored locally; a null number or customer leaves that optional column unset,
// and daysAgo, hour and minute place the order relative to today.
struct Row {
  const char* id;
  const char* number;
  const char* customer;
  const char* status;
  const char* saleType;
  double total;
  int daysAgo;
  int hour;
  int minute;
};

void store(ProviderContainer& c, const QList<Row>& rows) {
  const QDate today = QDate::currentDate();
  // rows and today are captured by value, so the body holds its own copy of the data it inserts.
  auto body = [rows, today](DbJobContext& job) {
    for (const Row& r : rows) {
      LocalSaleOrdersCompanion row{};
      row.id = QLatin1String(r.id);
      row.tenantId = QStringLiteral("t-1");
      if (r.customer) row.customerName = std::optional<QString>(QString::fromUtf8(r.customer));
      if (r.number) row.orderNumber = std::optional<QString>(QLatin1String(r.number));
      row.saleType = QLatin1String(r.saleType);
      row.status = QLatin1String(r.status);
      row.totalAmount = r.total;
      row.subtotal = r.total;
      // Never later today than now.
      QDateTime at(today.addDays(-r.daysAgo), QTime(r.hour, r.minute));
      // Example: a row for today at 9:41, previewed at 08:00, would lie in the future, so it
      // becomes now minus 2460 seconds (60 × 41), i.e. 41 minutes ago.
      if (at > QDateTime::currentDateTime()) at = QDateTime::currentDateTime().addSecs(-60 * r.minute);
      row.createdAt = std::optional<QDateTime>(at);
      row.orderedAt = std::optional<QDateTime>(at);
      query::insert(job, row);
    }
    // Marked once for the table, after all rows are inserted rather than after each row.
    job.markChanged("local_sale_orders");
  };
  // Runs the inserts against the database read from the container, which is the file set up in
  // signedIn.
  dbJob(c.read(appDatabaseProvider), std::move(body));
}

// Two fixed lines: 3 × 3500 = 10500 plus 1 × 1500 = 1500, so 12000, matching the total of the cash
// and credit orders below. Line ids carry the order id as a prefix (e.g. "o-1-l1"), so two orders
// never get the same line id.
void storeLines(ProviderContainer& c, const QString& orderId) {
  auto body = [orderId](DbJobContext& job) {
    const struct {
      const char* id;
      const char* name;
      const char* unit;
      double quantity;
      double price;
    } lines[] = {{"l1", "Mchele 1kg", "kg", 3, 3500}, {"l2", "Sabuni ya kufulia", "pcs", 1, 1500}};
    for (const auto& l : lines) {
      LocalSaleOrderItemsCompanion row{};
      row.id = orderId + QLatin1Char('-') + QLatin1String(l.id);
      row.saleOrderId = orderId;
      row.productName = std::optional<QString>(QString::fromUtf8(l.name));
      row.productUnit = std::optional<QString>(QLatin1String(l.unit));
      row.quantity = l.quantity;
      row.unitPrice = l.price;
      row.lineTotal = l.quantity * l.price;
      query::insert(job, row);
    }
  };
  dbJob(c.read(appDatabaseProvider), std::move(body));
}

// Orders from today, yesterday and four days ago: one without number or customer, a very long
// customer name, pending credit sales, a cancelled sale and one at 00:15.
const QList<Row> kThreeDays{
    {"o-1", "SO-1042", "Neema Kweka", "completed", "cash", 18500, 0, 9, 41},
    {"o-2", nullptr, nullptr, "completed", "cash", 4300, 0, 8, 5},
    {"o-3", "SO-1040", "Baraka Mushi", "pending", "credit", 12000, 0, 7, 30},
    {"o-4", "SO-1039", "Mama Ntilie Catering Services and Events of Kariakoo", "completed", "cash", 250000, 1, 16, 20},
    {"o-5", "SO-1038", "Juma Said", "cancelled", "cash", 2000, 1, 12, 5},
    {"o-6", "SO-1037", nullptr, "completed", "cash", 7600, 1, 0, 15},
    {"o-7", "SO-1031", "Halima Omari", "pending", "credit", 45000, 4, 14, 0},
    {"o-8", "SO-1030", "Asha Mwinyi", "completed", "cash", 1500, 4, 11, 45},
};

QWidget* salesTab(const PreviewContext& preview, const QList<Row>& rows, bool loading) {
  ProviderContainer& c = signedIn(preview);
  // When loading, the orders request hangs and never answers, so the tab stays in its loading
  // state. Otherwise the server sends an empty list, so only the locally stored rows show.
  if (loading) {
    FakeResponse held;
    held.hang = true;
    server().onResponse("GET", "/api/v1/sales/orders", held);
  } else {
    server().onJson("GET", "/api/v1/sales/orders", 200, items({}));
  }
  store(c, rows);
  auto* tab = new SalesTab(c);
  // Waits at most 5 seconds for the provider to finish loading. This is skipped when loading,
  // because the hung request would keep it loading.
  if (!loading) waitUntil([&c] { return !c.read(salesProvider).state().isLoading; }, std::chrono::seconds(5));
  return tab;
}

QWidget* orderDetail(const PreviewContext& preview, const char* variant) {
  ProviderContainer& c = signedIn(preview);
  const QString v = QLatin1String(variant);
  // Credit: invoice_id and notes are set by SQL because Row has no such fields, and one payment of
  // 5000 against 12000 leaves 7000. Any variant not listed stores nothing, and its order id
  // answers 404.
  if (v == QLatin1String("cash")) {
    store(c, {{"o-1", "SO-1042", "Neema Kweka", "completed", "cash", 12000, 0, 9, 41}});
    storeLines(c, QStringLiteral("o-1"));
  } else if (v == QLatin1String("credit")) {
    store(c, {{"o-3", "SO-1040", "Baraka Mushi", "pending", "credit", 12000, 1, 14, 30}});
    storeLines(c, QStringLiteral("o-3"));
    dbJob(c.read(appDatabaseProvider), [](DbJobContext& job) {
      job.db.exec(
          "UPDATE local_sale_orders SET invoice_id = 'inv-1', notes = 'Atalipa mwisho wa mwezi' WHERE id = 'o-3'");
    });
    server().onJson("GET", "/api/v1/accounting/payments", 200,
                    items({QJsonObject{{"id", "p1"},
                                       {"invoice_id", "inv-1"},
                                       {"amount", 5000},
                                       {"method", "mobile_money"},
                                       {"paid_at", "2026-12-13T12:00:00Z"}}}));
  } else if (v == QLatin1String("cents")) {
    // 300.30 on credit, 300 of it paid: 30 cents left.
    store(c, {{"o-5", "SO-1044", "Baraka Mushi", "pending", "credit", 300.3, 0, 11, 5}});
    dbJob(c.read(appDatabaseProvider),
          [](DbJobContext& job) { job.db.exec("UPDATE local_sale_orders SET invoice_id = 'inv-5' WHERE id = 'o-5'"); });
    server().onJson("GET", "/api/v1/accounting/payments", 200,
                    items({QJsonObject{{"id", "p5"},
                                       {"invoice_id", "inv-5"},
                                       {"amount", 300},
                                       {"method", "cash"},
                                       {"paid_at", "2026-12-13T12:00:00Z"}}}));
  } else {
    server().onJson("GET", "/api/v1/sales/orders/o-404", 404, QJsonObject{{"message", "Order not found"}});
  }
  // Chooses the id each branch stored, so "error" or any other unknown variant gets "o-404".
  const QString id = v == QLatin1String("cash")     ? "o-1"
                     : v == QLatin1String("credit") ? "o-3"
                     : v == QLatin1String("cents")  ? "o-5"
                                                    : "o-404";
  auto* screen = new OrderDetailScreen(c, id);
  // Deferred to the event loop, so it runs after the screen has been returned, and it reads the
  // same notifier the screen uses for this id.
  QTimer::singleShot(0, [&c, id] {
    // The page's notifier, held here while the preview waits for it.
    const std::shared_ptr<OrderDetailNotifier> detail = c.read(orderDetailProvider, id);
    const OrderDetailState& s = detail->state();
    // Done once loading ends and either there is no order (error), no invoice (cash), or the paid
    // amount is known (credit, cents).
    waitUntil([&s] { return !s.isLoading && (!s.value || !s.value->invoiceId || s.paidAmount); },
              std::chrono::seconds(5));
  });
  return screen;
}

}  // namespace

ZORVEK_PREVIEW("sales-tab") { return salesTab(preview, kThreeDays, false); }
ZORVEK_PREVIEW("sales-tab-empty") { return salesTab(preview, {}, false); }
ZORVEK_PREVIEW("sales-tab-loading") { return salesTab(preview, {}, true); }
ZORVEK_PREVIEW("order-detail") { return orderDetail(preview, "cash"); }
ZORVEK_PREVIEW("order-detail-credit") { return orderDetail(preview, "credit"); }
ZORVEK_PREVIEW("order-detail-error") { return orderDetail(preview, "error"); }
ZORVEK_PREVIEW("order-detail-cents-left") { return orderDetail(preview, "cents"); }

// The payment sheet opened from a part-paid credit sale.
ZORVEK_PREVIEW("record-payment-sheet") {
  // The credit order: 12000 total, 5000 paid.
  QWidget* screen = orderDetail(preview, "credit");
  // Runs after the screen is returned, and is tied to the screen's lifetime.
  QTimer::singleShot(0, screen, [screen] {
    // Opened once the payments are read, so it proposes the balance.
    waitUntil(
        [screen] {
          // "TZS 7,000" is 12000 − 5000. Waiting for it means the payments have been read before
          // the pay button is clicked.
          auto* amount = screen->findChild<QLabel*>("outstandingBalanceAmount");
          return amount && amount->text() == QStringLiteral("TZS 7,000");
        },
        std::chrono::seconds(5));
    // If the button is missing, nothing is clicked and the next wait runs out after 5 seconds.
    if (auto* pay = screen->findChild<QAbstractButton*>("orderPayAction")) pay->click();
    // An overlay depth above zero means the sheet is showing.
    waitUntil([screen] { return OverlayHost::of(screen)->depth() > 0; }, std::chrono::seconds(5));
  });
  return screen;
}

// The payment sheet of a credit sale with 30 cents left: it proposes them.
ZORVEK_PREVIEW("record-payment-sheet-cents-left") {
  // The cents order: 300.30 total, 300 paid.
  QWidget* screen = orderDetail(preview, "cents");
  QTimer::singleShot(0, screen, [screen] {
    waitUntil(
        [screen] {
          auto* amount = screen->findChild<QLabel*>("outstandingBalanceAmount");
          // 300.30 − 300 leaves 0.30, shown as "TZS 0.30".
          return amount && amount->text() == QStringLiteral("TZS 0.30");
        },
        std::chrono::seconds(5));
    if (auto* pay = screen->findChild<QAbstractButton*>("orderPayAction")) pay->click();
    waitUntil([screen] { return OverlayHost::of(screen)->depth() > 0; }, std::chrono::seconds(5));
  });
  return screen;
}
