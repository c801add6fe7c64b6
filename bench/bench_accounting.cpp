// The accounting lists at a busy shop's size: 20,000 local expenses (one every 30 minutes back from
// now, in five categories, every 50th still waiting to be pushed). The repository's expense list,
// whole and for one week of one category, and the storing of a server page of 500 expenses, each
// beside plain sqlite3 statements doing the same work on the same file.
//
//   bench_accounting [google benchmark flags]
#include <QCoreApplication>

#include <QCoro/QCoroTask>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "repositories/accounting_repository.h"
#include "support/app_world.h"

namespace {

constexpr int kExpenses = 20000;
constexpr int kServerPage = 500;

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

struct Shop {
  AppWorld world;
  QDateTime now = world.clock->now();
  sqlite3* plain = nullptr;
  QList<Expense> serverPage;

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
    QCoro::waitFor(job(world.db(), fill));
    sqlite3_open(world.path.toUtf8().constData(), &plain);
    sqlite3_busy_timeout(plain, 5000);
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
  ~Shop() { sqlite3_close(plain); }

  AccountingRepository& repository() { return world.container->read(accountingRepositoryProvider); }
};

Shop& shop() {
  static Shop s;
  return s;
}

// One plain row as the floor keeps it.
struct PlainExpense {
  std::string id, tenantId, categoryId, categoryName, description, receiptRef;
  double amount = 0;
  int64_t incurredAt = 0;
};

std::string text(sqlite3_stmt* st, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return t ? std::string(t) : std::string();
}

std::vector<PlainExpense> plainSelect(const char* sql, const std::vector<std::pair<int, std::string>>& texts,
                                      const std::vector<std::pair<int, int64_t>>& numbers) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(shop().plain, sql, -1, &st, nullptr);
  for (const auto& [i, v] : texts) sqlite3_bind_text(st, i, v.c_str(), -1, SQLITE_TRANSIENT);
  for (const auto& [i, v] : numbers) sqlite3_bind_int64(st, i, v);
  std::vector<PlainExpense> rows;
  while (sqlite3_step(st) == SQLITE_ROW)
    rows.push_back(PlainExpense{text(st, 0), text(st, 1), text(st, 2), text(st, 3), text(st, 4), text(st, 5),
                                sqlite3_column_double(st, 6), sqlite3_column_int64(st, 7)});
  sqlite3_finalize(st);
  return rows;
}

constexpr const char* kColumns =
    "SELECT id, tenant_id, category_id, category_name, description, receipt_ref, amount, incurred_at FROM "
    "local_expenses ";

void allExpenses(benchmark::State& state) {
  for (auto _ : state) {
    const QList<Expense> list = QCoro::waitFor(shop().repository().getExpenses());
    if (list.size() != kExpenses) state.SkipWithError("wrong count");
  }
}
void allExpensesFloor(benchmark::State& state) {
  const std::string sql = std::string(kColumns) + "ORDER BY incurred_at DESC";
  for (auto _ : state) benchmark::DoNotOptimize(plainSelect(sql.c_str(), {}, {}));
}

ExpenseFilter lastWeek() { return ExpenseFilter{QStringLiteral("c-2"), shop().now.addDays(-7), shop().now}; }
void weekOfOneCategory(benchmark::State& state) {
  const ExpenseFilter filter = lastWeek();
  for (auto _ : state) {
    const QList<Expense> list = QCoro::waitFor(shop().repository().getExpenses(filter));
    if (list.isEmpty()) state.SkipWithError("nothing found");
  }
}
void weekOfOneCategoryFloor(benchmark::State& state) {
  const std::string sql =
      std::string(kColumns) + "WHERE category_id = ? AND incurred_at BETWEEN ? AND ? ORDER BY incurred_at DESC";
  const ExpenseFilter filter = lastWeek();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        plainSelect(sql.c_str(), {{1, "c-2"}},
                    {{2, filter.startDate->toSecsSinceEpoch()}, {3, filter.endDate->toSecsSinceEpoch()}}));
}

void storeServerPage(benchmark::State& state) {
  for (auto _ : state) QCoro::waitFor(shop().repository().upsertExpensesFromApi(shop().serverPage));
}
// The same work in one transaction: the pending ids, then an insert-or-update per remaining row.
void storeServerPageFloor(benchmark::State& state) {
  sqlite3* db = shop().plain;
  sqlite3_stmt* pending = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM local_expenses WHERE sync_status = 1", -1, &pending, nullptr);
  sqlite3_prepare_v2(
      db,
      "INSERT INTO local_expenses (id, tenant_id, category_id, category_name, description, amount, "
      "receipt_ref, incurred_at, updated_at, sync_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0) "
      "ON CONFLICT(id) DO UPDATE SET tenant_id = excluded.tenant_id, category_id = excluded.category_id, "
      "category_name = excluded.category_name, description = excluded.description, amount = "
      "excluded.amount, receipt_ref = excluded.receipt_ref, incurred_at = excluded.incurred_at, "
      "updated_at = excluded.updated_at, sync_status = 0",
      -1, &upsert, nullptr);
  std::vector<std::string> page;
  for (const Expense& e : shop().serverPage) page.push_back(e.id.toStdString());
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::vector<std::string> skip;
    while (sqlite3_step(pending) == SQLITE_ROW) skip.push_back(text(pending, 0));
    sqlite3_reset(pending);
    for (int i = 0; i < kServerPage; ++i) {
      if (std::find(skip.begin(), skip.end(), page[size_t(i)]) != skip.end()) continue;
      const Expense& e = shop().serverPage[i];
      const std::string category = e.categoryId->toStdString(), name = e.categoryName->toStdString(),
                        description = e.description.toStdString();
      sqlite3_bind_text(upsert, 1, page[size_t(i)].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(upsert, 2, "t-1", -1, SQLITE_STATIC);
      sqlite3_bind_text(upsert, 3, category.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(upsert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(upsert, 5, description.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(upsert, 6, e.amount);
      sqlite3_bind_null(upsert, 7);
      sqlite3_bind_int64(upsert, 8, e.incurredAt.toSecsSinceEpoch());
      sqlite3_bind_int64(upsert, 9, e.incurredAt.toSecsSinceEpoch());
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(pending);
  sqlite3_finalize(upsert);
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
      {"getExpenses, all 20,000", "accounting: getExpenses, all", "plain SQL: SELECT all, ordered"},
      {"getExpenses, a week of one category", "accounting: getExpenses, week of one category",
       "plain SQL: SELECT with the three bounds"},
      {"upsertExpensesFromApi, 500", "accounting: upsertExpensesFromApi, 500", "plain SQL: pending ids + 500 upserts"},
  };
  benchmark::RegisterBenchmark(pairs[0].ours.c_str(), allExpenses)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[0].floor.c_str(), allExpensesFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].ours.c_str(), weekOfOneCategory)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].floor.c_str(), weekOfOneCategoryFloor)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(pairs[2].ours.c_str(), storeServerPage)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[2].floor.c_str(), storeServerPageFloor)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  shop();  // built before the clock starts
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d expenses; load %s\n", kExpenses, qPrintable(loadAverage()));
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.floor)) continue;  // filtered out
    const double o = reporter.ms[p.ours], f = reporter.ms[p.floor];
    std::printf("%-40s %9.3f ms; floor %9.3f ms; ratio %7.2f\n", p.label.c_str(), o, f, o / f);
  }
  return 0;
}
