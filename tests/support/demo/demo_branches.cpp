// The business's branches under "/branches": the owner lists them and adds one; anyone else is
// refused. A branch code is unique within the business (compared without regard to case).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "support/demo/demo_api.h"
#include "support/demo/demo_store.h"

namespace {
using namespace demo;

// Wraps `handler` in authed and then lets through only callers whose user role is "owner" or
// "super_admin"; any other role, or none (which reads as an empty string), gets 403 before the
// handler runs.
FakeServer::Handler ownerOnly(DemoStore& store, AuthedHandler handler) {
  return authed(store, [handler = std::move(handler)](const RecordedRequest& r, const Caller& caller) {
    const QString role = caller.user.value("role").toString();
    if (role != "owner" && role != "super_admin") return error(403, "Only the business owner can manage branches");
    return handler(r, caller);
  });
}

}  // namespace

ZORVEK_DEMO_ROUTES(branches) {
  // Every stored branch is listed through apiBranch with no paging, so "total" always equals the
  // number of items.
  server.on("GET", "/api/v1/branches", ownerOnly(store, [&store](const RecordedRequest&, const Caller&) {
              return store.with([](QJsonObject& d) {
                QJsonArray items;
                for (const auto& b : d.value("branches").toArray()) items.append(apiBranch(b.toObject()));
                return FakeResponse::json(QJsonObject{{"items", items}, {"total", items.size()}});
              });
            }));

  server.on("POST", "/api/v1/branches", ownerOnly(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              // Name and code are trimmed before the emptiness checks, so a value of only spaces
              // gets the same 422 as a missing one.
              const QString name = body.value("name").toString().trimmed();
              const QString code = body.value("code").toString().trimmed();
              if (name.isEmpty()) return invalid("name", "Field required");
              if (code.isEmpty()) return invalid("code", "Field required");
              return store.with([&](QJsonObject& d) {
                // The clash check compares against the code apiBranch reports, ignoring case:
                // posting "MAIN" when "main" is stored gives 409 and stores nothing.
                for (const auto& b : d.value("branches").toArray())
                  if (apiBranch(b.toObject()).value("code").toString().compare(code, Qt::CaseInsensitive) == 0)
                    return error(409, "A branch with this code already exists");
                // A created branch always starts active and never main; "location" is stored only
                // when it is non-empty after trimming.
                QJsonObject branch{{"id", newId()},    {"tenant_id", DemoStore::tenantId}, {"name", name},
                                   {"code", code},     {"status", "active"},               {"is_main", false}};
                const QString location = body.value("location").toString().trimmed();
                if (!location.isEmpty()) branch["location"] = location;
                append(d, "branches", branch);
                return FakeResponse::json(201, apiBranch(branch));
              });
            }));
}
