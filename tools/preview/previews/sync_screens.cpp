// Pictures of the sync errors list (with seeded rows, and empty) and of the conflict sheet.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include "database/daos/sync_dao.h"
#include "database/query.h"
#include "platform/provider_container.h"
#include "preview_registry.h"
#include "platform/detach.h"
#include "repositories/database_providers.h"
#include "providers/navigation_provider.h"
#include "screens/shell/main_layout.h"
#include "screens/sync/conflict_sheet.h"
#include "screens/sync/sync_errors_screen.h"
#include "services/connectivity_service.h"
#include "sync/sync_engine.h"
#include "support/await_task.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"

namespace {

// One queue entry to seed, given as plain C strings. An error whose first character is zero
// becomes no error message, and ageSeconds is counted back from a shared "now" to give the row's
// creation time.
struct SeedRow {
  const char* entityType;
  const char* method;
  const char* endpoint;
  SyncQueueStatus status;
  const char* error;
  qint64 ageSeconds;
};

// Inserts every row inside one database job, in the order given. The lambda captures `rows` by
// value, so the job owns its own vector for as long as the database runs it. Callers must wait on
// the returned task before reading the rows back.
QCoro::Task<void> seed(AppDatabase* db, std::vector<SyncQueueCompanion> rows) {
  auto job = [rows](DbJobContext& c) {
    for (const auto& row : rows) query::insert(c, row);
  };
  co_await db->run(std::move(job));
}

// A database of its own in a folder that lives as long as the preview, holding `rows`.
void useSeededDatabase(ProviderContainer& container, const std::vector<SeedRow>& rows) {
  // Static, so one folder serves every call and outlives the preview. Each call takes a fresh UUID
  // file name, so previews in the same run never share rows.
  static TempDir dir;
  const QString file = dir.file(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".db");
  container.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  // One instant is used for every row. For example, ageSeconds 7200 gives createdAt two hours
  // before now, and every row is due for retry at now.
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<SyncQueueCompanion> records;
  for (const SeedRow& r : rows) {
    // Failed rows get attemptCount 7 and all other statuses get 0. The status enum is stored as
    // its integer value.
    records.push_back(SyncQueueCompanion{
        .operationId = QUuid::createUuid().toString(QUuid::WithoutBraces),
        .branchId = QStringLiteral("b1"),
        .entityType = QString::fromLatin1(r.entityType),
        .entityLocalId = QUuid::createUuid().toString(QUuid::WithoutBraces),
        .httpMethod = QString::fromLatin1(r.method),
        .endpoint = QString::fromLatin1(r.endpoint),
        .payloadJson = QStringLiteral("{}"),
        .attemptCount = qint64(r.status == SyncQueueStatus::failed ? 7 : 0),
        .status = qint64(r.status),
        .errorMessage = *r.error ? std::optional<QString>(QString::fromUtf8(r.error)) : std::nullopt,
        .createdAt = now.addSecs(-r.ageSeconds),
        .nextRetryAt = now});
  }
  // Blocks until the inserts finish, so a screen built afterwards finds the seeded rows on its
  // first load.
  awaitTask(seed(&container.read(appDatabaseProvider), std::move(records)));
}

// The screen, shown once so that its list has loaded before the picture is taken.
QWidget* loadedScreen(ProviderContainer& container, int width, int height) {
  // A height of 0 or less falls back to 800. The screen is shown first, and then polled for up to
  // five seconds until the "syncErrorsStates" child's currentIndex moves past 0. This way the
  // picture is not taken while the list is still at index 0.
  auto* screen = new SyncErrorsScreen(container);
  screen->resize(width, height > 0 ? height : 800);
  screen->show();
  waitUntil([screen] { return screen->findChild<QWidget*>("syncErrorsStates")->property("currentIndex").toInt() > 0; },
            std::chrono::seconds(5));
  return screen;
}

// Stands in for a page behind the conflict sheet. The minimum height of 640 leaves the sheet room
// to open. Auto-fill is what makes the palette's Window colour actually paint.
QWidget* backdrop() {
  auto* page = new QWidget;
  page->setMinimumHeight(640);
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, appBackground(page));
  page->setPalette(pal);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(32, 32, 32, 32);
  auto* heading = new QLabel(QStringLiteral("Home"), page);
  heading->setFont(AppTypography::headlineSmall().font());
  layout->addWidget(heading);
  layout->addStretch(1);
  return page;
}

}  // namespace

// Three rows: a failed sale with a long, multi-clause error that exercises wrapping, two hours
// old; a conflict five minutes old; and a failed movement with no message, three days old.
ZORVEK_PREVIEW("sync-errors") {
  useSeededDatabase(*preview.container,
                    {{"sale_order", "POST", "/sales/orders", SyncQueueStatus::failed,
                      "Bad response: the server answered 422 Unprocessable Entity (the request was invalid). "
                      "total_amount: must equal the sum of the line totals; items[1].product_id: no such product "
                      "in this branch; customer_id: the customer is archived and cannot take new credit sales.",
                      2 * 3600},
                     {"customer", "PUT", "/customers/0b5c6d1e", SyncQueueStatus::conflict,
                      "Bad response: the server answered 409 Conflict (the record changed on the server).", 5 * 60},
                     {"stock_movement", "PATCH", "/inventory/movements/3f1a", SyncQueueStatus::failed, "", 3 * 86400}});
  return loadedScreen(*preview.container, preview.width, preview.height);
}

// No rows are seeded, so the wait in loadedScreen ends on whatever index the screen shows for an
// empty queue.
ZORVEK_PREVIEW("sync-errors-empty") {
  useSeededDatabase(*preview.container, {});
  return loadedScreen(*preview.container, preview.width, preview.height);
}

namespace {
// Opens a sheet for a made-up conflict with id 1 on "sale_order" over `page`. Awaiting the result
// keeps the coroutine alive until the sheet closes.
QCoro::Task<> openConflictSheet(QWidget* page) {
  auto opened = showAppBottomSheet<bool>(page, new ConflictSheet(ConflictEvent{1, QStringLiteral("sale_order")}, {}, {}),
                                         ConflictSheet::sheetOptions());
  co_await std::move(opened);
}
}  // namespace

ZORVEK_PREVIEW("conflict-sheet") {
  QWidget* page = backdrop();
  // The zero-delay timer opens the sheet only once the event loop runs, after the page has been
  // returned to the registry. detach starts the task without waiting on it and labels it with the
  // given text.
  QTimer::singleShot(0, page, [page] {
    detach(openConflictSheet(page), QStringLiteral("conflict sheet preview"));
  });
  return page;
}

// The home page as the route shows it: the sheet of a conflict the engine announced, over the
// main layout of an owner.
ZORVEK_PREVIEW("conflict-sheet-home") {
  ProviderContainer& c = *preview.container;
  useSeededDatabase(c, {});
  // A fake monitor that reports Wi-Fi, so the home page is built with a connection present.
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  monitor->kinds = {ConnectionKind::wifi};
  c.overrideProvider(connectivityMonitorProvider,
                     [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
  // The owner session is published before makeHomePage, so the page is built for that session.
  installScriptedSession(c).publish(scripted_session::owner());
  QWidget* home = makeHomePage(c);
  SyncEngine* engine = &c.read(syncEngineProvider);
  // The conflict signal is deferred to the event loop, so it fires only after the home page exists
  // and its connections are in place.
  QTimer::singleShot(0, home, [engine] { emit engine->conflicts(ConflictEvent{1, QStringLiteral("customer")}); });
  return home;
}
