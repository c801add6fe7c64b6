#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

#include "support/demo/demo_store.h"
#include "support/fake_server.h"

// What the demo server's route modules share: error answers in the server's form, the bearer
// check, time stamps and small helpers over the store's arrays. Records are kept in the store in
// the form the API sends them, so most answers are the stored objects themselves.
namespace demo {

// {"detail": text}, the server's form of an error.
FakeResponse error(int status, const QString& detail);
// 422 with a list of field problems, as a validating server answers.
FakeResponse invalid(const QString& field, const QString& message);

QString newToken();  // random, opaque, URL-safe
QString newId();     // a version-4 UUID without braces

// The demo server's "now": the system clock, or the time a test pinned with PinnedDemoTime. (Not
// the application's Clock: the server's threads read it while tests install and remove theirs.)
QDateTime now();
// Stops the demo server's clock at `at` for the object's lifetime, for tests that depend on the
// time of day.
class PinnedDemoTime {
 public:
  explicit PinnedDemoTime(const QDateTime& at);
  ~PinnedDemoTime();
  PinnedDemoTime(const PinnedDemoTime&) = delete;
  PinnedDemoTime& operator=(const PinnedDemoTime&) = delete;
};
// `days` days before now at hour:minute local time, but never later than a few minutes before now:
// a record meant for later today is dated just before now instead (the evening before, in the
// first minutes after midnight), so a pull never meets a record from the future.
QDateTime daysAgoAt(int days, int hour, int minute);

// Times travel as ISO-8601 text in UTC with a "Z", in whole seconds.
QString isoUtc(const QDateTime& time);
QString nowIso();
QString isoDaysAgo(int days, int hour, int minute);  // isoUtc(daysAgoAt(...))
// An ISO-8601 text; one without a zone is a local time. Invalid when it does not parse.
QDateTime parseTime(const QJsonValue& value);

// The signed-in caller of a request: the stored user and the branch the token was issued for.
struct Caller {
  QJsonObject user;
  QString branchId;
  QString userId() const { return user.value("id").toString(); }
};
// Reads "Authorization: Bearer <token>"; answers 401 through `denied` when the token is missing,
// unknown or expired.
std::optional<Caller> authenticate(DemoStore& store, const RecordedRequest& request, FakeResponse& denied);

// Wraps a handler so that it only runs for a signed-in caller.
using AuthedHandler = std::function<FakeResponse(const RecordedRequest&, const Caller&)>;
FakeServer::Handler authed(DemoStore& store, AuthedHandler handler);

// API forms of the account records (never with the stored password).
QJsonObject apiUser(const QJsonObject& stored);
QJsonObject apiTenant(const QJsonObject& tenant);
QJsonObject apiBranch(const QJsonObject& branch);

// What a successful sign-in answers for a stored user: new tokens, the user, the user's business,
// its branches and the user's branch. (A business signed up on the demo server has its own.)
QJsonObject signInAnswer(QJsonObject& data, const QJsonObject& user);
// The business signed up on the demo server under `tenantId` ({"tenant", "branches"}), or empty.
QJsonObject registeredBusiness(const QJsonObject& data, const QString& tenantId);

// Index of the element whose "id" is `id`, or -1.
int indexOfId(const QJsonArray& array, const QString& id);
// Runs `change` on the element of d[key] whose "id" is `id` and stores it back; false when absent.
bool updateById(QJsonObject& data, const QString& key, const QString& id, const std::function<void(QJsonObject&)>& change);
void append(QJsonObject& data, const QString& key, const QJsonObject& record);

// "skip" and "limit" of a list request (limit 100 when absent), and the usual list answer.
QJsonObject page(const RecordedRequest& request, const QJsonArray& all);

// Number of a JSON value given as a number or numeric text, else `fallback`.
double number(const QJsonValue& value, double fallback = 0);

// Moves a stored product's stock by `delta` (never below 0) and marks it changed now; an unknown
// product is left alone.
void changeStock(QJsonObject& data, const QString& productId, double delta);

}  // namespace demo
