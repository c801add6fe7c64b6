// The reports screen against the demo server holding 50,000 orders (one every two minutes back
// from now, copies of the demo's sales): a range switch that fetches, from the press to the
// figures painted, beside three bare QNetworkAccessManager GETs of the same addresses started
// together; and a switch back within the hour, served from the screen's cache. Each checks its
// work: a switch that fetches asked the server for its three reports and paints a total, one
// served from the cache asked nothing, and each bare GET was answered 200 with a report.
//
//   bench_reports [google benchmark flags]
#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "models/accounting_models.h"
#include "platform/secure_storage_service.h"
#include "screens/reports/reports_screen.h"
#include "support/app_world.h"
#include "utils/formatters.h"
#include "widgets/motion/motion.h"

namespace {

constexpr int kOrders = 50000;

struct Shop {
  // The demo server reads every order for each report: give it time.
  AppWorld world{AppWorld::Options{.demoRoutes = true, .timeout = std::chrono::seconds(120)}};
  ScopedInstantMotion instant;
  std::unique_ptr<ReportsScreen> screen;
  QString token;

  Shop() {
    world.signInAsDemoOwner();
    const QDateTime now = world.clock->now();
    world.demo.with([&](QJsonObject& d) {
      const QJsonArray seeds = d.value("orders").toArray();
      QJsonArray orders = seeds;
      for (int i = 0; i < kOrders; ++i) {
        QJsonObject order = seeds[i % seeds.size()].toObject();
        const QString at = now.addSecs(-qint64(i) * 120).toUTC().toString(Qt::ISODateWithMs);
        order["id"] = QStringLiteral("bench-order-%1").arg(i);
        order["ordered_at"] = at;
        order["created_at"] = at;
        if (order.value("status").toString() == QLatin1String("cancelled")) order["status"] = "completed";
        orders.append(order);
      }
      d["orders"] = orders;
      return 0;
    });
    token = world.store->values().value(SecureKeys::accessToken);
    screen = std::make_unique<ReportsScreen>(*world.container);
    screen->resize(1300, 900);
    screen->show();
    waitUntil([this] { return !screen->isLoading() && figuresShown(); }, std::chrono::seconds(60));
    requireWork(figuresShown(), "the first range's figures shown");
  }

  QAbstractButton* segment(const char* name) { return screen->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
  // The reports the server was asked for so far, of the three a range shows.
  int asked() const {
    int n = 0;
    for (const char* path : {"sales-summary", "profit-loss", "tax-summary"})
      n += world.server.countOf(QStringLiteral("GET"),
                                QStringLiteral("/api/v1/accounting/reports/") + QLatin1String(path));
    return n;
  }
  // The range's total revenue painted (the shop sells every two minutes: no range is empty), no
  // error shown. The figures before may still wait for their deletion beside it, hidden.
  bool figuresShown() const {
    const QList<QLabel*> totals = screen->findChildren<QLabel*>(QStringLiteral("reportsTotalRevenueValue"));
    const bool painted = std::any_of(totals.begin(), totals.end(), [](const QLabel* total) {
      return total->isVisible() && !total->text().isEmpty() && total->text() != formatTzs(0);
    });
    return painted && !screen->findChild<QWidget*>(QStringLiteral("reportsError"))->isVisible();
  }
  // Presses a segment and waits for its figures on screen. The new cards are shown by a queued
  // call of their layout: the figures are on screen once it has run, not when the state is
  // published.
  void switchTo(const char* name) {
    segment(name)->click();
    QCoreApplication::processEvents();
    waitUntil([this] { return !screen->isLoading() && figuresShown(); }, std::chrono::seconds(60));
    screen->repaint();
  }
};

// Held so that main can let it go while the application still stands: a world torn down by
// static destruction, after the QApplication, crashed the program and took the unflushed summary
// lines with it.
std::unique_ptr<Shop>& heldShop() {
  static std::unique_ptr<Shop> s;
  return s;
}

Shop& shop() {
  if (!heldShop()) heldShop() = std::make_unique<Shop>();
  return *heldShop();
}

// Each turn: the cache has aged past its hour, so the switch fetches.
void rangeSwitch(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    state.PauseTiming();
    s.world.clock->advance(std::chrono::hours(2));
    const int before = s.asked();
    state.ResumeTiming();
    s.switchTo(s.screen->segment() == ReportsScreen::lastMonth ? "reportsThisMonth" : "reportsLastMonth");
    state.PauseTiming();
    const bool fetched = s.asked() == before + 3 && s.figuresShown();
    state.ResumeTiming();
    if (!requireWork(state, fetched, "the range's three reports fetched and shown")) return;
  }
}

// The floor of a range switch: each turn, as the screen's, the clock moves on two hours and the
// three GETs ask the other range of the two, this month and last month in turn, with the query
// the screen sends.
QList<QUrl> reportUrls(const QString& base, const DateTimeRange& range) {
  QList<QUrl> urls;
  for (const char* path : {"sales-summary", "profit-loss", "tax-summary"}) {
    QUrl url(base + QStringLiteral("/api/v1/accounting/reports/") + QString::fromLatin1(path));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("start_date"), accountingTimeText(range.start));
    query.addQueryItem(QStringLiteral("end_date"), accountingTimeText(range.end));
    url.setQuery(query);
    urls << url;
  }
  return urls;
}

