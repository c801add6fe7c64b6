// The services list at 5,000 active services in a real database file, on a wide window (two
// cards a line): opening it cold (a fresh container over the file, as after a restart: the list's
// state is made, its first page read and painted), a search typed into its field (the search's
// first page read in SQL and painted), and the search cleared. Each beside its floor in the same
// run, the cases interleaved: the same page read with plain SQL on the database worker and shown
// by a plain QListView with uniform item sizes. The longest event-loop block while the list opens
// is printed after the table. Also the seed's reading of the server's 50 pages of 100 services,
// each record kept once through ServerPages, beside the same pages read and appended to a list.
// Every case and floor checks its work: the rows it painted (the floor's first rows are the
// list's), every server record kept.
//
//   QT_QPA_PLATFORM=offscreen bench_services
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

#include "bench_support.h"
#include "painted_rows.h"
#include "providers/services_provider.h"
#include "services/expected_answer.h"
#include "services/server_pages.h"
#include "services/service_service.h"
#include "screens/services/service_list_view.h"
#include "screens/services/services_list_screen.h"
#include "support/app_world.h"
#include "support/db_job.h"
#include "support/scripted_session.h"
#include "utils/formatters.h"
#include "widgets/motion/motion.h"

namespace {

constexpr int kServices = 5000;
constexpr const char* kSearch = "pasi";

// A shop's `count` services, written with plain SQL in one transaction: names from a few kinds of
// work with a running number, prices in whole and half shillings, one in ten archived.
struct Shop {
  AppWorld world;
  ScopedInstantMotion instant;
  QWidget window;
  ServicesListScreen* screen = nullptr;
  QString firstName;  // of the whole list

  explicit Shop(int count) {
    const char* kinds[] = {"Usafirishaji", "Kupiga pasi", "Phone repair", "Kushona nguo",
                           "Delivery",     "Ukarabati",   "Kufua",        "Ushauri"};
    dbJob(world.db(), [&](DbJobContext& c) {
      SQLite::Transaction tx(c.db);
      SQLite::Statement insert(c.db,
                               "INSERT INTO local_services (id, tenant_id, name, price, is_active, sync_status) "
                               "VALUES (?, 't-1', ?, ?, ?, 0)");
      for (int i = 0; i < count + count / 9; ++i) {
        insert.reset();
        insert.bind(1, QStringLiteral("srv-%1").arg(i).toStdString());
        insert.bind(2, std::string(kinds[i % 8]) + " " + std::to_string((i * 7919) % 100000));
        insert.bind(3, 500.0 + (i % 97) * 250.5);
        insert.bind(4, i % 10 == 9 ? 0 : 1);
        insert.exec();
      }
      tx.commit();
      return 0;
    });
    firstName = dbJob(world.db(), [](DbJobContext& c) {
      return QString::fromStdString(
          c.db.execAndGet("SELECT name FROM local_services WHERE is_active = 1 ORDER BY name, id LIMIT 1").getString());
    });
    requireWork(!firstName.isEmpty(), "the services stored");
    // The seed after the first page finds the server's list empty: it writes nothing.
    world.server.onJson("GET", "/api/v1/services", 200, QJsonObject{{"items", QJsonArray{}}, {"total", 0}});
    showBenchWindow(window);
  }

  // A fresh container over the same file, its session signed in and its database open: the
  // application after a restart, before the list is opened.
  void restart() {
    delete screen;
    screen = nullptr;
    world.open();
    installScriptedSession(*world.container).publish(scripted_session::owner());
    dbJob(world.db(), [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); });
  }

  ServicesNotifier& services() { return world.container->read(servicesProvider); }
  ServiceListView* list() const { return screen->findChild<ServiceListView*>(QStringLiteral("servicesList")); }
  QLineEdit* field() const { return screen->findChild<QLineEdit*>(QStringLiteral("servicesSearchField")); }
  int painted() const { return paintedRows(*list()); }
  // The names of the services the list holds, first to last.
  QStringList names() const {
    QStringList out;
    for (const Service& s : list()->services()->rows()) out << s.name;
    return out;
  }
  bool shows(const QString& search) {
    const ServicesState& s = services().state();
    if (s.isLoading || s.searchQuery != search || list()->model()->rowCount() == 0) return false;
    const QString& top = list()->services()->rowAt(0).name;
    return search.isEmpty() ? top == firstName : top.contains(search, Qt::CaseInsensitive);
  }

