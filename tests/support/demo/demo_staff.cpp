// The business's staff accounts under "/users": the owner lists, invites, edits, revokes and
// reactivates members; anyone else is refused. An invitation makes a new "STF-" staff ID and a
// random temporary password, answered once; the member signs in with them and must change the
// password first.

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>

#include "support/demo/demo_api.h"
#include "support/demo/demo_store.h"

namespace {

using namespace demo;

// The letters and digits a person cannot confuse (as the sign-in's staff ID pattern expects).
const QString kAlphabet = QStringLiteral("23456789ABCDEFGHJKMNPQRSTUVWXYZ");

// Builds a string of length characters, each drawn on its own from alphabet by the system random
// generator. A length of 0 gives an empty string.
QString randomText(const QString& alphabet, int length) {
  QString text;
  for (int i = 0; i < length; ++i) text += alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())));
  return text;
}

// Draws "STF-" plus six symbols from the 31-symbol alphabet (31^6, about 887 million codes) and
// draws again until no stored user holds that staff ID. Users without a staff_id, such as the
// owner, read as an empty string and never match.
QString newStaffId(const QJsonArray& users) {
  for (;;) {
    const QString id = QStringLiteral("STF-") + randomText(kAlphabet, 6);
    bool taken = false;
    for (const auto& u : users) taken = taken || u.toObject().value("staff_id").toString() == id;
    if (!taken) return id;
  }
}

// Twelve symbols from the 31 of kAlphabet plus 23 lower-case letters, 54 in all.
QString newTemporaryPassword() {
  return randomText(kAlphabet + QStringLiteral("abcdefghjkmnpqrstuvwxyz"), 12);
}

// A user with no "role" reads as an empty string, so that user is not the owner.
bool isOwner(const Caller& caller) { return caller.user.value("role").toString() == QLatin1String("owner"); }

// Wraps a handler so it only runs for the owner.
FakeServer::Handler ownerOnly(DemoStore& store, AuthedHandler handler) {
  // The role test runs inside the authed wrapper, on the Caller that wrapper passes. A refused
  // request gets 403 without the wrapped handler ever running.
  return authed(store, [handler = std::move(handler)](const RecordedRequest& r, const Caller& caller) {
    if (!isOwner(caller)) return error(403, "Only the business owner can manage staff");
    return handler(r, caller);
  });
}

QJsonValue textOrNull(const QJsonValue& value) {
  const QString text = value.toString().trimmed();
  return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

}  // namespace

ZORVEK_DEMO_ROUTES(staff) {
  // Lists every stored user through apiUser with no filter, so revoked (inactive) members are
  // listed too.
  server.on("GET", "/api/v1/users", ownerOnly(store, [&store](const RecordedRequest&, const Caller&) {
              return store.with([&](QJsonObject& d) {
                QJsonArray listed;
                for (const auto& u : d.value("users").toArray()) listed.append(apiUser(u.toObject()));
                return FakeResponse::json(listed);
              });
            }));

  // Checks the name and the permissions type before taking the store's lock, so a bad request
  // never touches the data.
  server.on("POST", "/api/v1/users", ownerOnly(store, [&store](const RecordedRequest& r, const Caller& caller) {
              const QJsonObject body = r.json().toObject();
              const QString name = body.value("name").toString().trimmed();
              if (name.isEmpty()) return invalid("name", "Name is required");
              if (body.contains("permissions") && !body.value("permissions").isArray())
                return invalid("permissions", "Input should be a valid list");
              return store.with([&](QJsonObject& d) {
                const QString password = newTemporaryPassword();
                // Name and phone are stored under both spellings (name/full_name,
                // phone_number/phone), since the seeded users use full_name and phone. The staff
                // ID is drawn while the lock is held, so two invitations cannot receive the same
                // one. branch_id comes from the body only when it is a string, otherwise from the
                // caller's branch. Absent permissions become an empty array.
                QJsonObject member{
                    {"id", newId()},
                    {"name", name},
                    {"full_name", name},
                    {"email", textOrNull(body.value("email"))},
                    {"phone_number", textOrNull(body.value("phone_number"))},
                    {"phone", textOrNull(body.value("phone_number"))},
                    {"staff_id", newStaffId(d.value("users").toArray())},
                    {"role", "staff"},
                    {"is_active", true},
                    {"must_change_password", true},
                    {"tenant_id", caller.user.value("tenant_id").toString(DemoStore::tenantId)},
                    {"branch_id", body.value("branch_id").isString() ? body.value("branch_id")
                                                                     : QJsonValue(caller.branchId)},
                    {"permissions", body.value("permissions").toArray()},
                    {"password", password},
                };
                append(d, "users", member);
                // The plain password is added only to this one answer. Later reads of the member
                // go through apiUser on the stored record.
                QJsonObject answer = apiUser(member);
                answer["temporary_password"] = password;
                return FakeResponse::json(201, answer);
              });
            }));

  // Only the keys present in the body are changed, and name and phone again keep both spellings in
  // step.
  server.on("PUT", "^/api/v1/users/([^/]+)$", ownerOnly(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              if (body.contains("permissions") && !body.value("permissions").isArray())
                return invalid("permissions", "Input should be a valid list");
              if (body.contains("name") && body.value("name").toString().trimmed().isEmpty())
                return invalid("name", "Name is required");
              return store.with([&](QJsonObject& d) {
                QJsonObject changed;
                if (!updateById(d, "users", r.pathParams.at(0), [&](QJsonObject& u) {
                      if (body.contains("name")) u["name"] = u["full_name"] = body.value("name").toString().trimmed();
                      if (body.contains("email")) u["email"] = textOrNull(body.value("email"));
                      if (body.contains("phone_number"))
                        u["phone_number"] = u["phone"] = textOrNull(body.value("phone_number"));
                      if (body.contains("permissions")) u["permissions"] = body.value("permissions");
                      // A non-boolean is_active reads as true, and sending true is how a revoked
                      // member is reactivated.
                      if (body.contains("is_active")) u["is_active"] = body.value("is_active").toBool(true);
                      if (body.contains("branch_id")) u["branch_id"] = body.value("branch_id");
                      // Copies the record after its changes so the answer can be built once
                      // updateById returns. The copy stays empty when no user has that ID.
                      changed = u;
                    }))
                  return error(404, "User not found");
                return FakeResponse::json(apiUser(changed));
              });
            }));

  server.on("DELETE", "^/api/v1/users/([^/]+)$",
            ownerOnly(store, [&store](const RecordedRequest& r, const Caller& caller) {
              const QString id = r.pathParams.at(0);
              // Refused before the lock is taken, so the owner cannot revoke their own access
              // through DELETE.
              if (id == caller.userId()) return error(400, "You cannot revoke your own access");
              return store.with([&](QJsonObject& d) {
                // Revoking only sets is_active to false. The record, its staff ID and its
                // permissions stay, so a PUT can restore it.
                if (!updateById(d, "users", id, [](QJsonObject& u) { u["is_active"] = false; }))
                  return error(404, "User not found");
                return FakeResponse::json(QJsonObject{{"message", "Access revoked"}});
              });
            }));
}
