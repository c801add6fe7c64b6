// The expense list at a busy shop's size. (a) The repository's whole local list of 20,000
// expenses beside a plain prepared SELECT into structs; (b) expenses in memory to the first
// painted list (grouping, model, totals and one grab of the viewport) at 1,000 and 20,000, and the
// paint alone, which must not grow with the count; (c) one search keystroke over 20,000.
//
//   bench_expenses [google benchmark flags]
#include <QApplication>
#include <QStringListModel>

#include <QCoro/QCoroTask>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "l10n/app_localizations_en.h"
#include "providers/expense_provider.h"
#include "repositories/accounting_repository.h"
#include "screens/expenses/expense_list_view.h"
#include "support/app_world.h"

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

struct Shop {
  AppWorld world;
  QDateTime now = world.clock->now();
  QList<Expense> year = yearOf(kExpenses, now);
  QList<Expense> thousand = year.mid(0, 1000);
  sqlite3* plain = nullptr;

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
    QCoro::waitFor(job(world.db(), fill));
    sqlite3_open(world.path.toUtf8().constData(), &plain);
    sqlite3_busy_timeout(plain, 5000);
  }
  ~Shop() { sqlite3_close(plain); }
};

Shop& shop() {
  static Shop s;
  return s;
}

struct PlainExpense {
  std::string id, tenantId, categoryId, categoryName, description;
  double amount = 0;
  int64_t incurredAt = 0;
};

std::string text(sqlite3_stmt* st, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return t ? std::string(t) : std::string();
}

void repositoryList(benchmark::State& state) {
  AccountingRepository& repository = shop().world.container->read(accountingRepositoryProvider);
  for (auto _ : state) {
    const QList<Expense> list = QCoro::waitFor(repository.getExpenses());
    if (list.size() != kExpenses) state.SkipWithError("wrong count");
  }
}
void repositoryListFloor(benchmark::State& state) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(shop().plain,
                     "SELECT id, tenant_id, category_id, category_name, description, amount, incurred_at FROM "
                     "local_expenses ORDER BY incurred_at DESC",
                     -1, &st, nullptr);
  for (auto _ : state) {
    std::vector<PlainExpense> rows;
    while (sqlite3_step(st) == SQLITE_ROW)
      rows.push_back(PlainExpense{text(st, 0), text(st, 1), text(st, 2), text(st, 3), text(st, 4),
                                  sqlite3_column_double(st, 5), sqlite3_column_int64(st, 6)});
    sqlite3_reset(st);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_finalize(st);
}

// A list view of the screen's size, shown offscreen.
struct Painted {
  ExpenseListView view;
  Painted() {
    view.resize(800, 700);
    view.show();
  }
};

void firstPaint(benchmark::State& state, const QList<Expense>* rows) {
  const AppLocalizationsEn en;
  for (auto _ : state) {
    Painted p;
    const ExpenseSummary summary = ExpenseSummary::of(*rows, shop().now);
    benchmark::DoNotOptimize(summary);
    p.view.expenseModel()->setExpenses(*rows, shop().now.date(), en);
    benchmark::DoNotOptimize(p.view.viewport()->grab());
  }
}
void paintOnly(benchmark::State& state, const QList<Expense>* rows) {
  Painted p;
  p.view.expenseModel()->setExpenses(*rows, shop().now.date(), AppLocalizationsEn());
  p.view.viewport()->grab();
  for (auto _ : state) benchmark::DoNotOptimize(p.view.viewport()->grab());
}
// Plain Qt: a list view over a string list of the same length, first painted. Its rows are of
// one height and it is told so (as a list that grows with the shop is), so it lays out no row
// it does not paint: a fair floor, not one that measures every row's size.
void firstPaintFloor(benchmark::State& state, const QList<Expense>* rows) {
  QStringList lines;
  for (const Expense& e : *rows) lines << e.description;
  for (auto _ : state) {
    QListView view;
    view.setUniformItemSizes(true);
    QStringListModel model(lines);
    view.setModel(&model);
    view.resize(800, 700);
    view.show();
    benchmark::DoNotOptimize(view.viewport()->grab());
  }
}

void searchKeystroke(benchmark::State& state) {
  ExpenseListState s;
  s.expenses = shop().year;
  Painted p;
  const AppLocalizationsEn en;
  p.view.expenseModel()->setExpenses(s.expenses, shop().now.date(), en);
  int i = 0;
  for (auto _ : state) {
    s.searchQuery = (i++ % 2) ? QStringLiteral("number 12") : QStringLiteral("number 1");
    p.view.expenseModel()->setExpenses(s.filtered(), shop().now.date(), en);
    benchmark::DoNotOptimize(p.view.viewport()->grab());
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  QApplication app(argc, argv);
  initializeInterleaved(argc, argv, 5);
  shop();
  auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
  ms(benchmark::RegisterBenchmark("expenses: getExpenses, 20,000", repositoryList));
  ms(benchmark::RegisterBenchmark("plain SQL: SELECT 20,000 into structs", repositoryListFloor));
  ms(benchmark::RegisterBenchmark("expenses: first paint, 1,000", firstPaint, &shop().thousand));
  ms(benchmark::RegisterBenchmark("expenses: first paint, 20,000", firstPaint, &shop().year));
  ms(benchmark::RegisterBenchmark("plain Qt: first paint, 20,000", firstPaintFloor, &shop().year));
  ms(benchmark::RegisterBenchmark("expenses: paint only, 1,000", paintOnly, &shop().thousand));
  ms(benchmark::RegisterBenchmark("expenses: paint only, 20,000", paintOnly, &shop().year));
  ms(benchmark::RegisterBenchmark("expenses: search keystroke, 20,000", searchKeystroke));
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d expenses; load %s\n", kExpenses, qPrintable(loadAverage()));
  struct Pair {
    const char* label;
    std::string ours, other;
  };
  const Pair pairs[] = {
      {"getExpenses vs plain SELECT (<= 2)", "expenses: getExpenses, 20,000", "plain SQL: SELECT 20,000 into structs"},
      {"first paint 20,000 vs plain Qt", "expenses: first paint, 20,000", "plain Qt: first paint, 20,000"},
      {"first paint 20,000 vs 1,000", "expenses: first paint, 20,000", "expenses: first paint, 1,000"},
      {"paint only 20,000 vs 1,000 (<= 1.5)", "expenses: paint only, 20,000", "expenses: paint only, 1,000"},
  };
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.other)) continue;
    const double o = reporter.ms[p.ours], f = reporter.ms[p.other];
    std::printf("%-40s %9.3f ms; against %9.3f ms; ratio %7.2f\n", p.label, o, f, o / f);
  }
  if (reporter.ms.count("expenses: search keystroke, 20,000"))
    std::printf("%-40s %9.3f ms (budget 16 ms)\n", "search keystroke, 20,000",
                reporter.ms["expenses: search keystroke, 20,000"]);
  return 0;
}
