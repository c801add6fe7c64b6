// The expense list at a busy shop's size, 20,000 expenses in a real database file, each case beside
// its floor in the same run, interleaved: (a) the read the tab runs to show its first rows (the
// repository's page of 100 with its days' totals and the today/week/month figures) beside the
// plain floor that bench_accounting measures against too (expense_floor.h), both as a job on the
// database worker whose result is handed to the UI thread; (b) the tab opened cold (a fresh
// container over the file: the list's state made, its first page and totals read and painted)
// beside the same page, totals and figures read by that floor and shown by a plain QListView with
// uniform item sizes; (c) a search typed in, to its page painted, beside the same search read by
// the floor and painted; (d) an expense recorded on the device to the list showing it, beside the
// write's own statements in plain SQL and the first rows read and painted. Every case and floor
// checks the rows it painted; the floor's page and sums are checked against ours.
// The longest event-loop block while the tab opens is printed after the table.
//
//   bench_expenses [google benchmark flags]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "expense_floor.h"
#include "painted_rows.h"
#include "database/query.h"
#include "providers/expense_provider.h"
#include "repositories/accounting_repository.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/expenses/expense_list_view.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"
#include "support/scripted_session.h"
#include "widgets/motion/motion.h"

namespace {

constexpr int kExpenses = 20000;

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

// A year of expenses, about 55 a day, newest first.
QList<Expense> yearOf(int count, const QDateTime& now) {
  QList<Expense> list;
  list.reserve(count);
  const qint64 step = 365LL * 24 * 3600 / count;
  for (int i = 0; i < count; ++i) {
    Expense e;
    e.id = QStringLiteral("e-%1").arg(i);
    e.tenantId = QStringLiteral("t-1");
    e.categoryId = QStringLiteral("c-%1").arg(i % 5);
    e.categoryName = QStringLiteral("Category %1").arg(i % 5);
    e.description = QStringLiteral("Expense number %1").arg(i);
    e.amount = 100.0 + i % 50;
    e.incurredAt = now.addSecs(-qint64(i) * step);
    list << e;
  }
  return list;
}

// Two searches with no row in common, so a search's page tells itself from the other's.
constexpr const char* kSearch = "number 1234";
constexpr const char* kOtherSearch = "number 5678";

struct Shop {
  AppWorld world;
  ScopedInstantMotion instant;
  QDateTime now = world.clock->now();
  QList<Expense> year = yearOf(kExpenses, now);
  QWidget window;
  ExpenseListScreen* screen = nullptr;
  int written = 0;
  QString newest = QStringLiteral("e-0");  // the id at the top of the whole list

  Shop() {
    auto fill = [rows = year](DbJobContext& c) {
      c.transaction([&] {
        auto& st = c.prepare(
            "INSERT INTO local_expenses (id, tenant_id, category_id, category_name, description, amount, incurred_at,"
            " sync_status) VALUES (?, 't-1', ?, ?, ?, ?, ?, 0)");
        for (const Expense& e : rows) {
          st.bind(1, e.id.toStdString());
          st.bind(2, e.categoryId->toStdString());
          st.bind(3, e.categoryName->toStdString());
          st.bind(4, e.description.toStdString());
          st.bind(5, e.amount);
          st.bind(6, static_cast<int64_t>(e.incurredAt.toSecsSinceEpoch()));
          st.exec();
          st.reset();
        }
      });
    };
    awaitTask(job(world.db(), fill), std::chrono::minutes(10));
    world.server.onJson("GET", "/api/v1/accounting/expenses", 200, QJsonObject{{"items", QJsonArray()}});
    world.server.onJson("GET", "/api/v1/accounting/expense-categories", 200, QJsonObject{{"items", QJsonArray()}});
    showBenchWindow(window);
  }

  // A fresh container over the same file, its session signed in and its database open: the
  // application after a restart, before the tab is opened.
  void restart() {
    delete screen;
    screen = nullptr;
    world.open();
    installScriptedSession(*world.container).publish(scripted_session::owner());
    dbJob(world.db(), [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); });
  }

  ExpenseListView* list() const { return screen->listView(); }
  // The rows the list lays out in its window, section headers included.
  int painted() const { return paintedRows(*list()); }
  // Whether the list shows `search`'s rows with `top` first (without a search: the newest
  // expense, unless `top` names another).
  bool shows(const QString& search, const QString& top = {}) {
    const ExpenseListState& s = screen->notifier().state();
    if (s.loading || s.searchQuery != search || list()->model()->rowCount() < 2) return false;
    const Expense* first = list()->expenseModel()->expenseAt(1);
    if (!first) return false;
    if (!top.isEmpty()) return first->id == top;
    return search.isEmpty() ? first->id == newest : first->description.contains(search);
  }

