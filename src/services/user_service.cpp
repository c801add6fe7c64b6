/*
 * Reads the staff accounts under "/users" and sends the invitation, update, revoke and reactivate
 * requests. Each request goes through answer::orFail with the action's fallback text.
 * StaffUser::fromJson reads the replies, requiring id, name and role and defaulting is_active to
 * true and must_change_password to false.
 */
#include "services/user_service.h"

#include <QJsonArray>

#include <stdexcept>

#include "services/expected_answer.h"
#include "services/retry_keys.h"
#include "utils/api_error.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"
#include "utils/path_segment.h"

namespace {

// Builds "/users/" followed by the id as pathSegment encodes it.
QString userPath(const QString& id) { return QStringLiteral("/users/") + pathSegment(id); }

}  // namespace

QString StaffUser::roleLabel() const {
  // The comparison is exact and case-sensitive, so "OWNER" falls through to "Staff".
  if (role == QLatin1String("owner")) return QStringLiteral("Owner");
  // A field agent works for the service operator, not for the shop.
  if (role == QLatin1String("agent")) return QStringLiteral("Agent");
  return QStringLiteral("Staff");
}

StaffUser StaffUser::fromJson(const QJsonObject& json) {
  StaffUser s;
  s.id = json::requireString(json, QStringLiteral("id"), "StaffUser");
  s.name = json::requireString(json, QStringLiteral("name"), "StaffUser");
  s.email = json::optionalString(json, QStringLiteral("email"), "StaffUser");
  s.phoneNumber = json::optionalString(json, QStringLiteral("phone_number"), "StaffUser");
  s.staffId = json::optionalString(json, QStringLiteral("staff_id"), "StaffUser");
  s.temporaryPassword = json::optionalString(json, QStringLiteral("temporary_password"), "StaffUser");
  s.role = json::requireString(json, QStringLiteral("role"), "StaffUser");
  s.isActive = json::boolOr(json, QStringLiteral("is_active"), true, "StaffUser");
  s.mustChangePassword = json::boolOr(json, QStringLiteral("must_change_password"), false, "StaffUser");
  // Each permission element, whatever its JSON type, is kept in its text form; without a
  // permissions array the list stays empty.
  if (const auto list = json::optionalArray(json, QStringLiteral("permissions"), "StaffUser"))
    for (const auto& element : *list) s.permissions << jsonTextForm(element);
  s.branchId = json::optionalTextForm(json, QStringLiteral("branch_id"));
  return s;
}

UserService::UserService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<QList<StaffUser>> UserService::listStaff() {
  const ApiResponse reply =
      co_await answer::orFail(client_->get(QStringLiteral("/users")), QStringLiteral("Failed to load staff"));
  QList<StaffUser> staff;
  const QJsonArray list = json::asArray(reply.data, "StaffUser list");
  // Every element must be an object: one malformed element fails the whole list instead of being
  // skipped.
  for (const auto& element : list) staff << StaffUser::fromJson(json::objectElement(element, "StaffUser list"));
  co_return staff;
}

OrderedJsonObject UserService::invitationBody(const QString& name, const QStringList& permissions,
                                              const std::optional<QString>& email,
                                              const std::optional<QString>& phoneNumber,
                                              const std::optional<QString>& branchId) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), name);
  // An empty e-mail or phone is left out rather than sent as ""; the branch is sent whenever it is
  // given, even when empty.
  if (email && !email->isEmpty()) body.insert(QStringLiteral("email"), *email);
  if (phoneNumber && !phoneNumber->isEmpty()) body.insert(QStringLiteral("phone_number"), *phoneNumber);
  // Permissions are always sent, as an array even when the list is empty.
  body.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(permissions));
  if (branchId) body.insert(QStringLiteral("branch_id"), *branchId);
  return body;
}

ServerCall<StaffUser> UserService::createStaff(QString name, QStringList permissions, std::optional<QString> email,
                                                std::optional<QString> phoneNumber, std::optional<QString> branchId,
                                                std::optional<QString> idempotencyKey) {
  const OrderedJsonObject body = invitationBody(name, permissions, email, phoneNumber, branchId);
  auto request = answer::orFail(client_->request(QStringLiteral("POST"), QStringLiteral("/users"), body,
                                                 idempotencyKeyHeader(idempotencyKey)),
                                QStringLiteral("Failed to invite staff"));
  const ApiResponse reply = co_await std::move(request);
  // The reply must be a single object, read as the created member, whose temporary password
  // appears only here.
  co_return StaffUser::fromJson(json::asObject(reply.data, "StaffUser"));
}

ServerCall<StaffUser> UserService::updateStaff(QString id, QJsonObject changes) {
  const ApiResponse reply =
      co_await answer::orFail(client_->put(userPath(id), changes), QStringLiteral("Failed to update staff"));
  co_return StaffUser::fromJson(json::asObject(reply.data, "StaffUser"));
}

// Any answer that orFail accepts counts as revoked access; the reply body is not read.
ServerCall<> UserService::deactivateStaff(QString id) {
  co_await answer::orFail(client_->del(userPath(id)), QStringLiteral("Failed to revoke access"));
}

ServerCall<StaffUser> UserService::reactivateStaff(QString id) {
  QJsonObject changes;
  changes.insert(QStringLiteral("is_active"), true);
  // Reactivation sends only {"is_active": true} through updateStaff, so a failure carries "Failed
  // to update staff" and the result is the updated record.
  co_return co_await updateStaff(std::move(id), changes).unguarded();  // unowned: the service's own call
}
