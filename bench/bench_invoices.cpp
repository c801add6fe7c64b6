// The invoice list at a busy shop's size, 20,000 invoices in a real database file, each case beside
// its floor in the same run, interleaved. Every floor does its reading as a job on the database
// worker and hands its structs to the UI thread, as the app's reads are, and shows its rows in a
// plain QListView with uniform item sizes, as the app's list has, rows as tall as the app's cards.
// (a) The list's first page (100 rows) and a page at its far end, read into records, beside the
// same page read with one plain prepared SELECT into structs: a page deep in the list costs what
// the first does. (b) The screen opened cold (a fresh container over the file: the list's state
// made, its first page read and painted) beside the first page read with plain SQL and painted.
// (c) A chip chosen, to its first page painted, beside the same status's page read and painted.
// (d) Pull to refresh: the server's first page (20 invoices, one of them new) fetched, stored and
// the list shown again, beside the same page fetched by a plain QNetworkAccessManager, written
// with a plain prepared upsert in one transaction, and the first page read and painted.
// Every case and floor checks what it read and painted (a full page, the chip's status, the
// server's new invoice on top), and each floor's first rows are checked against ours.
// The longest event-loop block while the screen opens cold is printed after the table.
//
//   bench_invoices [google benchmark flags]
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "painted_rows.h"
#include "providers/invoice_provider.h"
#include "repositories/accounting_repository.h"
#include "screens/accounting/invoice_list_screen.h"
#include "screens/accounting/invoice_list_view.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"
#include "support/scripted_session.h"
#include "widgets/motion/motion.h"

namespace {

constexpr int kInvoices = 20000;
constexpr int kServerPage = 20;
const char* const kStatuses[] = {"issued", "draft", "paid", "cancelled"};
const QString kInvoicesPath = QStringLiteral("/api/v1/accounting/invoices");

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

QJsonObject toJson(const Invoice& v) {
  return QJsonObject{{"id", v.id},
                     {"tenant_id", v.tenantId},
                     {"status", v.status},
                     {"amount_due", v.amountDue},
                     {"amount_paid", v.amountPaid},
                     {"invoice_number", v.invoiceNumber ? QJsonValue(*v.invoiceNumber) : QJsonValue()},
                     {"customer_name", v.customerName ? QJsonValue(*v.customerName) : QJsonValue()},
                     {"issued_at", v.issuedAt->toUTC().toString(Qt::ISODate)},
                     {"due_at", v.dueAt->toUTC().toString(Qt::ISODate)}};
}

// The list's columns and order in one plain statement per status rank, each a range of the list's
// index, as the app's page reader reads them.
#define PLAIN_COLUMNS                                                                                          \
  "SELECT id, tenant_id, order_id, customer_id, customer_name, invoice_number, tra_receipt_number, status, " \
  "amount_due, amount_paid, issued_at, due_at, updated_at FROM local_invoices WHERE " ZORVEK_INVOICE_RANK_SQL   \
  " = ?1 "
#define PLAIN_ORDER " ORDER BY issued_at DESC, id DESC LIMIT 101"
// The first page: the newest issued invoices (5,000 of them, rank 0).
constexpr const char* kFirstPageSql = PLAIN_COLUMNS PLAIN_ORDER;
constexpr const char* kStatusPageSql = PLAIN_COLUMNS "AND +status = ?2" PLAIN_ORDER;
constexpr const char* kDeepPageSql = PLAIN_COLUMNS "AND (issued_at, id) < (?2, ?3)" PLAIN_ORDER;

struct PlainInvoice {
  std::string id, tenantId, orderId, customerId, customerName, invoiceNumber, traReceipt, status;
  double amountDue = 0, amountPaid = 0;
  int64_t issuedAt = 0, dueAt = 0, updatedAt = 0;
};

std::string text(sqlite3_stmt* st, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return t ? std::string(t) : std::string();
}

// A page read on the worker with one plain statement, its arguments bound by `bind` (no row when
// the statement cannot be made).
template <class Bind>
std::vector<PlainInvoice> plainPage(AppDatabase& db, const char* sql, Bind bind) {
  return dbJob(db, [sql, bind](DbJobContext& c) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db.getHandle(), sql, -1, &st, nullptr) != SQLITE_OK) return std::vector<PlainInvoice>{};
    bind(st);
    std::vector<PlainInvoice> rows;
    while (sqlite3_step(st) == SQLITE_ROW)
      rows.push_back(PlainInvoice{text(st, 0), text(st, 1), text(st, 2), text(st, 3), text(st, 4), text(st, 5),
                                  text(st, 6), text(st, 7), sqlite3_column_double(st, 8),
                                  sqlite3_column_double(st, 9), sqlite3_column_int64(st, 10),
                                  sqlite3_column_int64(st, 11), sqlite3_column_int64(st, 12)});
    sqlite3_finalize(st);
    return rows;
  });
}

