// The staff cache and list at 2,000 members. (a) getStaff beside a plain prepared SELECT into
// structs of the same ten columns the repository reads (the time as a plain integer), run as a job
// on the database worker whose structs are handed to the UI thread, as the repository's rows are
// (it once read nine columns on the UI thread through a second connection of its own); (b)
// upsertFromApi beside a plain prepared INSERT OR REPLACE in one transaction; (c) the
// members to the first painted list (model, delegate, one grab of the viewport) at 50 and 2,000,
// and the paint alone, which must not grow with the count. Each checks its work: every member
// read, every member written (the rows are marked stale before each upsert case), rows painted.
// The floor's plain connection is a bare one: the staff table has no trigger that would need the
// app's SQL functions, and every write is checked.
//
//   bench_staff [google benchmark flags]
#include <QApplication>
#include <QListView>

#include <QCoro/QCoroTask>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "painted_rows.h"
#include "repositories/staff_repository.h"
#include "screens/staff/staff_card_delegate.h"
#include "screens/staff/staff_list_model.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"

namespace {

constexpr int kMembers = 2000;

QList<StaffUser> team(int count) {
  QList<StaffUser> list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    StaffUser m;
    m.id = QStringLiteral("u-%1").arg(i);
    m.name = QStringLiteral("Member %1").arg(i, 5, 10, QLatin1Char('0'));
    if (i % 3) m.email = QStringLiteral("member%1@duka.co.tz").arg(i);
    if (i % 2) m.phoneNumber = QStringLiteral("2557%1").arg(10000000 + i);
    m.staffId = QStringLiteral("STF-%1").arg(i, 6, 10, QLatin1Char('0'));
    m.branchId = QStringLiteral("b-1");
    m.role = QStringLiteral("staff");
    m.isActive = i % 7 != 0;
    m.mustChangePassword = i % 5 == 0;
    m.permissions = {QStringLiteral("sales:view")};
    list << m;
  }
  return list;
}

struct Shop {
  AppWorld world;
  QList<StaffUser> all = team(kMembers);
  QList<StaffUser> fifty = all.mid(0, 50);
  sqlite3* plain = nullptr;

  Shop() {
    awaitTask(world.container->read(staffRepositoryProvider).upsertFromApi(lastingSession(), all));
    requireWork(sqlite3_open(world.path.toUtf8().constData(), &plain) == SQLITE_OK, "the plain connection opened");
    sqlite3_busy_timeout(plain, 5000);
  }
  ~Shop() { sqlite3_close(plain); }
  // Marks every member's row stale, so an upsert that writes nothing is seen; answers the rows
  // still stale.
  int markStale() { return stale("UPDATE local_staff_members SET role = 'stale'"); }
  int stillStale() { return stale("SELECT COUNT(*) FROM local_staff_members WHERE role = 'stale'"); }

 private:
  int stale(const char* sql) {
    return dbJob(world.db(), [sql](DbJobContext& c) {
      SQLite::Statement st(c.db, sql);
      return st.executeStep() ? st.getColumn(0).getInt() : c.db.getChanges();
    });
  }
};

Shop& shop() {
  static Shop s;
  return s;
}

struct PlainMember {
  std::string id, name, email, phone, staffId, branchId, role;
  bool active = true, mustChange = false;
  sqlite3_int64 updatedAt = 0;
};

std::string text(sqlite3_stmt* st, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return t ? std::string(t) : std::string();
}

void getStaff(benchmark::State& state) {
  StaffRepository& repository = shop().world.container->read(staffRepositoryProvider);
  for (auto _ : state) {
    const QList<StaffUser> list = awaitTask(repository.getStaff());
    if (!requireWork(state, list.size() == kMembers, "every member read")) return;
  }
}
void getStaffFloor(benchmark::State& state) {
  for (auto _ : state) {
    auto read = [](DbJobContext& c) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(c.db.getHandle(),
                         "SELECT id, name, email, phone_number, staff_id, branch_id, role, is_active, "
                         "must_change_password, updated_at FROM local_staff_members ORDER BY name",
                         -1, &st, nullptr);
      std::vector<PlainMember> rows;
      while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back(PlainMember{text(st, 0), text(st, 1), text(st, 2), text(st, 3), text(st, 4), text(st, 5),
                                   text(st, 6), sqlite3_column_int(st, 7) != 0, sqlite3_column_int(st, 8) != 0,
                                   sqlite3_column_int64(st, 9)});
      sqlite3_finalize(st);
      return rows;
    };
    const std::vector<PlainMember> rows = dbJob(shop().world.db(), read);
    if (!requireWork(state, rows.size() == size_t(kMembers), "every member read")) return;
  }
}

