// The accounting lists at a busy shop's size: 20,000 local expenses (one every 30 minutes back from
// now, in five categories, every 50th still waiting to be pushed). What the expense list reads,
// whole and for one week of one category (its first rows with their days' totals and the
// today/week/month figures) and the page after them, beside the plain floor of bench_expenses
// (expense_floor.h) run on the same database worker; and the storing of a server page of 500
// expenses beside plain sqlite3 statements doing the same work on the worker's connection.
// Every case and floor checks its work: the pages are read whole, the floor's rows and sums are
// ours, and each side's stored rows are counted.
//
//   bench_accounting [google benchmark flags]
#include <QCoreApplication>

#include <QCoro/QCoroTask>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "expense_floor.h"
#include "providers/expense_provider.h"
#include "repositories/accounting_repository.h"
#include "support/app_world.h"
#include "support/await_task.h"

namespace {

constexpr int kExpenses = 20000;
constexpr int kServerPage = 500;
constexpr int kListPage = ExpenseListNotifier::kPageSize;

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

struct Shop {
  AppWorld world;
  QDateTime now = world.clock->now();
  QList<Expense> serverPage;
  AccountingDao::ExpenseKey secondPage;  // the last row of the list's first page

  Shop() {
    const qint64 nowSecs = now.toSecsSinceEpoch();
    auto fill = [nowSecs](DbJobContext& c) {
      c.transaction([&] {
        auto& st = c.prepare(
            "INSERT INTO local_expenses (id, tenant_id, category_id, category_name, user_id, description, amount, "
            "receipt_ref, incurred_at, updated_at, sync_status) VALUES (?, 't-1', ?, ?, 'u-1', ?, ?, NULL, ?, ?, ?)");
        for (int i = 0; i < kExpenses; ++i) {
          const qint64 at = nowSecs - qint64(i) * 1800;
          st.bind(1, "e-" + std::to_string(i));
          st.bind(2, "c-" + std::to_string(i % 5));
          st.bind(3, "Category " + std::to_string(i % 5));
          st.bind(4, "Expense number " + std::to_string(i));
          st.bind(5, 100.0 + i % 50);
          st.bind(6, static_cast<int64_t>(at));
          st.bind(7, static_cast<int64_t>(at));
          st.bind(8, i % 50 == 0 ? 1 : 0);
          st.exec();
          st.reset();
        }
      });
    };
    awaitTask(job(world.db(), fill), std::chrono::minutes(10));
    const AccountingRepository::ExpenseWindow first = awaitTask(repository().expenseWindow({}, {}, now, kListPage));
    secondPage = AccountingRepository::pageKey(first.expenses.constLast());
    // The newest 500 as the server lists them (ten of them still pending here).
    for (int i = 0; i < kServerPage; ++i) {
      Expense e;
      e.id = QStringLiteral("e-%1").arg(i);
      e.tenantId = QStringLiteral("t-1");
      e.categoryId = QStringLiteral("c-%1").arg(i % 5);
      e.categoryName = QStringLiteral("Category %1").arg(i % 5);
      e.description = QStringLiteral("Expense number %1 (server)").arg(i);
      e.amount = 100.0 + i % 50;
      e.incurredAt = now.addSecs(-qint64(i) * 1800);
      e.createdAt = e.incurredAt;
      serverPage << e;
    }
  }
  AccountingRepository& repository() { return world.container->read(accountingRepositoryProvider); }
};

Shop& shop() {
  static Shop s;
  return s;
}

// The floor on the database worker, where the app reads.
PlainExpenseWindow floorWindow(const PlainExpenseQuery& q) {
  return awaitTask(job(shop().world.db(), [q](DbJobContext& c) { return plainExpenseWindow(c.db.getHandle(), q); }));
}

PlainExpenseQuery floorQuery(const ExpenseFilter& f) {
  PlainExpenseQuery q;
  if (f.categoryId) q.categoryId = f.categoryId->toStdString();
  if (f.startDate) q.start = f.startDate->toSecsSinceEpoch();
  if (f.endDate) q.end = f.endDate->toSecsSinceEpoch();
  q.now = shop().now.toSecsSinceEpoch();
  q.limit = kListPage;
  return q;
}

void firstRows(benchmark::State& state, const ExpenseFilter& filter) {
  AccountingRepository::ExpenseWindow window;
  for (auto _ : state) {
    window = awaitTask(shop().repository().expenseWindow(filter, {}, shop().now, kListPage));
    if (!requireWork(state, !window.expenses.isEmpty() && !window.dayTotals.isEmpty(), "a first page read")) return;
  }
  requireWork(state, sameExpenseWindow(floorWindow(floorQuery(filter)), window),
              "the floor's page and sums equal ours");
}
void firstRowsFloor(benchmark::State& state, const PlainExpenseQuery& q) {
  for (auto _ : state) {
    const PlainExpenseWindow window = floorWindow(q);
    if (!requireWork(state, !window.rows.empty() && !window.dayTotals.empty(), "a first page read")) return;
  }
}

void allExpenses(benchmark::State& state) { firstRows(state, {}); }
void allExpensesFloor(benchmark::State& state) { firstRowsFloor(state, floorQuery({})); }

ExpenseFilter lastWeek() { return ExpenseFilter{QStringLiteral("c-2"), shop().now.addDays(-7), shop().now}; }
void weekOfOneCategory(benchmark::State& state) { firstRows(state, lastWeek()); }
void weekOfOneCategoryFloor(benchmark::State& state) { firstRowsFloor(state, floorQuery(lastWeek())); }

PlainExpenseQuery nextPageQuery() {
  PlainExpenseQuery q = floorQuery({});
  q.after = std::pair(shop().secondPage.incurredAt->toSecsSinceEpoch(), shop().secondPage.id.toStdString());
  return q;
}
void nextPage(benchmark::State& state) {
  AccountingRepository::ExpenseRows page;
  for (auto _ : state) {
    page = awaitTask(shop().repository().expenseRows({}, {}, shop().now, shop().secondPage, kListPage));
    if (!requireWork(state, page.expenses.size() == kListPage, "a full next page")) return;
  }
  const PlainExpenseWindow plain = floorWindow(nextPageQuery());
  requireWork(state, !plain.rows.empty() && plain.rows.front().id == page.expenses.first().id.toStdString(),
              "the floor's next page starts where ours does");
}
void nextPageFloor(benchmark::State& state) {
  const PlainExpenseQuery q = nextPageQuery();
  for (auto _ : state)
    if (!requireWork(state, floorWindow(q).rows.size() == size_t(kListPage), "a full next page")) return;
}

// The server's rows of the page stored with `mark` at the end of their description.
int storedWith(const char* mark) {
  return int(awaitTask(job(shop().world.db(), [mark](DbJobContext& c) {
    SQLite::Statement count(c.db, "SELECT COUNT(*) FROM local_expenses WHERE sync_status = 0 AND description LIKE ?");
    count.bind(1, std::string("%") + mark);
    count.executeStep();
    return count.getColumn(0).getInt();
  })));
}
constexpr int kStored = kServerPage - kServerPage / 50;  // the pending ones are left as they are

void storeServerPage(benchmark::State& state) {
  for (auto _ : state) awaitTask(shop().repository().upsertExpensesFromApi(lastingSession(), shop().serverPage));
  // The floor writes its own mark in between: the rows carry ours again only if we stored them.
  requireWork(state, storedWith("(server)") == kStored, "every server row but the pending ones stored");
}
// The same work in one transaction on the worker's connection: the pending ids, then an
// insert-or-update per remaining row (its description marked as the floor's, so each side's
// writes can be told apart). Counts the rows it wrote.
void storeServerPageFloor(benchmark::State& state) {
  std::vector<std::string> page;
  for (const Expense& e : shop().serverPage) page.push_back(e.id.toStdString());
  auto store = [&page](DbJobContext& c) {
    sqlite3* db = c.db.getHandle();
    sqlite3_stmt* pending = nullptr;
    sqlite3_stmt* upsert = nullptr;
    int ok = sqlite3_prepare_v2(db, "SELECT id FROM local_expenses WHERE sync_status = 1", -1, &pending, nullptr);
    ok |= sqlite3_prepare_v2(
        db,
        "INSERT INTO local_expenses (id, tenant_id, category_id, category_name, description, amount, "
        "receipt_ref, incurred_at, updated_at, sync_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0) "
        "ON CONFLICT(id) DO UPDATE SET tenant_id = excluded.tenant_id, category_id = excluded.category_id, "
        "category_name = excluded.category_name, description = excluded.description, amount = "
        "excluded.amount, receipt_ref = excluded.receipt_ref, incurred_at = excluded.incurred_at, "
        "updated_at = excluded.updated_at, sync_status = 0",
        -1, &upsert, nullptr);
    if (ok != SQLITE_OK) return -1;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    int written = 0;
    std::vector<std::string> skip;
    while (sqlite3_step(pending) == SQLITE_ROW) skip.push_back(expense_floor::text(pending, 0));
    for (int i = 0; i < kServerPage; ++i) {
      if (std::find(skip.begin(), skip.end(), page[size_t(i)]) != skip.end()) continue;
      const Expense& e = shop().serverPage[i];
      QString marked = e.description;
      marked.replace(QLatin1String("(server)"), QLatin1String("(plain)"));
      const std::string category = e.categoryId->toStdString(), name = e.categoryName->toStdString(),
                        description = marked.toStdString();
      sqlite3_bind_text(upsert, 1, page[size_t(i)].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(upsert, 2, "t-1", -1, SQLITE_STATIC);
      sqlite3_bind_text(upsert, 3, category.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(upsert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(upsert, 5, description.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(upsert, 6, e.amount);
      sqlite3_bind_null(upsert, 7);
      sqlite3_bind_int64(upsert, 8, e.incurredAt.toSecsSinceEpoch());
      sqlite3_bind_int64(upsert, 9, e.incurredAt.toSecsSinceEpoch());
      if (sqlite3_step(upsert) == SQLITE_DONE) written += sqlite3_changes(db);
      sqlite3_reset(upsert);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) written = -1;
    sqlite3_finalize(pending);
    sqlite3_finalize(upsert);
    return written;
  };
  for (auto _ : state)
    if (!requireWork(state, awaitTask(job(shop().world.db(), store)) == kStored, "every row but the pending stored"))
      return;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  QCoreApplication app(argc, argv);
  initializeInterleaved(argc, argv, 5);
  struct Pair {
    std::string label, ours, floor;
  };
  const std::vector<Pair> pairs = {
      {"list's first rows and figures, all", "accounting: expense list's first rows and figures, all",
       "plain SQL on the worker: the same page and sums, all"},
      {"the same, a week of one category", "accounting: expense list's first rows and figures, week of one category",
       "plain SQL on the worker: the same page and sums, week of one category"},
      {"the list's next page", "accounting: expense list's next page", "plain SQL on the worker: the next page"},
      {"upsertExpensesFromApi, 500", "accounting: upsertExpensesFromApi, 500",
       "plain SQL on the worker: pending ids + 500 upserts"},
  };
  const std::pair<void (*)(benchmark::State&), void (*)(benchmark::State&)> cases[] = {
      {allExpenses, allExpensesFloor},
      {weekOfOneCategory, weekOfOneCategoryFloor},
      {nextPage, nextPageFloor},
      {storeServerPage, storeServerPageFloor}};
  for (size_t i = 0; i < pairs.size(); ++i) {
    benchmark::RegisterBenchmark(pairs[i].ours.c_str(), cases[i].first)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(pairs[i].floor.c_str(), cases[i].second)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  shop();  // built before the clock starts
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d expenses; load %s\n", kExpenses, qPrintable(loadAverage()));
  for (const Pair& p : pairs) reporter.printRatio(p.label, p.ours, p.floor);
  return benchExitCode();
}
