// Pictures of the audit log fed by a local fake server, so the real loading code runs: the list,
// the empty list, a filtered list, and an entry of each shape of change map.
#include <QDateTime>

#include <memory>

#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "preview_registry.h"
#include "providers/audit_log_provider.h"
#include "screens/audit/audit_log_detail_screen.h"
#include "screens/audit/audit_log_screen.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

// Built on first use and shared by every preview here; list and detail script their path on it
// before the screen is made.
FakeServer& server() {
  static FakeServer instance;
  return instance;
}

// A response with only the body set; its other fields keep FakeResponse's defaults.
FakeResponse raw(QByteArray body) {
  FakeResponse r;
  r.body = std::move(body);
  return r;
}

// Wraps the UTF-8 text in double quotes as is, so the texts passed here must hold no quote or
// backslash.
QByteArray quoted(const QString& text) { return "\"" + text.toUtf8() + "\""; }

QByteArray entry(int i, const char* action, const char* user, const char* summary, const QByteArray& changes,
                 bool withIp = true, bool withAgent = true) {
  // Times spread by the square of i: i = 0 is 7 minutes ago, 1 is 48, 2 is 171, 3 is 376.
  const QString at = QDateTime::currentDateTimeUtc().addSecs(-60LL * (7 + i * i * 41)).toString(Qt::ISODate);
  // The entry is built as JSON text: a null user, or withIp or withAgent false, writes a JSON
  // null; id and resource id follow i, so i = 1 gives audit-1 and prod-101.
  return "{\"id\":" + quoted(QStringLiteral("audit-%1").arg(i)) + ",\"tenant_id\":\"t-1\",\"user_id\":\"u-1\"," +
         "\"user_name\":" + (user ? quoted(QString::fromUtf8(user)) : QByteArray("null")) + ",\"action\":" +
         quoted(action) + ",\"resource_type\":\"product\",\"resource_id\":" +
         quoted(QStringLiteral("prod-%1").arg(100 + i)) + ",\"summary\":" + quoted(QString::fromUtf8(summary)) +
         ",\"changes\":" + changes + ",\"ip_address\":" + (withIp ? QByteArray("\"196.249.10.20\"") : "null") +
         ",\"user_agent\":" + (withAgent ? QByteArray("\"Zorvek/1.4 (Linux; desktop)\"") : "null") +
         ",\"created_at\":" + quoted(at) + "}";
}

// Three shapes of change map: a whole snapshot with nested array, object and null values; a before
// and after object pair; and per-field before/after pairs mixed with plain values.
const QByteArray kSnapshot =
    R"({"snapshot":{"name":"Sukari 1kg","selling_price":3200,"is_active":true,"tags":["dry","bulk"],"expiry_date":null,"location":{"zone":"B","aisle":3}}})";
const QByteArray kBeforeAfter =
    R"({"before":{"selling_price":3000,"name":"Sukari","reorder_level":5},"after":{"selling_price":3200,"name":"Sukari 1kg","reorder_level":5,"stock_quantity":40.5}})";
const QByteArray kFields =
    R"({"status":{"before":"pending","after":"cancelled"},"reason":"Customer left","items":[],"is_paid":{"before":false,"after":true},"permissions":{"before":["sales:view"],"after":["sales:view","inventory:edit"]}})";

// Ten entries, one per action and summary; users cycle with i % 4, so entries 2 and 6 have a null
// user name, and no entry carries changes.
QByteArray listOf(bool empty) {
  if (empty) return R"({"items":[],"total":0})";
  const char* actions[] = {"create", "update", "delete", "archive", "cancel", "issue", "login", "password_changed",
                           "permissions_changed", "export"};
  const char* users[] = {"Asha Mushi", "Juma Said", nullptr, "neema Kweka"};
  const char* summaries[] = {"Created product Sukari 1kg", "Changed the price of Sukari 1kg",
                             "Deleted customer Baraka Mushi", "Archived product Mtindi 250ml",
                             "Cancelled order SO-0042", "Issued invoice INV-0007", "Signed in",
                             "Changed own password", "Gave Juma inventory:edit", "Exported the sales report"};
  QByteArray items;
  for (int i = 0; i < 10; ++i) {
    if (i) items += ',';
    items += entry(i, actions[i], users[i % 4], summaries[i], "null");
  }
  return "{\"items\":[" + items + "],\"total\":10}";
}

