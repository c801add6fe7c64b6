// The invoice list at a busy shop's size. (a) The repository's whole local list of 20,000
// invoices beside a plain prepared SELECT into structs; (b) invoices in memory to the first
// painted list (order, model and one grab of the viewport) at 1,000 and 20,000, and the paint
// alone, which must not grow with the count; (c) the UI thread's share of a chip switch over
// 20,000 (the new filter's rows ordered, the model reset and the list painted).
//
//   bench_invoices [google benchmark flags]
#include <QApplication>
#include <QStringListModel>

#include <QCoro/QCoroTask>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "providers/invoice_provider.h"
#include "repositories/accounting_repository.h"
#include "screens/accounting/invoice_list_view.h"
#include "support/app_world.h"

namespace {

constexpr int kInvoices = 20000;

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

const char* const kStatuses[] = {"issued", "draft", "paid", "cancelled"};

// A year of invoices over four statuses, newest first; every tenth without a number.
QList<Invoice> yearOf(int count, const QDateTime& now) {
  QList<Invoice> list;
  list.reserve(count);
  const qint64 step = 365LL * 24 * 3600 / count;
  for (int i = 0; i < count; ++i) {
    Invoice v;
    v.id = QStringLiteral("inv-%1-7d1e-4c2a").arg(i, 6, 10, QLatin1Char('0'));
    v.tenantId = QStringLiteral("t-1");
    v.customerName = QStringLiteral("Customer %1").arg(i % 300);
    if (i % 10) v.invoiceNumber = QStringLiteral("INV-%1").arg(i, 6, 10, QLatin1Char('0'));
    v.status = QLatin1String(kStatuses[i % 4]);
    v.amountDue = 1000.0 + i % 500;
    v.amountPaid = i % 4 == 2 ? v.amountDue : 0.0;
    v.issuedAt = now.addSecs(-qint64(i) * step);
    v.dueAt = v.issuedAt->addDays(30);
    list << v;
  }
  return list;
}

struct Shop {
  AppWorld world;
  QDateTime now = world.clock->now();
  QList<Invoice> year = yearOf(kInvoices, now);
  QList<Invoice> thousand = year.mid(0, 1000);
  sqlite3* plain = nullptr;