struct Shop {
  AppWorld world;
  ScopedInstantMotion instant;
  QDateTime now = world.clock->now();
  QList<Invoice> year = yearOf(kInvoices, now);
  QList<Invoice> serverPage;  // the server's first page: one new invoice and 19 known ones
  QWidget window;
  InvoiceListScreen* screen = nullptr;
  int served = 0;

  Shop() {
    awaitTask(world.container->read(accountingRepositoryProvider).upsertInvoicesFromApi(lastingSession(), year),
              std::chrono::minutes(10));
    serve(0);
    showBenchWindow(window);
  }

  // The server's first page holds a new issued invoice, newer than every other, named by `n`.
  void serve(int n) {
    serverPage = year.mid(0, kServerPage - 1);
    Invoice fresh = year.first();
    fresh.id = QStringLiteral("server-%1").arg(n);
    fresh.issuedAt = now.addSecs(n + 1);
    serverPage.prepend(fresh);
    QJsonArray items;
    for (const Invoice& v : serverPage) items.append(toJson(v));
    world.server.onJson("GET", kInvoicesPath, 200, QJsonObject{{"items", items}, {"total", kInvoices + n + 1}});
  }

  // A fresh container over the same file, its session signed in and its database open: the
  // application after a restart, before the list is opened.
  void restart() {
    delete screen;
    screen = nullptr;
    world.open();
    world.store->setValue(QStringLiteral("access_token"), QStringLiteral("token-1"));
    world.store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t-1"));
    installScriptedSession(*world.container).publish(scripted_session::owner());
    dbJob(world.db(), [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); });
  }

  InvoiceListModel* model() const { return screen->listView()->invoiceModel(); }
  int painted() const { return paintedRows(*screen->listView()); }
  bool showsFirstRows(const QString& filter) const {
    const InvoiceListState& s = screen->notifier().state();
    return s.rowsFilter == filter && model()->rowCount() > 0;
  }

  // Builds the screen and waits for its first rows painted (the local page; the server's answer
  // comes after).
  void open() {
    screen = new InvoiceListScreen(*world.container);
    window.layout()->addWidget(screen);
    screen->show();
    spinUntil([this] { return showsFirstRows(QStringLiteral("all")); });
    window.repaint();
  }
  void settle() { spinUntil([this] { return !screen->notifier().hasRunningLoads(); }); }
  void ensureOpen() {
    if (screen) return;
    restart();
    open();
    settle();
  }

  // A chip chosen, to its first rows painted (its server half goes on after).
  void choose(const QString& chip) {
    screen->selectStatus(chip);
    spinUntil([&] { return showsFirstRows(chip); });
    window.repaint();
  }

  // Pull to refresh, as the list runs it: the server's page (one new invoice) stored, the list
  // shown again with it at the top.
  void refresh() {
    serve(++served);
    const QString fresh = serverPage.first().id;
    auto reload = screen->notifier().load();
    awaitTask(std::move(reload));
    spinUntil([&] { return model()->rowCount() > 0 && model()->invoiceAt(0).id == fresh; });
    window.repaint();
  }
};

