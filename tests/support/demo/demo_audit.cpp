// The demo server's audit log: 120 entries over the last 60 days, for the owner only. Entries
// are kept as JSON text because the order of the keys in "changes" is part of what the client
// shows (a QJsonObject would sort them).
#include <QJsonDocument>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/demo/demo_api.h"

namespace {
using namespace demo;

// id, action and createdAt are kept beside the JSON text so that filtering, sorting and lookup
// need not parse it.
struct AuditEntry {
  QString id;
  QString action;
  QDateTime createdAt;
  QByteArray json;  // the whole entry, keys in the server's order
};

// Escapes a string as JSON by writing the one-element array ["value"] compactly and stripping the
// brackets, which leaves the quoted, escaped text.
QByteArray text(const QString& value) {
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}
QByteArray textOrNull(const std::optional<QString>& value) { return value ? text(*value) : QByteArray("null"); }

// The change maps, each written in the order shown. The three shapes: a snapshot, a before and
// after pair of objects, and one pair (or plain value) per field; nested objects keep their order.
QByteArray changesFor(int i, const QString& action) {
  // With ten actions, indexes 6 and 7 of every ten entries are sign-ins and password changes, and
  // those have null instead of a change map.
  if (action == QLatin1String("login") || action == QLatin1String("password_changed")) return "null";
  switch (i % 4) {
    case 0:
      return R"({"snapshot":{"name":"Sukari 1kg","selling_price":3200,"is_active":true,"tags":["dry","bulk"],)"
             R"("expiry_date":null,"location":{"zone":"B","aisle":3}}})";
    case 1:
      return R"({"before":{"selling_price":3000,"name":"Sukari","reorder_level":5},)"
             R"("after":{"selling_price":3200,"name":"Sukari 1kg","reorder_level":5,"stock_quantity":40.5}})";
    case 2:
      return R"({"status":{"before":"pending","after":"cancelled"},"reason":"Customer left",)"
             R"("items":[],"is_paid":{"before":false,"after":true},)"
             R"("permissions":{"before":["sales:view"],"after":["sales:view","inventory:edit"]},)"
             R"("meta":{"zone":"B","aisle":3}})";
    default:
      // Case 3 alternates: i % 8 == 3 gives an empty map, so the client sees {} as well as null,
      // and i % 8 == 7 gives a single field pair.
      return i % 8 == 3 ? QByteArray("{}") : QByteArray(R"({"total_amount":{"before":12500,"after":11800.5}})");
  }
}

std::vector<AuditEntry> makeEntries() {
  const QStringList actions{"create", "update", "delete", "archive", "cancel", "issue",
                            "login",  "password_changed", "permissions_changed", "export"};
  const QStringList resources{"product", "sale_order", "customer", "expense", "invoice", "user"};
  const QStringList names{"Asha Mushi", "Juma Said", "Neema Kweka"};
  std::vector<AuditEntry> entries;
  for (int i = 0; i < 120; ++i) {
    AuditEntry e;
    // The number is zero-padded to three digits, from "audit-001" to "audit-120".
    e.id = QStringLiteral("audit-%1").arg(i + 1, 3, 10, QChar('0'));
    e.action = actions[i % actions.size()];
    // i / 2 puts two entries on each day from 0 to 59 days back, at hours 8 to 18.
    e.createdAt = daysAgoAt(i / 2, 8 + (i * 7) % 11, (i * 13) % 60);
    const QString resource = resources[i % resources.size()];
    // Every seventh entry has no user, and its user_id is then written as null as well.
    const std::optional<QString> user =
        i % 7 == 6 ? std::nullopt : std::optional<QString>(names[i % names.size()]);
    const std::optional<QString> ip =
        i % 5 == 4 ? std::nullopt : std::optional<QString>(QStringLiteral("196.249.%1.%2").arg(i % 200).arg(10 + i % 90));
    const std::optional<QString> agent =
        i % 6 == 5 ? std::nullopt : std::optional<QString>(QStringLiteral("Zorvek/1.4 (Linux; desktop)"));
    const std::optional<QString> resourceId =
        e.action == QLatin1String("login") ? std::nullopt : std::optional<QString>(resource + QStringLiteral("-%1").arg(i));
    const QString summary = QStringLiteral("%1 %2 %3").arg(e.action, resource, resourceId.value_or(QStringLiteral("session")));
    e.json = "{\"id\":" + text(e.id) + ",\"tenant_id\":" + text(DemoStore::tenantId) +
             ",\"user_id\":" + (user ? text(QStringLiteral("user-owner")) : QByteArray("null")) +
             ",\"user_name\":" + textOrNull(user) + ",\"action\":" + text(e.action) +
             ",\"resource_type\":" + text(resource) + ",\"resource_id\":" + textOrNull(resourceId) +
             ",\"summary\":" + text(summary) + ",\"changes\":" + changesFor(i, e.action) +
             ",\"ip_address\":" + textOrNull(ip) + ",\"user_agent\":" + textOrNull(agent) +
             ",\"created_at\":" + text(isoUtc(e.createdAt)) + "}";
    entries.push_back(std::move(e));
  }
  // Newest first; the sort is stable because daysAgoAt moves every time later than today's to the
  // same instant, and those ties keep their generation order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const AuditEntry& a, const AuditEntry& b) { return a.createdAt > b.createdAt; });
  return entries;
}

bool isOwner(const Caller& caller) { return caller.user.value("role").toString() == QLatin1String("owner"); }

// The body is sent as the given bytes, so the hand-built key order survives.
FakeResponse raw(int status, QByteArray body) {
  FakeResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

}  // namespace

ZORVEK_DEMO_ROUTES(audit) {
  // Built once when the routes are registered, so the entry times are relative to now() at that
  // moment; both handlers share the same immutable list.
  auto entries = std::make_shared<const std::vector<AuditEntry>>(makeEntries());

  server.on("GET", "/api/v1/audit-logs", authed(store, [entries](const RecordedRequest& r, const Caller& caller) {
              if (!isOwner(caller)) return error(403, "Only the business owner can see the audit log");
              bool ok = false;
              int skip = r.queryValue("skip").toInt(&ok);
              if (!ok || skip < 0) skip = 0;
              int limit = r.queryValue("limit").toInt(&ok);
              // Unlike page(), a limit below 1 or a missing limit becomes 50 here.
              if (!ok || limit < 1) limit = 50;
              const QString action = r.queryValue("action");
              // A missing or unparseable bound is invalid and sets no limit; valid bounds are
              // inclusive.
              const QDateTime start = parseTime(QJsonValue(r.queryValue("start_date")));
              const QDateTime end = parseTime(QJsonValue(r.queryValue("end_date")));
              QByteArray items;
              int total = 0;
              int shown = 0;
              for (const AuditEntry& e : *entries) {
                if (!action.isEmpty() && e.action != action) continue;
                if (start.isValid() && e.createdAt < start) continue;
                if (end.isValid() && e.createdAt > end) continue;
                // total counts every entry that passes the filters, skipped ones and those past
                // the limit included; with 120 matches, skip=40 and limit=50, entries 41 to 90 are
                // shown and total is 120.
                if (total++ < skip || shown >= limit) continue;
                // The comma goes before every item except the first.
                if (shown++) items += ',';
                items += e.json;
              }
              return raw(200, "{\"items\":[" + items + "],\"total\":" + QByteArray::number(total) +
                                  ",\"skip\":" + QByteArray::number(skip) + ",\"limit\":" + QByteArray::number(limit) + "}");
            }));
  server.on("GET", "^/api/v1/audit-logs/([^/]+)$", authed(store, [entries](const RecordedRequest& r, const Caller& caller) {
              // Ownership is checked before the lookup, so a non-owner gets 403 even for an id
              // that does not exist.
              if (!isOwner(caller)) return error(403, "Only the business owner can see the audit log");
              for (const AuditEntry& e : *entries)
                if (e.id == r.pathParams.at(0)) return raw(200, e.json);
              return error(404, "Audit log entry not found");
            }));
}