  // Builds the list and waits for its first page painted.
  void open() {
    screen = new ServicesListScreen(*world.container);
    window.layout()->addWidget(screen);
    screen->show();
    spinUntil([this] { return shows({}); });
    window.repaint();
  }

  // The text typed into the search field, as a keystroke sets it.
  void search(const QString& text) {
    field()->setText(text);
    spinUntil([&] { return shows(text); });
    window.repaint();
  }
};

LazyFixture<Shop> shops;
Shop& shop() { return shops.get(kServices); }

// The floor: the same first page read with plain SQL on the database worker (the same search
// rule, with the connection's own fold function), shown by a plain list view with uniform item
// sizes laid out as the list's cells (two a line, as tall), so as many items are painted.
struct Floor {
  QWidget window;
  QListView* view = new QListView(&window);
  QStringListModel model;
  Floor() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(view);
    view->setUniformItemSizes(true);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setGridSize(QSize(600, ServiceListView::kCardHeight + ServiceListView::kGap));
    view->setModel(&model);
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
  }
  // Reads and paints the page; answers the rows read ("name  price").
  QStringList show(AppDatabase& db, const QString& search) {
    const QStringList rows = dbJob(db, [search](DbJobContext& c) {
      SQLite::Statement select(c.db, search.isEmpty()
                                         ? "SELECT * FROM local_services WHERE is_active = 1 "
                                           "ORDER BY name, id LIMIT 101"
                                         : "SELECT * FROM local_services WHERE is_active = 1 AND "
                                           "instr(fold_case(name), fold_case(?1)) > 0 ORDER BY name, id LIMIT 101");
      if (!search.isEmpty()) select.bind(1, search.toStdString());
      // Every column read, as the list's rows hold them; names and prices painted.
      QStringList out;
      while (select.executeStep()) {
        for (int i = 0; i < select.getColumnCount(); ++i) {
          const std::string value = select.getColumn(i).getString();
          benchmark::DoNotOptimize(value);
        }
        out << QString::fromStdString(select.getColumn("name").getString()) + QStringLiteral("  ") +
                   formatTzs(select.getColumn("price").getDouble());
      }
      return out;
    });
    model.setStringList(rows);
    window.repaint();
    return rows;
  }
  int painted() const { return paintedRows(*view); }
};

// The floor read the list's first page (and the look-ahead row) in the list's order.
bool sameFirstRows(const QStringList& floor, const QStringList& list) {
  if (floor.size() != 101 || list.size() < 100) return false;
  for (int i = 0; i < 100; ++i)
    if (!floor[i].startsWith(list[i] + QStringLiteral("  "))) return false;
  return true;
}

LazyFixture<Floor> floors;
Floor& floorStage() { return floors.get(); }

void listOpen(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    state.PauseTiming();
    s.restart();
    state.ResumeTiming();
    s.open();
    if (!requireWork(state, s.painted() >= 10, "the list paints its first rows")) return;
  }
  requireWork(state, sameFirstRows(floorStage().show(s.world.db(), {}), s.names()), "the floor's rows are the list's");
}

void floorOpen(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    floorStage().show(s.world.db(), {});
    if (!requireWork(state, floorStage().painted() >= 10, "the floor paints its rows")) return;
  }
}

// Typed in over the whole list, then cleared again: one case for each direction.
void listSearch(benchmark::State& state, bool clear) {
  Shop& s = shop();
  if (!s.screen) {
    s.restart();
    s.open();
  }
  for (auto _ : state) {
    state.PauseTiming();
    s.search(clear ? QString::fromLatin1(kSearch) : QString());
    state.ResumeTiming();
    s.search(clear ? QString() : QString::fromLatin1(kSearch));
    if (!requireWork(state, s.painted() >= 10, "the list paints the page's rows")) return;
  }
  const QString shown = clear ? QString() : QString::fromLatin1(kSearch);
  requireWork(state, sameFirstRows(floorStage().show(s.world.db(), shown), s.names()),
              "the floor's rows are the list's");
}