  // Builds the tab's list and waits for its first page painted.
  void open() {
    screen = new ExpenseListScreen(*world.container);
    window.layout()->addWidget(screen);
    screen->show();
    spinUntil([this] { return shows({}); });
    window.repaint();
  }
  void ensureOpen() {
    if (screen) return;
    restart();
    open();
  }

  void search(const QString& text) {
    screen->notifier().setSearchQuery(text);
    spinUntil([&] { return shows(text); });
    window.repaint();
  }

  // Records an expense on the device as the form does and reads the list again, as the list does
  // when the form closes; waits for the new row painted at the top.
  void record() {
    world.clock->set(world.clock->now().addSecs(1));  // the newest expense, at the top
    OrderedJsonObject body;
    body.insert(QStringLiteral("category_id"), QStringLiteral("c-1"));
    body.insert(QStringLiteral("description"), QStringLiteral("Written %1").arg(++written));
    body.insert(QStringLiteral("amount"), 250.0);
    AccountingRepository& repository = world.container->read(accountingRepositoryProvider);
    const Expense made = awaitTask(repository.createExpense(std::move(body)));
    newest = made.id;
    awaitTask(screen->notifier().reread());
    spinUntil([&] { return shows({}, made.id); });
    window.repaint();
  }
};

LazyFixture<Shop> shops;
Shop& shop() { return shops.get(); }

PlainExpenseWindow floorWindow() {
  PlainExpenseQuery q;
  q.limit = ExpenseListNotifier::kPageSize;
  q.now = shop().world.clock->now().toSecsSinceEpoch();
  return awaitTask(job(shop().world.db(), [q](DbJobContext& c) { return plainExpenseWindow(c.db.getHandle(), q); }));
}

// The tab's read of its first rows and figures, as ExpenseListNotifier runs it.
void firstRows(benchmark::State& state) {
  AccountingRepository& repository = shop().world.container->read(accountingRepositoryProvider);
  AccountingRepository::ExpenseWindow window;
  for (auto _ : state) {
    window = awaitTask(repository.expenseWindow({}, {}, shop().world.clock->now(), ExpenseListNotifier::kPageSize));
    if (!requireWork(state, window.expenses.size() == ExpenseListNotifier::kPageSize, "a full first page")) return;
  }
  requireWork(state, sameExpenseWindow(floorWindow(), window), "the floor's page and sums equal ours");
}
void firstRowsFloor(benchmark::State& state) {
  for (auto _ : state)
    if (!requireWork(state, floorWindow().rows.size() == size_t(ExpenseListNotifier::kPageSize), "a full first page"))
      return;
}

// The floor of the list: the tab's first rows read with plain SQL on the database worker and
// shown by a plain list view with uniform item sizes.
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
  // Reads what the tab reads for its first rows (the page of every column, its day totals and the
  // figures: expense_floor.h) and paints the descriptions; answers the rows it painted.
  int show(AppDatabase& db, const QString& search) {
    PlainExpenseQuery q;
    q.limit = ExpenseListNotifier::kPageSize;
    q.now = shop().world.clock->now().toSecsSinceEpoch();
    if (!search.isEmpty()) q.search = search.toStdString();
    const PlainExpenseWindow read = dbJob(db, [q](DbJobContext& c) { return plainExpenseWindow(c.db.getHandle(), q); });
    QStringList lines;
    for (const PlainExpense& row : read.rows) lines << QString::fromStdString(row.description);
    model.setStringList(lines);
    window.repaint();
    return paintedRows(*view);
  }
  // The statements of a recorded expense: its row and its queued write, in one transaction.
  // Answers the rows written.
  int write(AppDatabase& db, int n) {
    return dbJob(db, [n](DbJobContext& c) {
      SQLite::Transaction tx(c.db);
      const std::string id = "plain-" + std::to_string(n);
      SQLite::Statement row(c.db,
                            "INSERT INTO local_expenses (id, tenant_id, category_id, category_name, description, "
                            "amount, incurred_at, updated_at, sync_status) VALUES (?, 't-1', 'c-1', 'Category 1', ?, "
                            "250, 1, 1, 1)");  // long ago: the screen's newest row stays on top
      row.bind(1, id);
      row.bind(2, "Plain " + std::to_string(n));
      int written = row.exec();
      SQLite::Statement queued(c.db,
                               "INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, http_method, "
                               "endpoint, payload_json, created_at, next_retry_at) VALUES (?, 'expense', ?, 'POST', "
                               "'/accounting/expenses', ?, strftime('%s', 'now'), strftime('%s', 'now'))");
      queued.bind(1, "op-" + id);
      queued.bind(2, id);
      queued.bind(3, "{\"description\":\"Plain\",\"amount\":250,\"_local_id\":\"" + id + "\"}");
      written += queued.exec();
      tx.commit();
      return written;
    });
  }
};

