// Pictures of the more tab inside the main layout: an owner, a staff member without reports,
// the sync section with writes waiting and failed, and the sign-out sheet.
#include <QTimer>
#include <QUuid>

#include <vector>

#include "database/daos/sync_dao.h"
#include "database/query.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "preview_registry.h"
#include "providers/navigation_provider.h"
#include "providers/sync_count_provider.h"
#include "repositories/database_providers.h"
#include "screens/more/more_tab.h"
#include "screens/more/sign_out_sheet.h"
#include "screens/shell/main_layout.h"
#include "services/connectivity_service.h"
#include "support/await_task.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

QCoro::Task<void> insertRows(AppDatabase* db, std::vector<SyncQueueCompanion> rows) {
  auto job = [rows](DbJobContext& c) {
    for (const auto& row : rows) query::insert(c, row);
  };
  co_await db->run(std::move(job));
}

// A database of its own (in a folder that lives as long as the preview) whose queue holds rows
// of these statuses.
void useQueue(ProviderContainer& c, const std::vector<SyncQueueStatus>& statuses) {
  static TempDir dir;
  const QString file = dir.file(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".db");
  c.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<SyncQueueCompanion> rows;
  for (SyncQueueStatus status : statuses)
    rows.push_back(SyncQueueCompanion{.operationId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                      .branchId = QStringLiteral("b-1"),
                                      .entityType = QStringLiteral("sale_order"),
                                      .entityLocalId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                      .httpMethod = QStringLiteral("POST"),
                                      .endpoint = QStringLiteral("/sales/orders"),
                                      .payloadJson = QStringLiteral("{}"),
                                      .status = qint64(status),
                                      .createdAt = now,
                                      .nextRetryAt = now.addSecs(3600)});
  awaitTask(insertRows(&c.read(appDatabaseProvider), std::move(rows)));
}

// The main layout on its last tab, offline (so no pass empties the queue behind the picture).
QWidget* moreTab(const PreviewContext& preview, const AuthState& session) {
  ProviderContainer& c = *preview.container;
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  monitor->kinds = {ConnectionKind::none};
  c.overrideProvider(connectivityMonitorProvider,
                     [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
  installScriptedSession(c).publish(session);
  c.read(navigationStyleProvider).setStyle(NavigationStyle::sidebar);
  c.read(bottomNavIndexProvider).setValue(int(mainTabsFor(session).size()) - 1);
  auto* layout = new MainLayout(c);
  // Both counts have answered before the picture.
  auto& pending = c.read(pendingSyncCountProvider);
  auto& failed = c.read(failedSyncCountProvider);
  waitUntil([&] { return pending.hasCounted() && failed.hasCounted(); }, std::chrono::seconds(3));
  return layout;
}

QCoro::Task<> askToSignOut(QWidget* context) {
  auto ask = SignOutSheet::ask(context);
  co_await std::move(ask);
}

AuthState ownerWithContacts() {
  AuthState owner = scripted_session::owner();
  owner.user->email = QStringLiteral("asha@duka.co.tz");
  return owner;
}

}  // namespace

ZORVEK_PREVIEW("more") {
  useQueue(*preview.container, {});
  return moreTab(preview, ownerWithContacts());
}

// Three writes waiting to go (one of them in flight) and two that need the user.
ZORVEK_PREVIEW("more-sync") {
  useQueue(*preview.container, {SyncQueueStatus::pending, SyncQueueStatus::inFlight, SyncQueueStatus::waitingRetry,
                                SyncQueueStatus::failed, SyncQueueStatus::conflict});
  return moreTab(preview, ownerWithContacts());
}

// A cashier who may sell but not see reports: no owner rows, no "Reports".
ZORVEK_PREVIEW("more-staff") {
  useQueue(*preview.container, {});
  AuthState staff = scripted_session::signedIn(QStringLiteral("staff"), {QStringLiteral("sales:view")});
  staff.user->phoneNumber = QStringLiteral("+255 754 123 456");
  return moreTab(preview, staff);
}

ZORVEK_PREVIEW("more-sign-out") {
  useQueue(*preview.container, {});
  QWidget* layout = moreTab(preview, ownerWithContacts());
  QTimer::singleShot(0, layout, [layout] { detach(askToSignOut(layout), QStringLiteral("preview sheet")); });
  return layout;
}