void bareGets(benchmark::State& state) {
  Shop& s = shop();
  QNetworkAccessManager manager;
  bool lastMonth = s.screen->segment() == ReportsScreen::lastMonth;
  for (auto _ : state) {
    state.PauseTiming();
    s.world.clock->advance(std::chrono::hours(2));
    lastMonth = !lastMonth;
    const QList<QUrl> urls = reportUrls(s.world.server.baseUrl(),
                                        lastMonth ? ReportsScreen::lastMonthRange() : ReportsScreen::thisMonthRange());
    state.ResumeTiming();
    int done = 0, answered = 0;
    for (const QUrl& url : urls) {
      QNetworkRequest request(url);
      request.setRawHeader("Authorization", "Bearer " + s.token.toUtf8());
      QNetworkReply* reply = manager.get(request);
      QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &done, &answered] {
        const QByteArray body = reply->readAll();
        benchmark::DoNotOptimize(body);
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
            !QJsonDocument::fromJson(body).object().isEmpty())
          ++answered;
        reply->deleteLater();
        ++done;
      });
    }
    waitUntil([&done] { return done == 3; }, std::chrono::seconds(60));
    if (!requireWork(state, answered == 3, "the three reports answered")) return;
  }
}

// Within the hour: back and forth between two cached ranges.
void fromCache(benchmark::State& state) {
  Shop& s = shop();
  s.switchTo("reportsThisMonth");
  s.switchTo("reportsLastMonth");
  s.switchTo("reportsThisMonth");
  for (auto _ : state) {
    state.PauseTiming();
    const int before = s.asked();
    state.ResumeTiming();
    s.switchTo(s.screen->segment() == ReportsScreen::lastMonth ? "reportsThisMonth" : "reportsLastMonth");
    state.PauseTiming();
    const bool cached = s.asked() == before && s.figuresShown();
    state.ResumeTiming();
    if (!requireWork(state, cached, "the range shown from the cache, nothing asked")) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  QApplication app(argc, argv);
  initializeInterleaved(argc, argv, 5);
  const std::string ours = "reports: range switch to figures painted", floor = "bare QNAM: three GETs at once",
                    cached = "reports: switch served from the cache";
  benchmark::RegisterBenchmark(ours.c_str(), rangeSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(floor.c_str(), bareGets)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(cached.c_str(), fromCache)->Unit(benchmark::kMillisecond)->UseRealTime();
  shop();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d orders; load %s\n", kOrders, qPrintable(loadAverage()));
  reporter.printRatio("range switch", ours, floor);
  if (reporter.ms.count(cached)) std::printf("%-40s %9.3f ms (limit 16)\n", "from the cache", reporter.ms[cached]);
  std::fflush(stdout);
  heldShop().reset();  // before the application goes
  return benchExitCode();
}