LazyFixture<Shop> shops;
Shop& shop() { return shops.get(); }

// Plain rows as tall as the app's cards, so the floor paints as many rows as the app does.
class CardHighRows : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), InvoiceCardDelegate::kCardHeight};
  }
};

// The floor's list: a plain list view with uniform item sizes.
struct Floor {
  QWidget window;
  QListView* view = new QListView(&window);
  QStringListModel model;
  Floor() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(view);
    view->setItemDelegate(new CardHighRows(view));
    view->setUniformItemSizes(true);
    view->setModel(&model);
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
  }
  // Paints the rows; answers how many it laid out.
  int show(const std::vector<PlainInvoice>& rows) {
    QStringList lines;
    for (const PlainInvoice& r : rows) lines << QString::fromStdString(r.invoiceNumber + "  " + r.customerName);
    model.setStringList(lines);
    window.repaint();
    return paintedRows(*view);
  }
  // The server's page written as the app stores it: one upsert per invoice, one transaction.
  // Answers the rows written.
  int store(AppDatabase& db, const QList<Invoice>& page) {
    return dbJob(db, [&page](DbJobContext& c) {
      sqlite3* h = c.db.getHandle();
      sqlite3_stmt* st = nullptr;
      int written = 0;
      if (sqlite3_prepare_v2(
              h,
              "INSERT INTO local_invoices (id, tenant_id, customer_name, invoice_number, status, "
              "amount_due, amount_paid, issued_at, due_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
              "ON CONFLICT(id) DO UPDATE SET tenant_id = excluded.tenant_id, customer_name = "
              "excluded.customer_name, invoice_number = excluded.invoice_number, status = excluded.status, "
              "amount_due = excluded.amount_due, amount_paid = excluded.amount_paid, issued_at = "
              "excluded.issued_at, due_at = excluded.due_at",
              -1, &st, nullptr) != SQLITE_OK)
        return -1;
      sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (const Invoice& v : page) {
        const QByteArray id = v.id.toUtf8(), tenant = v.tenantId.toUtf8(), status = v.status.toUtf8();
        const QByteArray name = v.customerName.value_or(QString()).toUtf8();
        const QByteArray number = v.invoiceNumber.value_or(QString()).toUtf8();
        sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, tenant.constData(), int(tenant.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, status.constData(), int(status.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 6, v.amountDue);
        sqlite3_bind_double(st, 7, v.amountPaid);
        sqlite3_bind_int64(st, 8, v.issuedAt->toSecsSinceEpoch());
        sqlite3_bind_int64(st, 9, v.dueAt->toSecsSinceEpoch());
        if (sqlite3_step(st) == SQLITE_DONE) written += sqlite3_changes(h);
        sqlite3_reset(st);
      }
      if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) written = -1;
      sqlite3_finalize(st);
      return written;
    });
  }
};

LazyFixture<Floor> floors;
Floor& floorStage() { return floors.get(); }

void bindNothing(sqlite3_stmt* st) { sqlite3_bind_int(st, 1, 0); }
void bindIssued(sqlite3_stmt* st) {
  sqlite3_bind_int(st, 1, 0);
  sqlite3_bind_text(st, 2, "issued", -1, SQLITE_STATIC);
}

// Whether a plain page starts with `ids`, in their order.
template <class Rows>
bool startsWith(const std::vector<PlainInvoice>& plain, const Rows& ids) {
  if (ids.isEmpty() || plain.size() < size_t(ids.size())) return false;
  for (qsizetype i = 0; i < ids.size(); ++i)
    if (plain[size_t(i)].id != ids[i].id.toStdString()) return false;
  return true;
}