LazyFixture<Floor> floors;
Floor& floorStage() { return floors.get(); }

void tabOpen(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    state.PauseTiming();
    s.restart();
    state.ResumeTiming();
    s.open();
    if (!requireWork(state, s.painted() >= 10, "the list paints its first rows")) return;
  }
}
void floorOpen(benchmark::State& state) {
  for (auto _ : state)
    if (!requireWork(state, floorStage().show(shop().world.db(), {}) >= 10, "the floor paints its rows")) return;
}

void tabSearch(benchmark::State& state) {
  Shop& s = shop();
  s.ensureOpen();
  for (auto _ : state) {
    state.PauseTiming();
    s.search(QString::fromLatin1(kOtherSearch));
    state.ResumeTiming();
    s.search(QString::fromLatin1(kSearch));
    if (!requireWork(state, s.painted() >= 2, "the list paints the search's rows")) return;
  }
  s.search({});
}
void floorSearch(benchmark::State& state) {
  for (auto _ : state)
    if (!requireWork(state, floorStage().show(shop().world.db(), QString::fromLatin1(kSearch)) >= 1,
                     "the floor paints the search's rows"))
      return;
}

void tabWrite(benchmark::State& state) {
  Shop& s = shop();
  s.ensureOpen();
  if (!s.screen->notifier().state().searchQuery.isEmpty()) s.search({});
  for (auto _ : state) {
    s.record();
    if (!requireWork(state, s.painted() >= 10, "the list paints its rows with the new one")) return;
  }
}
void floorWrite(benchmark::State& state) {
  static int n = 0;
  for (auto _ : state) {
    if (!requireWork(state, floorStage().write(shop().world.db(), ++n) == 2, "the row and its queued write stored") ||
        !requireWork(state, floorStage().show(shop().world.db(), {}) >= 10, "the floor paints its rows"))
      return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  initializeInterleaved(argc, argv, 5);
  shop();
  floorStage();
  struct Pair {
    const char* label;
    std::string ours, other;
  };
  const Pair pairs[] = {
      {"the tab's first rows and figures", "expenses: the list's first rows and figures, 20,000",
       "plain SQL on the worker: the same page and sums, 20,000"},
      {"open cold to first page painted", "expenses: open cold to first page painted, 20,000",
       "plain: first page read and painted, 20,000"},
      {"search to its page painted", "expenses: search to its page painted, 20,000",
       "plain: search read and painted, 20,000"},
      {"expense recorded to list painted", "expenses: expense recorded to list painted, 20,000",
       "plain: expense written, page read and painted, 20,000"},
  };
  auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
  ms(benchmark::RegisterBenchmark(pairs[0].ours.c_str(), firstRows));
  ms(benchmark::RegisterBenchmark(pairs[0].other.c_str(), firstRowsFloor));
  ms(benchmark::RegisterBenchmark(pairs[1].ours.c_str(), tabOpen));
  ms(benchmark::RegisterBenchmark(pairs[1].other.c_str(), floorOpen));
  ms(benchmark::RegisterBenchmark(pairs[2].ours.c_str(), tabSearch));
  ms(benchmark::RegisterBenchmark(pairs[2].other.c_str(), floorSearch));
  ms(benchmark::RegisterBenchmark(pairs[3].ours.c_str(), tabWrite));
  ms(benchmark::RegisterBenchmark(pairs[3].other.c_str(), floorWrite));
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The longest block of the event loop while the tab opens cold at 20,000.
  {
    Shop& s = shop();
    s.restart();
    const OpeningBlock block = longestBlockOpening([&s] { s.open(); });
    std::printf("\nlongest block opening the tab at 20,000: %.2f ms (idle before: %.2f ms; target < 16)\n",
                block.longestMs, block.idleMs);
  }
  floors.reset();  // widgets go before the application
  shops.reset();
  std::printf("%d expenses; load %s\n", kExpenses, qPrintable(loadAverage()));
  for (const Pair& p : pairs) reporter.printRatio(p.label, p.ours, p.other);
  return benchExitCode();
}
