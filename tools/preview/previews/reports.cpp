// Pictures of the reports screen (sales, a loss on the P&L tab, loading, failed) and of a
// daily report with every section.
#include <QJsonArray>
#include <QTabBar>

#include "platform/provider_container.h"
#include "preview_registry.h"
#include "screens/reports/daily_report_detail_screen.h"
#include "screens/reports/reports_screen.h"
#include "support/app_world.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

// One static fake server shared by every report preview in this file.
FakeServer& server() {
  static FakeServer instance;
  return instance;
}

enum class Look { sales, loss, loading, error };

void reportRoutes(Look look) {
  // Routes are cleared first because the server is shared, so routes from an earlier preview do
  // not remain.
  server().clearRoutes();
  const QJsonObject sales{{"total_sales", 12480500}, {"total_orders", 1386}, {"total_tax", 1903800}, {"average_order_value", 9004.7}};
  // The figures add up: 12,480,500 revenue - 9,120,000 cost = 3,360,500 gross. That minus
  // 1,850,000 gives 1,510,500; for the loss look, minus 4,210,000 gives -849,500.
  const QJsonObject pl{{"revenue", 12480500},
                       {"cost_of_goods_sold", 9120000},
                       {"gross_profit", 3360500},
                       {"operating_expenses", look == Look::loss ? 4210000 : 1850000},
                       {"net_profit", look == Look::loss ? -849500 : 1510500}};
  // 1,903,800 collected - 612,000 paid = 1,291,800 net.
  const QJsonObject tax{{"total_collected", 1903800}, {"total_paid", 612000}, {"net_tax_liability", 1291800}};
  const QString base = QStringLiteral("/api/v1/accounting/reports/");
  // Only sales-summary differs between looks: a 503 with a detail message, a response marked to
  // hang, or a plain 200. Profit-loss and tax always answer.
  if (look == Look::error) {
    server().onJson("GET", base + "sales-summary", 503, QJsonObject{{"detail", "Reports are being prepared. Try again in a minute."}});
  } else if (look == Look::loading) {
    FakeResponse hang = FakeResponse::json(sales);
    hang.hang = true;
    server().onResponse("GET", base + "sales-summary", hang);
  } else {
    server().onJson("GET", base + "sales-summary", 200, sales);
  }
  server().onJson("GET", base + "profit-loss", 200, pl);
  server().onJson("GET", base + "tax-summary", 200, tax);
}

QWidget* reports(const PreviewContext& preview, Look look) {
  ProviderContainer& c = *preview.container;
  // Wires the container to the shared server with an in-memory secure store.
  AppWorld::wire(c, server(), std::make_shared<InMemorySecureStore>());
  installScriptedSession(c).publish(scripted_session::owner());
  reportRoutes(look);
  auto* screen = new ReportsScreen(c);
  screen->resize(preview.width, preview.height);
  screen->show();
  // The loading look skips this wait, so the picture is taken while loading. The other looks wait
  // up to 5 seconds for loading to end.
  if (look != Look::loading) waitUntil([screen] { return !screen->isLoading(); }, std::chrono::seconds(5));
  // Tab 1 is chosen only for the loss look, after the data is in.
  if (look == Look::loss) screen->findChild<QTabBar*>(QStringLiteral("reportsTabs"))->setCurrentIndex(1);
  // Twenty passes of the event loop let the layout settle before the picture.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return screen;
}

// A catalog or customer change entry, always with the action "created".
QJsonObject change(const char* summary) { return {{"action", "created"}, {"summary", summary}}; }

}  // namespace

ZORVEK_PREVIEW("reports-sales") { return reports(preview, Look::sales); }
ZORVEK_PREVIEW("reports-pl-loss") { return reports(preview, Look::loss); }
ZORVEK_PREVIEW("reports-loading") { return reports(preview, Look::loading); }
ZORVEK_PREVIEW("reports-error") { return reports(preview, Look::error); }

ZORVEK_PREVIEW("daily-report") {
  ProviderContainer& c = *preview.container;
  AppWorld::wire(c, server(), std::make_shared<InMemorySecureStore>());
  // Here routes are cleared after wiring, and no session is published.
  server().clearRoutes();
  // The expense items sum to the total: 48,000 + 6,000 + 7,500 = 61,500. The third item has no
  // description.
  const QJsonObject report{
      {"id", "dr-1"},
      {"report_date", "2025-01-12T00:00:00"},
      {"payload",
       QJsonObject{
           {"sales", QJsonObject{{"order_count", 42}, {"total", 386500}, {"tax", 58960}}},
           {"expenses", QJsonObject{{"count", 3},
                                    {"total", 61500},
                                    {"items", QJsonArray{QJsonObject{{"description", "Mafuta ya jenereta"}, {"amount", 48000}},
                                                         QJsonObject{{"description", "Chai ya wafanyakazi"}, {"amount", 6000}},
                                                         QJsonObject{{"amount", 7500}}}}}},
           {"catalog", QJsonObject{{"created", 2},
                                   {"updated", 0},
                                   {"archived", 1},
                                   {"items", QJsonArray{change("Added Sukari 1kg"), change("Added Unga wa Sembe 2kg"),
                                                        change("Archived Sabuni ya Kipande")}}}},
           {"customers", QJsonObject{{"created", 1}, {"updated", 2},
                                     {"items", QJsonArray{change("New customer Asha Mwinyi"), change("Updated Juma Ally")}}}}}}};
  server().onJson("GET", "/api/v1/daily-reports/dr-1", 200, report);
  auto* screen = new DailyReportDetailScreen(c, QStringLiteral("dr-1"));
  screen->resize(preview.width, preview.height);
  screen->show();
  // Waits, for at most 5 seconds, until the screen has built a child named "dailyReportBody".
  waitUntil([screen] { return screen->findChild<QWidget*>(QStringLiteral("dailyReportBody")) != nullptr; },
            std::chrono::seconds(5));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return screen;
}