// (a) pages
void firstPage(benchmark::State& state) {
  AccountingRepository& repository = shop().world.container->read(accountingRepositoryProvider);
  QList<Invoice> rows;
  for (auto _ : state) {
    rows = awaitTask(repository.invoiceRows(std::nullopt, std::nullopt, InvoiceListNotifier::kPageSize)).invoices;
    if (!requireWork(state, rows.size() == InvoiceListNotifier::kPageSize, "a full first page")) return;
  }
  requireWork(state, startsWith(plainPage(shop().world.db(), kFirstPageSql, bindNothing), rows),
              "the floor's first page is ours");
}
void firstPageFloor(benchmark::State& state) {
  for (auto _ : state)
    if (!requireWork(state, plainPage(shop().world.db(), kFirstPageSql, bindNothing).size() == 101,
                     "a full first page"))
      return;
}
// The row before the list's last 100 invoices of a known status: the oldest cancelled ones
// (every fourth invoice, the last one the year's oldest).
const Invoice& deepRow() { return shop().year[kInvoices - 1 - 4 * 100]; }
std::vector<PlainInvoice> plainDeepPage() {
  const Invoice& after = deepRow();
  const qint64 at = after.issuedAt->toSecsSinceEpoch();
  const QByteArray id = after.id.toUtf8();
  return plainPage(shop().world.db(), kDeepPageSql, [&](sqlite3_stmt* st) {
    sqlite3_bind_int(st, 1, 3);
    sqlite3_bind_int64(st, 2, at);
    sqlite3_bind_text(st, 3, id.constData(), int(id.size()), SQLITE_STATIC);
  });
}
void deepPage(benchmark::State& state) {
  AccountingRepository& repository = shop().world.container->read(accountingRepositoryProvider);
  const auto after = AccountingRepository::invoicePageKey(deepRow());
  QList<Invoice> rows;
  for (auto _ : state) {
    rows = awaitTask(repository.invoiceRows(std::nullopt, after, InvoiceListNotifier::kPageSize)).invoices;
    if (!requireWork(state, rows.size() == InvoiceListNotifier::kPageSize, "a full last page")) return;
  }
  requireWork(state, startsWith(plainDeepPage(), rows), "the floor's last page is ours");
}
void deepPageFloor(benchmark::State& state) {
  for (auto _ : state)
    if (!requireWork(state, plainDeepPage().size() == 100, "a full last page")) return;
}

// (b) open cold
void screenOpen(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    state.PauseTiming();
    s.restart();
    state.ResumeTiming();
    s.open();
    state.PauseTiming();
    const bool painted = s.painted() >= 5;
    s.settle();
    state.ResumeTiming();
    if (!requireWork(state, painted, "the list paints its first rows")) return;
  }
}
void screenOpenFloor(benchmark::State& state) {
  for (auto _ : state)
    if (!requireWork(state, floorStage().show(plainPage(shop().world.db(), kFirstPageSql, bindNothing)) >= 5,
                     "the floor paints its first rows"))
      return;
}

// (c) a chip: "issued", from "all"
void chipSwitch(benchmark::State& state) {
  Shop& s = shop();
  s.ensureOpen();
  for (auto _ : state) {
    state.PauseTiming();
    s.choose(QStringLiteral("all"));
    s.settle();
    state.ResumeTiming();
    s.choose(QStringLiteral("issued"));
    state.PauseTiming();
    const bool issued = s.painted() >= 5 && s.model()->invoiceAt(0).status == QLatin1String("issued");
    s.settle();
    state.ResumeTiming();
    if (!requireWork(state, issued, "the list paints the issued invoices")) return;
  }
  s.choose(QStringLiteral("all"));
  s.settle();
}
void chipSwitchFloor(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<PlainInvoice> rows = plainPage(shop().world.db(), kStatusPageSql, bindIssued);
    if (!requireWork(state, !rows.empty() && rows.front().status == "issued" && floorStage().show(rows) >= 5,
                     "the floor paints the issued invoices"))
      return;
  }
}