void floorSearch(benchmark::State& state, bool clear) {
  Shop& s = shop();
  for (auto _ : state) {
    floorStage().show(s.world.db(), clear ? QString() : QString::fromLatin1(kSearch));
    if (!requireWork(state, floorStage().painted() >= 10, "the floor paints its rows")) return;
  }
}

// The server's list of the shop's services as the client hands its pages over, 100 a page.
const std::vector<QJsonValue>& serverPages() {
  static const std::vector<QJsonValue> pages = [] {
    std::vector<QJsonValue> out;
    for (int first = 0; first < kServices; first += ServiceService::pageSize) {
      QJsonArray items;
      for (int i = first; i < first + ServiceService::pageSize; ++i)
        items.append(QJsonObject{{"id", QStringLiteral("srv-%1").arg(i)},
                                 {"tenant_id", "t1"},
                                 {"name", QStringLiteral("Huduma %1").arg(i)},
                                 {"price", 1000 + i},
                                 {"is_active", true}});
      out.push_back(QJsonObject{{"items", items}, {"total", kServices}});
    }
    return out;
  }();
  return pages;
}

void seedRead(benchmark::State& state) {
  for (auto _ : state) {
    ServerPages paging(ServiceService::pageSize);
    QList<Service> kept;
    for (const QJsonValue& page : serverPages()) kept += paging.take(answer::itemsOf<Service>(page, "Service list"));
    benchmark::DoNotOptimize(kept);
    if (!requireWork(state, kept.size() == kServices, "every server record kept")) return;
  }
}

void floorSeedRead(benchmark::State& state) {
  for (auto _ : state) {
    QList<Service> kept;
    for (const QJsonValue& page : serverPages()) kept += answer::itemsOf<Service>(page, "Service list");
    benchmark::DoNotOptimize(kept);
    if (!requireWork(state, kept.size() == kServices, "every server record read")) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  initializeInterleaved(argc, argv, 5);
  struct Pair {
    std::string label, ours, floor;
  };
  const std::string n = std::to_string(kServices);
  const std::vector<Pair> pairs{
      {"open, " + n, "list: open cold to first page painted, " + n, "plain: page read and painted, " + n},
      {"search, " + n, "list: search typed to its page painted, " + n, "plain: search read and painted, " + n},
      {"clear, " + n, "list: search cleared to page painted, " + n, "plain: page read and painted again, " + n},
      {"seed's pages read, " + n, "seed: pages read, each record kept once, " + n,
       "plain: pages read and appended, " + n}};
  benchmark::RegisterBenchmark(pairs[0].ours.c_str(), listOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[0].floor.c_str(), floorOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].ours.c_str(), listSearch, false)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].floor.c_str(), floorSearch, false)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[2].ours.c_str(), listSearch, true)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[2].floor.c_str(), floorSearch, true)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[3].ours.c_str(), seedRead)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[3].floor.c_str(), floorSeedRead)->Unit(benchmark::kMillisecond)->UseRealTime();
  shop();
  serverPages();
  floorStage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The longest block of the event loop while the list opens cold, and while a search is typed.
  Shop& s = shop();
  s.restart();
  const OpeningBlock opening = longestBlockOpening([&s] { s.open(); });
  const OpeningBlock typing = longestBlockOpening([&s] { s.search(QString::fromLatin1(kSearch)); });
  std::printf("\nlongest block opening the list at %d: %.2f ms (own CPU %.2f ms; idle before: %.2f ms; target < 16)\n",
              kServices, opening.longestMs, opening.cpuMs, opening.idleMs);
  std::printf("longest block typing a search at %d: %.2f ms (own CPU %.2f ms; idle before: %.2f ms; target < 16)\n",
              kServices, typing.longestMs, typing.cpuMs, typing.idleMs);
  floors.reset();  // widgets go before the application
  shops.reset();
  std::printf("load %s\n", qPrintable(loadAverage()));
  for (const Pair& p : pairs) reporter.printRatio(p.label, p.ours, p.floor);
  return benchExitCode();
}