void upsert(benchmark::State& state) {
  StaffRepository& repository = shop().world.container->read(staffRepositoryProvider);
  if (!requireWork(state, shop().markStale() == kMembers, "the rows marked stale")) return;
  for (auto _ : state) awaitTask(repository.upsertFromApi(lastingSession(), shop().all));
  requireWork(state, shop().stillStale() == 0, "every member written");
}
void upsertFloor(benchmark::State& state) {
  sqlite3* db = shop().plain;
  if (!requireWork(state, shop().markStale() == kMembers, "the rows marked stale")) return;
  sqlite3_stmt* st = nullptr;
  const int prepared =
      sqlite3_prepare_v2(db,
                         "INSERT INTO local_staff_members (id, name, email, phone_number, staff_id, branch_id, role,"
                         " is_active, must_change_password, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                         " ON CONFLICT(id) DO UPDATE SET name = excluded.name, email = excluded.email,"
                         " phone_number = excluded.phone_number, staff_id = excluded.staff_id,"
                         " branch_id = excluded.branch_id, role = excluded.role, is_active = excluded.is_active,"
                         " must_change_password = excluded.must_change_password, updated_at = excluded.updated_at",
                         -1, &st, nullptr);
  if (!requireWork(state, prepared == SQLITE_OK, sqlite3_errmsg(db))) return;
  const auto bindText = [st](int i, const std::optional<QString>& v) {
    if (v) {
      const QByteArray utf8 = v->toUtf8();
      sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(st, i);
    }
  };
  for (auto _ : state) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int written = 0;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const StaffUser& m : shop().all) {
      bindText(1, m.id);
      bindText(2, m.name);
      bindText(3, m.email);
      bindText(4, m.phoneNumber);
      bindText(5, m.staffId);
      bindText(6, m.branchId);
      bindText(7, m.role);
      sqlite3_bind_int(st, 8, m.isActive);
      sqlite3_bind_int(st, 9, m.mustChangePassword);
      sqlite3_bind_int64(st, 10, now);
      if (sqlite3_step(st) == SQLITE_DONE) written += sqlite3_changes(db);
      sqlite3_reset(st);
    }
    const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!requireWork(state, committed && written == kMembers, "every member written")) break;
  }
  sqlite3_finalize(st);
  requireWork(state, shop().stillStale() == 0, "every member written");
}

// The staff list's view of the screen's size, shown offscreen.
struct Painted {
  QListView view;
  StaffListModel model;
  Painted() {
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.setItemDelegate(new StaffCardDelegate(&view));
    view.resize(1080, 700);
    view.show();
  }
};

void firstPaint(benchmark::State& state, const QList<StaffUser>* rows) {
  for (auto _ : state) {
    Painted p;
    p.model.setMembers(*rows, {});
    const QPixmap shot = p.view.viewport()->grab();
    benchmark::DoNotOptimize(shot);
    if (!requireWork(state, !shot.isNull() && paintedRows(p.view) >= 5, "the members painted")) return;
  }
}
void paintOnly(benchmark::State& state, const QList<StaffUser>* rows) {
  Painted p;
  p.model.setMembers(*rows, {});
  p.view.viewport()->grab();
  if (!requireWork(state, paintedRows(p.view) >= 5, "the members laid out")) return;
  for (auto _ : state) {
    const QPixmap shot = p.view.viewport()->grab();
    benchmark::DoNotOptimize(shot);
    if (!requireWork(state, !shot.isNull(), "the members painted")) return;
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
  ms(benchmark::RegisterBenchmark("staff: getStaff, 2,000", getStaff));
  ms(benchmark::RegisterBenchmark("plain SQL: SELECT 2,000 into structs", getStaffFloor));
  ms(benchmark::RegisterBenchmark("staff: upsertFromApi, 2,000", upsert));
  ms(benchmark::RegisterBenchmark("plain SQL: upsert 2,000, one transaction", upsertFloor));
  ms(benchmark::RegisterBenchmark("staff: first paint, 50", firstPaint, &shop().fifty));
  ms(benchmark::RegisterBenchmark("staff: first paint, 2,000", firstPaint, &shop().all));
  ms(benchmark::RegisterBenchmark("staff: paint only, 50", paintOnly, &shop().fifty));
  ms(benchmark::RegisterBenchmark("staff: paint only, 2,000", paintOnly, &shop().all));
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d members; load %s\n", kMembers, qPrintable(loadAverage()));
  struct Pair {
    const char* label;
    std::string ours, other;
  };
  const Pair pairs[] = {
      {"getStaff vs plain SELECT (<= 2)", "staff: getStaff, 2,000", "plain SQL: SELECT 2,000 into structs"},
      {"upsertFromApi vs plain INSERT (<= 1.5)", "staff: upsertFromApi, 2,000",
       "plain SQL: upsert 2,000, one transaction"},
      {"first paint 2,000 vs 50", "staff: first paint, 2,000", "staff: first paint, 50"},
      {"paint only 2,000 vs 50 (<= 1.5)", "staff: paint only, 2,000", "staff: paint only, 50"},
  };
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.other)) continue;
    const double o = reporter.ms[p.ours], f = reporter.ms[p.other];
    std::printf("%-42s %9.3f ms; against %9.3f ms; ratio %7.2f\n", p.label, o, f, o / f);
  }
  return benchExitCode();
}
