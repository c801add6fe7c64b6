// Start-up signed in on a busy shop's database (100,000 products, 50,000 orders, 20,000
// customers, filled by bench/fill-shop) beside the same start on an empty database, the floor.
// Each start runs in a process of its own, the two kinds taking turns, so memory is measured
// from a clean process: a fresh container over the file, the owner's session published, the
// main layout built and shown, as the application after a restart.
//
// Printed for each start: time to home's first frame, time to the home figures painted, the
// longest event-loop block from the start until home is idle (and apart, after home's first frame:
// building the window is one block of its own, on an empty database too), and the resident
// memory at idle.
// The reads the start ran on the database (from SQLite's own statement profile) are listed after
// the figures, so a tab that reads before it is shown stands out.
// Each start checks its work: home's figures painted within the time allowed, and on the shop the
// shop's own figures (its stock value and its newest orders), on the empty file none.
//
//   bench_startup [rounds]                 (default 5 of each)
//   PRODUCTS=1000 ORDERS=500 CUSTOMERS=200 bench_startup    (other sizes, passed to fill-shop)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "providers/dashboard_provider.h"
#include "providers/notification_provider.h"
#include "providers/setup_checklist_provider.h"
#include "screens/shell/main_layout.h"
#include "support/app_world.h"
#include "support/db_job.h"
#include "support/scripted_session.h"

namespace {

// The account the fill writes for: the scripted owner's business and user.
constexpr const char* kTenant = "t-1";
constexpr const char* kUser = "asha@duka.co.tz";

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The first paint of a widget named `name` or of anything inside it, in ms since `clock` began.
class FirstPaint : public QObject {
 public:
  FirstPaint(const QElapsedTimer& clock, QString name) : clock_(clock), name_(std::move(name)) {
    qApp->installEventFilter(this);
  }
  double ms = -1;
  bool armed = true;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (ms < 0 && armed && event->type() == QEvent::Paint)
      for (QObject* o = watched; o; o = o->parent())
        if (o->objectName() == name_) {
          ms = double(clock_.nsecsElapsed()) / 1e6;
          break;
        }
    return false;
  }

 private:
  const QElapsedTimer& clock_;
  QString name_;
};

// Statement texts and their time on the worker, from SQLite's profile callback (worker thread).
struct ReadLog {
  std::mutex mutex;
  struct Entry {
    double ms = 0;
    int runs = 0;
  };
  std::map<std::string, Entry> bySql;
};
ReadLog readLog;

int profile(unsigned type, void*, void* statement, void* nanoseconds) {
  if (type != SQLITE_TRACE_PROFILE) return 0;
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  std::lock_guard lock(readLog.mutex);
  auto& e = readLog.bySql[sql ? sql : "?"];
  e.ms += double(*static_cast<qint64*>(nanoseconds)) / 1e6;
  ++e.runs;
  return 0;
}

qint64 residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// One start on `path`, in this process; prints one line of figures and the reads it ran.
int startOnce(const QString& path) {
  QApplication::setOrganizationName(QStringLiteral("ZorvekBench"));
  QApplication::setApplicationName(QStringLiteral("bench_startup"));
  QStandardPaths::setTestModeEnabled(true);
  QSettings().clear();
  AppWorld world;
  world.path = path;
  world.open();
  // The connection is opened (and profiled) before the clock starts.
  dbJob(world.db(), [](DbJobContext& c) {
    sqlite3_trace_v2(c.db.getHandle(), SQLITE_TRACE_PROFILE, &profile, nullptr);
    return 0;
  });
  {
    std::lock_guard lock(readLog.mutex);
    readLog.bySql.clear();
  }
  installScriptedSession(*world.container).publish(scripted_session::owner());
  ProviderContainer& c = *world.container;

  EventLoopProbe probe;
  QElapsedTimer clock;
  clock.start();
  FirstPaint home(clock, QStringLiteral("homeTab"));
  FirstPaint figures(clock, QStringLiteral("statTodaySales"));
  figures.armed = false;
  QObject::connect(&c.read(dashboardProvider), &NotifierBase::changed, [&] {
    if (c.read(dashboardProvider).state().hasLoaded) figures.armed = true;
  });

  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new MainLayout(c));
  window.resize(1300, 800);
  window.show();

  auto busy = [&] {
    return c.read(dashboardProvider).state().isLoading || !c.read(dashboardProvider).state().hasLoaded ||
           c.read(notificationProvider).state().isLoading || c.read(setupChecklistProvider).state().isLoading ||
           figures.ms < 0;
  };
  // Building the window is one block of its own, on an empty database too; what follows home's
  // first frame (its reads, their answers, the figures painted) is measured apart.
  std::unique_ptr<EventLoopProbe> afterFirstFrame;
  while (busy() && clock.elapsed() < 120000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (home.ms >= 0 && !afterFirstFrame) afterFirstFrame = std::make_unique<EventLoopProbe>();
  }
  const double loadedMs = double(clock.nsecsElapsed()) / 1e6;
  const bool loaded = !busy();
  // Idle: a second with nothing more to load (entrances end, late answers arrive).
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double longest = probe.longestMs();
  const double longestAfter = afterFirstFrame ? afterFirstFrame->longestMs() : -1;
  const qint64 rss = residentKb();
  const DashboardState& shown = c.read(dashboardProvider).state();

  std::printf("RESULT %.2f %.2f %.2f %.2f %lld %.2f %d %.2f %lld\n", home.ms, figures.ms, loadedMs, longest, rss,
              longestAfter, int(loaded), shown.totalStockValue, static_cast<long long>(shown.recentOrders.size()));
  std::vector<std::pair<std::string, ReadLog::Entry>> reads;
  {
    std::lock_guard lock(readLog.mutex);
    reads.assign(readLog.bySql.begin(), readLog.bySql.end());
  }
  std::sort(reads.begin(), reads.end(), [](const auto& a, const auto& b) { return a.second.ms > b.second.ms; });
  for (const auto& [sql, e] : reads) {
    std::string text = sql;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > 150) text = text.substr(0, 147) + "...";
    std::printf("READ %8.2f ms %4dx  %s\n", e.ms, e.runs, text.c_str());
  }
  return 0;
}