// (d) pull to refresh: the rows shown read, the server's page fetched and stored, the rows read
// again and painted; the floor fetches the same page with a plain QNetworkAccessManager, upserts
// it, reads the page and paints it
void serverPageShown(benchmark::State& state) {
  Shop& s = shop();
  s.ensureOpen();
  for (auto _ : state) {
    s.refresh();
    if (!requireWork(state, s.painted() >= 5, "the list paints the server's page")) return;
  }
}
void serverPageShownFloor(benchmark::State& state) {
  Shop& s = shop();
  QNetworkAccessManager http;
  const QUrl url(s.world.server.baseUrl() + kInvoicesPath);
  for (auto _ : state) {
    QNetworkReply* reply = http.get(QNetworkRequest(url));
    spinUntil([reply] { return reply->isFinished(); });
    QList<Invoice> page;
    for (const QJsonValue& v : QJsonDocument::fromJson(reply->readAll()).object().value("items").toArray())
      page << Invoice::fromJson(v.toObject());
    reply->deleteLater();
    if (!requireWork(state, page.size() == kServerPage, "the server's page read") ||
        !requireWork(state, floorStage().store(s.world.db(), page) == kServerPage, "the server's page stored"))
      return;
    const std::vector<PlainInvoice> rows = plainPage(s.world.db(), kFirstPageSql, bindNothing);
    if (!requireWork(state, !rows.empty() && rows.front().id == page.first().id.toStdString(),
                     "the server's new invoice on top") ||
        !requireWork(state, floorStage().show(rows) >= 5, "the floor paints its first rows"))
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
      {"first page read", "invoices: first page read, 20,000", "plain SQL on the worker: first page, 20,000"},
      {"last page read", "invoices: last page read, 20,000", "plain SQL on the worker: last page, 20,000"},
      {"open cold to first rows painted", "invoices: open cold to first rows painted, 20,000",
       "plain: first page read and painted, 20,000"},
      {"chip to its rows painted", "invoices: chip to its rows painted, 20,000",
       "plain: status page read and painted, 20,000"},
      {"pull to refresh, server page shown", "invoices: pull to refresh to rows painted, 20,000",
       "plain: GET, 20 upserted, page read and painted, 20,000"},
  };
  auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
  ms(benchmark::RegisterBenchmark(pairs[0].ours.c_str(), firstPage));
  ms(benchmark::RegisterBenchmark(pairs[0].other.c_str(), firstPageFloor));
  ms(benchmark::RegisterBenchmark(pairs[1].ours.c_str(), deepPage));
  ms(benchmark::RegisterBenchmark(pairs[1].other.c_str(), deepPageFloor));
  ms(benchmark::RegisterBenchmark(pairs[2].ours.c_str(), screenOpen));
  ms(benchmark::RegisterBenchmark(pairs[2].other.c_str(), screenOpenFloor));
  ms(benchmark::RegisterBenchmark(pairs[3].ours.c_str(), chipSwitch));
  ms(benchmark::RegisterBenchmark(pairs[3].other.c_str(), chipSwitchFloor));
  ms(benchmark::RegisterBenchmark(pairs[4].ours.c_str(), serverPageShown));
  ms(benchmark::RegisterBenchmark(pairs[4].other.c_str(), serverPageShownFloor));
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The longest block of the event loop while the screen opens cold at 20,000, the server's page
  // stored and the list shown again included.
  {
    Shop& s = shop();
    s.restart();
    const OpeningBlock block = longestBlockOpening([&s] { s.open(); });
    std::printf("\nlongest block opening the list at 20,000: %.2f ms (idle before: %.2f ms; target < 16)\n",
                block.longestMs, block.idleMs);
  }
  floors.reset();  // widgets go before the application
  shops.reset();
  std::printf("%d invoices; load %s\n", kInvoices, qPrintable(loadAverage()));
  for (const Pair& p : pairs) reporter.printRatio(p.label, p.ours, p.other);
  if (reporter.ms.count(pairs[2].ours))
    std::printf("%-34s %9.3f ms (target < 50)\n", "open cold, first rows", reporter.ms[pairs[2].ours]);
  return benchExitCode();
}
