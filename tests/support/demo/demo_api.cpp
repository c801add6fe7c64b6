/*
 * Holds the helpers shared by the demo server's route modules: error bodies, random tokens and
 * ids, a pinnable clock with UTC timestamp text, bearer-token checks against the store, API views
 * of stored account records, and edit helpers for the store's JSON arrays. The clock is one
 * process-wide optional guarded by one mutex, so PinnedDemoTime, now() and everything built on
 * them (daysAgoAt, nowIso, changeStock) see the same pin. authenticate reads sessions and users
 * inside store.with; authed wraps a route handler so it runs only after that check passes. The
 * array helpers copy an array out of the document, change it and assign it back, because a Qt JSON
 * value taken out of an object is a copy.
 */
#include "support/demo/demo_api.h"

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace demo {

// The status is passed through unchanged; only the body shape is fixed.
FakeResponse error(int status, const QString& detail) {
  return FakeResponse::json(status, QJsonObject{{"detail", detail}});
}

// The "loc" path is always ["body", field], so this only describes problems in the request body.
FakeResponse invalid(const QString& field, const QString& message) {
  return FakeResponse::json(
      422, QJsonObject{{"detail", QJsonArray{QJsonObject{{"loc", QJsonArray{"body", field}}, {"msg", message}}}}});
}

// 32 random bytes from the system generator, filled as eight 32-bit words, become 43 characters of
// URL-safe base64 once the padding is dropped.
QString newToken() {
  QByteArray bytes(32, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                       reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Milliseconds are cut by rebuilding the time from hour, minute and second; for example a local
// 10:15:30.750 at UTC+3 becomes "...T07:15:30Z".
QString isoUtc(const QDateTime& time) {
  QDateTime t = time.toUTC();
  t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
  return t.toString(Qt::ISODate);
}

namespace {
// Guards pinnedNow, which test threads set and clear while server threads read it through now().
std::mutex pinnedMutex;
// Empty unless a PinnedDemoTime object is alive.
std::optional<QDateTime> pinnedNow;
}  // namespace

QDateTime now() {
  std::lock_guard lock(pinnedMutex);
  // An unpinned clock falls back to the system's local current time.
  return pinnedNow.value_or(QDateTime::currentDateTime());
}

PinnedDemoTime::PinnedDemoTime(const QDateTime& at) {
  std::lock_guard lock(pinnedMutex);
  pinnedNow = at;
}

// Clears the pin instead of restoring an earlier one, so of two overlapping pins the first one
// destroyed unpins the clock for both.
PinnedDemoTime::~PinnedDemoTime() {
  std::lock_guard lock(pinnedMutex);
  pinnedNow.reset();
}

// Example: at 00:02 with days 0, hour 9 and minute 0, t is 09:00 today, which is later than 23:57
// yesterday, so 23:57 yesterday is returned.
QDateTime daysAgoAt(int days, int hour, int minute) {
  const QDateTime current = now();
  QDateTime t = current.addDays(-days);
  t.setTime(QTime(hour, minute));
  // A few minutes of room, so the record is also older than a pull made in the same second.
  return std::min(t, current.addSecs(-5 * 60));
}

QString nowIso() { return isoUtc(now()); }

QString isoDaysAgo(int days, int hour, int minute) { return isoUtc(daysAgoAt(days, hour, minute)); }

QDateTime parseTime(const QJsonValue& value) {
  // A missing, null or non-text value yields an invalid QDateTime, which callers treat as "no time
  // given".
  if (!value.isString()) return {};
  return QDateTime::fromString(value.toString(), Qt::ISODate);
}

std::optional<Caller> authenticate(DemoStore& store, const RecordedRequest& request, FakeResponse& denied) {
  const QString header = request.header("Authorization");
  // The scheme is matched case-insensitively; a header without it, including no header at all, is
  // refused before the store is touched.
  if (!header.startsWith("Bearer ", Qt::CaseInsensitive)) {
    denied = error(401, "Not authenticated");
    return std::nullopt;
  }
  // Seven characters is the length of "Bearer ".
  const QString token = header.mid(7).trimmed();
  return store.with([&](QJsonObject& d) -> std::optional<Caller> {
    const QJsonObject session = d.value("access_tokens").toObject().value(token).toObject();
    if (session.isEmpty()) {
      denied = error(401, "Could not validate credentials");
      return std::nullopt;
    }
    // Expiry is checked against the real clock, not the pinnable now(), in the same
    // milliseconds-since-epoch unit that the token was stored with.
    if (QDateTime::currentMSecsSinceEpoch() > static_cast<qint64>(session.value("expires_at").toDouble())) {
      denied = error(401, "Token has expired");
      return std::nullopt;
    }
    const QJsonArray users = d.value("users").toArray();
    const int i = indexOfId(users, session.value("user_id").toString());
    // A deleted user or one with is_active false gets the same answer as an unknown token; a user
    // without is_active counts as active.
    if (i < 0 || !users[i].toObject().value("is_active").toBool(true)) {
      denied = error(401, "Could not validate credentials");
      return std::nullopt;
    }
    return Caller{users[i].toObject(), session.value("branch_id").toString()};
  });
}

// The store is captured by reference, so it must outlive the returned handler.
FakeServer::Handler authed(DemoStore& store, AuthedHandler handler) {
  return [&store, handler = std::move(handler)](const RecordedRequest& request) {
    FakeResponse denied;
    const auto caller = authenticate(store, request, denied);
    if (!caller) return denied;
    return handler(request, *caller);
  };
}

QJsonObject apiUser(const QJsonObject& stored) {
  // Only the listed keys are copied, so stored fields such as the password never reach the answer;
  // an empty or missing email is sent as null.
  QJsonObject user{
      {"id", stored.value("id")},
      {"name", stored.contains("name") ? stored.value("name") : stored.value("full_name")},
      {"email", stored.value("email").toString().isEmpty() ? QJsonValue() : stored.value("email")},
      {"phone_number", stored.contains("phone_number") ? stored.value("phone_number") : stored.value("phone")},
      {"role", stored.value("role")},
      {"is_active", stored.value("is_active").toBool(true)},
      {"must_change_password", stored.value("must_change_password").toBool(false)},
      {"tenant_id", stored.value("tenant_id").toString(DemoStore::tenantId)},
      {"branch_id", stored.contains("branch_id") ? stored.value("branch_id") : QJsonValue(DemoStore::mainBranchId)},
      {"permissions", stored.value("permissions").toArray()},
  };
  // staff_id appears only for users that have one.
  if (stored.contains("staff_id")) user["staff_id"] = stored.value("staff_id");
  return user;
}

QJsonObject apiTenant(const QJsonObject& tenant) {
  return QJsonObject{{"id", tenant.value("id")},
                     {"name", tenant.value("name")},
                     {"subdomain", tenant.value("subdomain")},
                     {"business_type", tenant.value("business_type")},
                     {"business_type_other", tenant.value("business_type_other")},
                     {"region", tenant.value("region")},
                     {"daily_report_time", tenant.value("daily_report_time")}};
}

// Without a stored code, the first three letters of the name are used in upper case, for example
// "Kariakoo" becomes "KAR".
QJsonObject apiBranch(const QJsonObject& branch) {
  const QString name = branch.value("name").toString();
  return QJsonObject{{"id", branch.value("id")},
                     {"tenant_id", branch.value("tenant_id").toString(DemoStore::tenantId)},
                     {"name", name},
                     {"code", branch.value("code").toString(name.left(3).toUpper())},
                     {"location", branch.value("location")},
                     {"timezone", branch.value("timezone").toString("Africa/Dar_es_Salaam")},
                     {"status", branch.value("status").toString("active")},
                     {"is_primary", branch.contains("is_primary") ? branch.value("is_primary") : branch.value("is_main")}};
}

// A linear scan that returns the first match; elements without a text "id" never match a non-empty
// id.
int indexOfId(const QJsonArray& array, const QString& id) {
  for (int i = 0; i < array.size(); ++i)
    if (array[i].toObject().value("id").toString() == id) return i;
  return -1;
}

bool updateById(QJsonObject& data, const QString& key, const QString& id, const std::function<void(QJsonObject&)>& change) {
  // The array is a copy, so the edited record must be written into it and the array written back
  // into data[key], or the change is lost.
  QJsonArray array = data.value(key).toArray();
  const int i = indexOfId(array, id);
  if (i < 0) return false;
  QJsonObject record = array[i].toObject();
  change(record);
  array[i] = record;
  data[key] = array;
  return true;
}

// Creates the array when data has no such key yet.
void append(QJsonObject& data, const QString& key, const QJsonObject& record) {
  QJsonArray array = data.value(key).toArray();
  array.append(record);
  data[key] = array;
}

QJsonObject page(const RecordedRequest& request, const QJsonArray& all) {
  bool ok = false;
  int skip = request.queryValue("skip").toInt(&ok);
  // A missing, non-numeric or negative skip becomes 0.
  if (!ok || skip < 0) skip = 0;
  int limit = request.queryValue("limit").toInt(&ok);
  // A negative or unreadable limit becomes 100, while an explicit 0 returns no items but still
  // reports the total.
  if (!ok || limit < 0) limit = 100;
  QJsonArray items;
  // Example: with 250 records, skip=200 and no limit, items 200 to 249 are returned, 50 in all,
  // with total 250.
  for (int i = skip; i < all.size() && items.size() < limit; ++i) items.append(all[i]);
  return QJsonObject{{"items", items}, {"total", all.size()}, {"skip", skip}, {"limit", limit}};
}

void changeStock(QJsonObject& data, const QString& productId, double delta) {
  updateById(data, "products", productId, [&](QJsonObject& p) {
    // A missing stock counts as 0, and the result is clamped, so stock 3 with delta -5 ends at 0.
    p["stock_quantity"] = std::max(0.0, number(p.value("stock_quantity")) + delta);
    p["updated_at"] = nowIso();
  });
}

double number(const QJsonValue& value, double fallback) {
  // Only JSON numbers and numeric text are read; booleans, null, arrays and objects give the
  // fallback.
  if (value.isDouble()) return value.toDouble();
  if (value.isString()) {
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    // Text that parses to an infinite or NaN value also gives the fallback.
    if (ok && std::isfinite(d)) return d;
  }
  return fallback;
}

}  // namespace demo
