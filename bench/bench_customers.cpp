// The customer book at 1,000 and at 20,000 customers in a real database file: opening it cold
// (a fresh container over the file, as after a restart: the book's state is made, its first page
// read and painted), a search typed in (its first page read in SQL and painted), and the search
// cleared. Each beside its floor in the same run, the cases interleaved: the same page read with
// plain SQL on the database worker and shown by a plain QListView with uniform item sizes. Each
// checks the rows it painted, and the floor's first rows are checked against the book's.
// The longest event-loop block while the book opens at 20,000 is printed after the table.
//
//   QT_QPA_PLATFORM=offscreen bench_customers
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include <SQLiteCpp/SQLiteCpp.h>

#include "bench_support.h"
#include "painted_rows.h"
#include "providers/sales_provider.h"
#include "screens/customers/customer_list_screen.h"
#include "screens/customers/customer_list_view.h"
#include "support/app_world.h"
#include "support/db_job.h"
#include "support/scripted_session.h"
#include "widgets/motion/motion.h"

namespace {

constexpr const char* kSearch = "halima";

// A shop's book of `count` customers, written with plain SQL in one transaction: names from a
// few first and last names with a running number, a phone on most, an e-mail on some.
struct Shop {
  AppWorld world;
  ScopedInstantMotion instant;
  QWidget window;
  CustomerListScreen* screen = nullptr;
  QString firstName;  // of the whole book

  explicit Shop(int count) {
    const char* first[] = {"Neema", "Baraka", "Juma", "Halima", "Asha", "Zawadi", "Omari", "Rehema"};
    const char* last[] = {"Kweka", "Mushi", "Said", "Omari", "Mwinyi", "Ally", "Massawe", "Nyerere"};
    dbJob(world.db(), [&](DbJobContext& c) {
      SQLite::Transaction tx(c.db);
      SQLite::Statement insert(c.db,
                               "INSERT INTO local_customers (id, tenant_id, name, phone, email, is_active) "
                               "VALUES (?, 't-1', ?, ?, ?, 1)");
      for (int i = 0; i < count; ++i) {
        insert.reset();
        insert.bind(1, QStringLiteral("cust-%1").arg(i).toStdString());
        insert.bind(2, std::string(first[i % 8]) + " " + last[(i / 8) % 8] + " " + std::to_string(i));
        if (i % 5) insert.bind(3, QStringLiteral("+2557%1").arg(10000000 + i).toStdString());
        else insert.bind(3);
        if (i % 3 == 0) insert.bind(4, QStringLiteral("c%1@duka.tz").arg(i).toStdString());
        else insert.bind(4);
        insert.exec();
      }
      tx.commit();
      return 0;
    });
    firstName = dbJob(world.db(), [](DbJobContext& c) {
      return QString::fromStdString(
          c.db.execAndGet("SELECT name FROM local_customers WHERE is_active = 1 ORDER BY name, id LIMIT 1").getString());
    });
    requireWork(!firstName.isEmpty(), "the book filled");
    showBenchWindow(window);
  }

  // A fresh container over the same file, its session signed in and its database open: the
  // application after a restart, before the book is opened.
  void restart() {
    delete screen;
    screen = nullptr;
    world.open();
    installScriptedSession(*world.container).publish(scripted_session::owner());
    dbJob(world.db(), [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); });
  }

  CustomerNotifier& book() { return world.container->read(customerProvider); }
  CustomerListView* list() const { return screen->findChild<CustomerListView*>(QStringLiteral("customerList")); }
  int painted() const { return paintedRows(*list()); }
  // The names of the rows the book holds, first to last.
  QStringList names() const {
    QStringList out;
    for (const Customer& c : list()->customers()->rows()) out << c.name;
    return out;
  }
  bool shows(const QString& search) {
    const CustomerState& s = book().state();
    if (s.isLoading || s.searchQuery != search || list()->model()->rowCount() == 0) return false;
    const QString& top = list()->customers()->rowAt(0).name;
    return search.isEmpty() ? top == firstName : top.contains(search, Qt::CaseInsensitive);
  }

  // Builds the book and waits for its first page painted.
  void open() {
    screen = new CustomerListScreen(*world.container);
    window.layout()->addWidget(screen);
    screen->show();
    spinUntil([this] { return shows({}); });
    window.repaint();
  }

  void search(const QString& text) {
    book().setSearchQuery(text);
    spinUntil([&] { return shows(text); });
    window.repaint();
  }
};

LazyFixture<Shop> smallShop, largeShop;
Shop& shop(int count) { return (count > 1000 ? largeShop : smallShop).get(count); }