void wire(ProviderContainer& c) {
  installScriptedSession(c).publish(scripted_session::owner());
  // Each time the provider is built it gets a client aimed at the fake server with an in-memory
  // secure store.
  c.overrideProvider(auditLogServiceProvider, [](ProviderContainer&) {
    auto client = std::make_shared<ApiClient>(
        ApiClient::Options{server().baseUrl(), std::chrono::seconds(5), std::chrono::seconds(5)},
        SecureStorageService(std::make_shared<InMemorySecureStore>()));
    return std::make_shared<AuditLogService>(client);
  });
}

QWidget* list(const PreviewContext& preview, bool empty, bool filtered) {
  ProviderContainer& c = *preview.container;
  // Scripted before wire and the screen so the first fetch already finds the answer.
  server().onResponse("GET", "/api/v1/audit-logs", raw(listOf(empty)));
  wire(c);
  auto* page = new AuditLogScreen(c);
  AuditLogNotifier& log = c.read(auditLogProvider);
  // Waits up to 5 s for the first load before any filter is applied.
  waitUntil([&] { return !log.state().isLoading; }, std::chrono::seconds(5));
  if (filtered) {
    // Seven calendar days back to today's last second: from six days ago at 00:00 to today at
    // 23:59:59, with action delete.
    const QDateTime start(QDate::currentDate().addDays(-6), QTime(0, 0));
    const QDateTime end(QDate::currentDate(), QTime(23, 59, 59));
    log.setFilters(log.state().filters.copyWith({.action = QStringLiteral("delete"), .startDate = start, .endDate = end}));
    // Waits again so the filtered load can finish before the picture.
    waitUntil([&] { return !log.state().isLoading; }, std::chrono::seconds(5));
  }
  // A height of 0 or less falls back to 800.
  page->resize(preview.width, preview.height > 0 ? preview.height : 800);
  page->show();
  return page;
}

QWidget* detail(const PreviewContext& preview, const QByteArray& body) {
  ProviderContainer& c = *preview.container;
  // The path ends in audit-1, the id entry(1, ...) gives and the screen asks for.
  server().onResponse("GET", "/api/v1/audit-logs/audit-1", raw(body));
  wire(c);
  auto* page = new AuditLogDetailScreen(c, QStringLiteral("audit-1"));
  page->resize(preview.width, preview.height > 0 ? preview.height : 800);
  page->show();
  // The page is shown first and then waits up to 5 s until its header widget exists.
  waitUntil([page] { return page->findChild<QWidget*>(QStringLiteral("auditEntryHeader")) != nullptr; },
            std::chrono::seconds(5));
  return page;
}

}  // namespace

ZORVEK_PREVIEW("audit-log") { return list(preview, false, false); }
ZORVEK_PREVIEW("audit-log-empty") { return list(preview, true, false); }
ZORVEK_PREVIEW("audit-log-filtered") { return list(preview, false, true); }
ZORVEK_PREVIEW("audit-entry-snapshot") {
  return detail(preview, entry(1, "create", "Asha Mushi", "Created product Sukari 1kg", kSnapshot));
}
ZORVEK_PREVIEW("audit-entry-before-after") {
  return detail(preview, entry(1, "update", "Juma Said", "Changed the price of Sukari 1kg", kBeforeAfter));
}
ZORVEK_PREVIEW("audit-entry-fields") {
  // No user, IP or agent, and a summary holding markup text.
  return detail(preview, entry(1, "cancel", nullptr, "Cancelled order SO-0042 <b>now</b>", kFields, false, false));
}