struct Start {
  double homeMs = 0, figuresMs = 0, loadedMs = 0, longestMs = 0, rssMb = 0, longestAfterMs = 0;
  bool loaded = false;  // home's figures painted, nothing left loading
  double stockValue = -1;
  int recentOrders = -1;
  QStringList reads;
};

Start runChild(const QString& path) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), path});
  child.waitForFinished(300000);
  Start s;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    if (line.startsWith("RESULT ")) {
      const QList<QByteArray> f = line.mid(7).split(' ');
      if (f.size() < 9) continue;
      s.homeMs = f[0].toDouble();
      s.figuresMs = f[1].toDouble();
      s.loadedMs = f[2].toDouble();
      s.longestMs = f[3].toDouble();
      s.rssMb = f[4].toDouble() / 1024.0;
      s.longestAfterMs = f[5].toDouble();
      s.loaded = f[6].toInt() == 1;
      s.stockValue = f[7].toDouble();
      s.recentOrders = f[8].toInt();
    } else if (line.startsWith("READ ")) {
      s.reads << QString::fromUtf8(line.mid(5));
    }
  }
  requireWork(child.exitCode() == 0 && child.exitStatus() == QProcess::NormalExit,
              "a start on " + path.toStdString() + " ended well (" + std::to_string(child.exitCode()) + ")");
  requireWork(s.loaded && s.homeMs >= 0 && s.figuresMs >= 0, "home's figures painted on " + path.toStdString());
  return s;
}

// A database with the app's tables: the app makes them on its first start.
void makeTables(const QString& path) {
  AppDatabase db(path);
  dbJob(db, [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); });
}

qint64 productsIn(const QString& path) {
  AppDatabase db(path);
  return dbJob(db, [](DbJobContext& c) { return c.db.execAndGet("SELECT COUNT(*) FROM local_products").getInt64(); });
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "ZorvekSync.info=false");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 2 && args[0] == QLatin1String("--start")) return startOnce(args[1]);

  const int rounds = args.isEmpty() ? 5 : std::max(1, args[0].toInt());
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("empty.db"));
  const QString shop = dir.filePath(QStringLiteral("shop.db"));
  makeTables(empty);
  makeTables(shop);
  QProcess fill;
  fill.setProcessChannelMode(QProcess::ForwardedChannels);
  fill.start(QStringLiteral(ZORVEK_BENCH_SOURCE_DIR "/fill-shop"), {shop, QLatin1String(kTenant), QLatin1String(kUser)});
  if (!requireWork(fill.waitForFinished(600000) && fill.exitCode() == 0 && productsIn(shop) > 0,
                   "bench/fill-shop filled the shop"))
    return benchExitCode();

  std::vector<Start> onEmpty, onShop;
  for (int round = 0; round < rounds; ++round) {
    // Each kind goes first in every other round.
    if (round % 2) onShop.push_back(runChild(shop));
    onEmpty.push_back(runChild(empty));
    if (round % 2 == 0) onShop.push_back(runChild(shop));
    // The shop's figures are its own: a stock value and five newest orders; the empty file has none.
    requireWork(onShop.back().stockValue > 0 && onShop.back().recentOrders == 5, "the shop's figures shown");
    requireWork(onEmpty.back().stockValue == 0 && onEmpty.back().recentOrders == 0, "the empty file's figures shown");
    std::printf("round %d: empty home %.1f ms, figures %.1f ms, longest block %.1f ms, %.1f MB | shop home %.1f ms, "
                "figures %.1f ms, longest block %.1f ms, %.1f MB\n",
                round + 1, onEmpty.back().homeMs, onEmpty.back().figuresMs, onEmpty.back().longestMs,
                onEmpty.back().rssMb, onShop.back().homeMs, onShop.back().figuresMs, onShop.back().longestMs,
                onShop.back().rssMb);
  }
  auto med = [](const std::vector<Start>& runs, double Start::*field) {
    std::vector<double> v;
    for (const Start& s : runs) v.push_back(s.*field);
    return median(v);
  };
  std::printf("\nreads of one start on the shop (worker time, slowest first):\n");
  for (const QString& read : onShop.back().reads) std::printf("  %s\n", qPrintable(read));
  std::printf("\nload %s; medians of %d starts each\n", qPrintable(loadAverage()), rounds);
  const std::pair<const char*, double Start::*> rows[] = {{"home's first frame (ms)", &Start::homeMs},
                                                          {"home figures painted (ms)", &Start::figuresMs},
                                                          {"home loaded (ms)", &Start::loadedMs},
                                                          {"longest block to idle (ms)", &Start::longestMs},
                                                          {"  after home's first frame", &Start::longestAfterMs},
                                                          {"resident at idle (MB)", &Start::rssMb}};
  for (const auto& [label, field] : rows) {
    const double ours = med(onShop, field), floor = med(onEmpty, field);
    std::printf("%-28s shop %9.2f; empty (floor) %9.2f; over %8.2f; ratio %6.2f\n", label, ours, floor, ours - floor,
                ours / floor);
  }
  std::printf("goal: resident over empty <= 40 MB; longest block < 16 ms\n");
  return benchExitCode();
}