// The floor: the same first page read with plain SQL on the database worker, shown by a plain
// list view with uniform item sizes.
struct Floor {
  QWidget window;
  QListView* view = new QListView(&window);
  QStringListModel model;
  Floor() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(view);
    view->setUniformItemSizes(true);
    view->setModel(&model);
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
  }
  // Reads and paints the page; answers the names read.
  QStringList show(AppDatabase& db, const QString& search) {
    const QStringList names = dbJob(db, [search](DbJobContext& c) {
      SQLite::Statement select(
          c.db, search.isEmpty()
                    ? "SELECT * FROM local_customers WHERE is_active = 1 ORDER BY name, id LIMIT 101"
                    : "SELECT * FROM local_customers WHERE is_active = 1 AND (instr(lower(name), lower(?1)) > 0 "
                      "OR instr(COALESCE(phone, ''), ?1) > 0 OR instr(lower(COALESCE(email, '')), lower(?1)) > 0) "
                      "ORDER BY name, id LIMIT 101");
      if (!search.isEmpty()) select.bind(1, search.toStdString());
      // Every column read, as the book's rows hold them; the names painted.
      QStringList out;
      while (select.executeStep()) {
        for (int i = 0; i < select.getColumnCount(); ++i) {
          const std::string value = select.getColumn(i).getString();
          benchmark::DoNotOptimize(value);
        }
        out << QString::fromStdString(select.getColumn("name").getString());
      }
      return out;
    });
    model.setStringList(names);
    window.repaint();
    return names;
  }
  int painted() const { return paintedRows(*view); }
};

LazyFixture<Floor> floors;
Floor& floorStage() { return floors.get(); }

// The floor read what the book shows: its first page (and the look-ahead row) in the same order.
bool sameFirstRows(const QStringList& floor, const QStringList& book) {
  return floor.size() == 101 && book.size() >= 100 && floor.mid(0, 100) == book.mid(0, 100);
}

void bookOpen(benchmark::State& state, int count) {
  Shop& s = shop(count);
  for (auto _ : state) {
    state.PauseTiming();
    s.restart();
    state.ResumeTiming();
    s.open();
    if (!requireWork(state, s.painted() >= 10, "the book paints its first rows")) return;
  }
  requireWork(state, sameFirstRows(floorStage().show(s.world.db(), {}), s.names()), "the floor's rows are the book's");
}

void floorOpen(benchmark::State& state, int count) {
  Shop& s = shop(count);
  for (auto _ : state) {
    floorStage().show(s.world.db(), {});
    if (!requireWork(state, floorStage().painted() >= 10, "the floor paints its rows")) return;
  }
}

// Typed in from the whole book, then cleared again: one case for each direction.
void bookSearch(benchmark::State& state, int count, bool clear) {
  Shop& s = shop(count);
  if (!s.screen) {
    s.restart();
    s.open();
  }
  for (auto _ : state) {
    state.PauseTiming();
    s.search(clear ? QString::fromLatin1(kSearch) : QString());
    state.ResumeTiming();
    s.search(clear ? QString() : QString::fromLatin1(kSearch));
    if (!requireWork(state, s.painted() >= 10, "the book paints the page's rows")) return;
  }
  const QString shown = clear ? QString() : QString::fromLatin1(kSearch);
  requireWork(state, sameFirstRows(floorStage().show(s.world.db(), shown), s.names()),
              "the floor's rows are the book's");
}

void floorSearch(benchmark::State& state, int count, bool clear) {
  Shop& s = shop(count);
  for (auto _ : state) {
    floorStage().show(s.world.db(), clear ? QString() : QString::fromLatin1(kSearch));
    if (!requireWork(state, floorStage().painted() >= 10, "the floor paints its rows")) return;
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
  std::vector<Pair> pairs;
  for (int count : {1000, 20000}) {
    const std::string n = std::to_string(count);
    pairs.push_back({"open, " + n, "book: open cold to first page painted, " + n, "plain: page read and painted, " + n});
    pairs.push_back({"search, " + n, "book: search to its page painted, " + n, "plain: search read and painted, " + n});
    pairs.push_back({"clear, " + n, "book: search cleared to page painted, " + n, "plain: page read and painted again, " + n});
    benchmark::RegisterBenchmark(pairs[pairs.size() - 3].ours.c_str(), bookOpen, count)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(pairs[pairs.size() - 3].floor.c_str(), floorOpen, count)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(pairs[pairs.size() - 2].ours.c_str(), bookSearch, count, false)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(pairs[pairs.size() - 2].floor.c_str(), floorSearch, count, false)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(pairs[pairs.size() - 1].ours.c_str(), bookSearch, count, true)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(pairs[pairs.size() - 1].floor.c_str(), floorSearch, count, true)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  shop(1000);
  shop(20000);
  floorStage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The longest block of the event loop while the book opens cold at 20,000.
  Shop& large = shop(20000);
  large.restart();
  double longest = 0;
  {
    const OpeningBlock block = longestBlockOpening([&large] { large.open(); });
    longest = block.longestMs;
    std::printf("\nlongest block opening the book at 20,000: %.2f ms (idle before: %.2f ms; target < 16)\n", longest,
                block.idleMs);
  }
  floors.reset();  // widgets go before the application
  smallShop.reset();
  largeShop.reset();
  std::printf("load %s\n", qPrintable(loadAverage()));
  for (const Pair& p : pairs) reporter.printRatio(p.label, p.ours, p.floor);
  return benchExitCode();
}