  Shop() {
    QCoro::waitFor(world.container->read(accountingRepositoryProvider).upsertInvoicesFromApi(year));
    sqlite3_open(world.path.toUtf8().constData(), &plain);
    sqlite3_busy_timeout(plain, 5000);
  }
  ~Shop() { sqlite3_close(plain); }
};

Shop& shop() {
  static Shop s;
  return s;
}

struct PlainInvoice {
  std::string id, tenantId, orderId, customerId, customerName, invoiceNumber, traReceipt, status;
  double amountDue = 0, amountPaid = 0;
  int64_t issuedAt = 0, dueAt = 0, updatedAt = 0;
};

std::string text(sqlite3_stmt* st, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return t ? std::string(t) : std::string();
}

void repositoryList(benchmark::State& state) {
  AccountingRepository& repository = shop().world.container->read(accountingRepositoryProvider);
  for (auto _ : state) {
    const QList<Invoice> list = QCoro::waitFor(repository.getInvoices());
    if (list.size() != kInvoices) state.SkipWithError("wrong count");
  }
}
void repositoryListFloor(benchmark::State& state) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(shop().plain,
                     "SELECT id, tenant_id, order_id, customer_id, customer_name, invoice_number, tra_receipt_number, "
                     "status, amount_due, amount_paid, issued_at, due_at, updated_at FROM local_invoices "
                     "ORDER BY issued_at DESC",
                     -1, &st, nullptr);
  for (auto _ : state) {
    std::vector<PlainInvoice> rows;
    while (sqlite3_step(st) == SQLITE_ROW)
      rows.push_back(PlainInvoice{text(st, 0), text(st, 1), text(st, 2), text(st, 3), text(st, 4), text(st, 5),
                                  text(st, 6), text(st, 7), sqlite3_column_double(st, 8),
                                  sqlite3_column_double(st, 9), sqlite3_column_int64(st, 10),
                                  sqlite3_column_int64(st, 11), sqlite3_column_int64(st, 12)});
    sqlite3_reset(st);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_finalize(st);
}

// A list view of the screen's size, shown offscreen.
struct Painted {
  InvoiceListView view;
  Painted() {
    view.resize(800, 700);
    view.show();
  }
};

void firstPaint(benchmark::State& state, const QList<Invoice>* rows) {
  for (auto _ : state) {
    Painted p;
    p.view.invoiceModel()->setInvoices(InvoiceListNotifier::sorted(*rows));
    benchmark::DoNotOptimize(p.view.viewport()->grab());
  }
}
void paintOnly(benchmark::State& state, const QList<Invoice>* rows) {
  Painted p;
  p.view.invoiceModel()->setInvoices(InvoiceListNotifier::sorted(*rows));
  p.view.viewport()->grab();
  for (auto _ : state) benchmark::DoNotOptimize(p.view.viewport()->grab());
}
// Plain Qt: a list view over a string list of the same length, first painted.
void firstPaintFloor(benchmark::State& state, const QList<Invoice>* rows) {
  QStringList lines;
  for (const Invoice& v : *rows) lines << v.id;
  for (auto _ : state) {
    QListView view;
    QStringListModel model(lines);
    view.setModel(&model);
    view.resize(800, 700);
    view.show();
    benchmark::DoNotOptimize(view.viewport()->grab());
  }
}

// What the UI thread does when a chip's rows arrive: "all" and "issued" in turn.
void chipSwitch(benchmark::State& state) {
  const QList<Invoice>& all = shop().year;
  QList<Invoice> issued;
  for (const Invoice& v : all)
    if (v.status == QLatin1String("issued")) issued << v;
  Painted p;
  p.view.invoiceModel()->setInvoices(InvoiceListNotifier::sorted(all));
  int i = 0;
  for (auto _ : state) {
    p.view.invoiceModel()->setInvoices(InvoiceListNotifier::sorted((i++ % 2) ? all : issued));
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
  ms(benchmark::RegisterBenchmark("invoices: getInvoices, 20,000", repositoryList));
  ms(benchmark::RegisterBenchmark("plain SQL: SELECT 20,000 into structs", repositoryListFloor));
  ms(benchmark::RegisterBenchmark("invoices: first paint, 1,000", firstPaint, &shop().thousand));
  ms(benchmark::RegisterBenchmark("invoices: first paint, 20,000", firstPaint, &shop().year));
  ms(benchmark::RegisterBenchmark("plain Qt: first paint, 20,000", firstPaintFloor, &shop().year));
  ms(benchmark::RegisterBenchmark("invoices: paint only, 1,000", paintOnly, &shop().thousand));
  ms(benchmark::RegisterBenchmark("invoices: paint only, 20,000", paintOnly, &shop().year));
  ms(benchmark::RegisterBenchmark("invoices: chip switch, 20,000", chipSwitch));
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d invoices; load %s\n", kInvoices, qPrintable(loadAverage()));
  struct Pair {
    const char* label;
    std::string ours, other;
  };
  const Pair pairs[] = {
      {"getInvoices vs plain SELECT (<= 2)", "invoices: getInvoices, 20,000", "plain SQL: SELECT 20,000 into structs"},
      {"first paint 20,000 vs plain Qt", "invoices: first paint, 20,000", "plain Qt: first paint, 20,000"},
      {"first paint 20,000 vs 1,000", "invoices: first paint, 20,000", "invoices: first paint, 1,000"},
      {"paint only 20,000 vs 1,000 (<= 1.5)", "invoices: paint only, 20,000", "invoices: paint only, 1,000"},
  };
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.other)) continue;
    const double o = reporter.ms[p.ours], f = reporter.ms[p.other];
    std::printf("%-40s %9.3f ms; against %9.3f ms; ratio %7.2f\n", p.label, o, f, o / f);
  }
  if (reporter.ms.count("invoices: chip switch, 20,000"))
    std::printf("%-40s %9.3f ms (budget 16 ms)\n", "chip switch, 20,000", reporter.ms["invoices: chip switch, 20,000"]);
  return 0;
}
