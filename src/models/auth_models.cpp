/*
 * Converts the sign-in records (tenant, branch, user and the login answer) between Qt JSON objects
 * and the order-keeping writer form. Readers go through json:: helpers that throw JsonTypeError on
 * a wrong type, while stringOr and boolOr supply defaults. Writers list every key in a fixed
 * order, and unset optionals keep their key through orNull. LoginResponse::fromJson composes the
 * other three readers, so an error in any nested object fails the whole response. User also holds
 * the role and permission checks.
 */
#include "models/auth_models.h"

#include <QJsonArray>

#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace {

// Gives the key's text form, or the literal text "null" when the helper finds nothing. That text
// is stored, and written back by toJson as the string "null", not as a JSON null.
QString textFormOr(const QJsonObject& json, const QString& key) {
  return json::optionalTextForm(json, key).value_or(QStringLiteral("null"));
}

}  // namespace

Tenant Tenant::fromJson(const QJsonObject& json) {
  Tenant t;
  t.id = textFormOr(json, QStringLiteral("id"));
  t.name = json::requireString(json, QStringLiteral("name"), "Tenant");
  // An absent subdomain becomes empty text rather than an error.
  t.subdomain = json::stringOr(json, QStringLiteral("subdomain"), QString(), "Tenant");
  t.businessType = json::optionalString(json, QStringLiteral("business_type"), "Tenant");
  t.businessTypeOther = json::optionalString(json, QStringLiteral("business_type_other"), "Tenant");
  t.region = json::optionalString(json, QStringLiteral("region"), "Tenant");
  t.dailyReportTime = json::optionalString(json, QStringLiteral("daily_report_time"), "Tenant");
  return t;
}

OrderedJsonObject Tenant::toJson() const {
  // Every key is written, including unset optionals through orNull, so the output carries the same
  // key set that fromJson reads.
  return OrderedJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("name"), name},
      {QStringLiteral("subdomain"), subdomain},
      {QStringLiteral("business_type"), orNull(businessType)},
      {QStringLiteral("business_type_other"), orNull(businessTypeOther)},
      {QStringLiteral("region"), orNull(region)},
      {QStringLiteral("daily_report_time"), orNull(dailyReportTime)},
  };
}

Branch Branch::fromJson(const QJsonObject& json) {
  Branch b;
  b.id = textFormOr(json, QStringLiteral("id"));
  b.tenantId = textFormOr(json, QStringLiteral("tenant_id"));
  b.name = json::requireString(json, QStringLiteral("name"), "Branch");
  b.code = json::requireString(json, QStringLiteral("code"), "Branch");
  b.location = json::optionalString(json, QStringLiteral("location"), "Branch");
  // These defaults equal the member initializers in the header, so an object without these keys
  // yields the same values as a default Branch.
  b.timezone = json::stringOr(json, QStringLiteral("timezone"), QStringLiteral("Africa/Dar_es_Salaam"), "Branch");
  b.status = json::stringOr(json, QStringLiteral("status"), QStringLiteral("active"), "Branch");
  b.isPrimary = json::boolOr(json, QStringLiteral("is_primary"), false, "Branch");
  return b;
}

OrderedJsonObject Branch::toJson() const {
  return OrderedJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("tenant_id"), tenantId},
      {QStringLiteral("name"), name},
      {QStringLiteral("code"), code},
      {QStringLiteral("location"), orNull(location)},
      {QStringLiteral("timezone"), timezone},
      {QStringLiteral("status"), status},
      {QStringLiteral("is_primary"), isPrimary},
  };
}

// Exact, case-sensitive comparison: "Owner" is not an owner.
bool User::isOwner() const { return role == QLatin1String("owner") || role == QLatin1String("super_admin"); }

bool User::isAgent() const { return role == QLatin1String("agent"); }

// Owners pass every key without looking at the list. Others need an exact, case-sensitive entry,
// so "Sales.create" does not match "sales.create".
bool User::hasPermission(const QString& key) const { return isOwner() || permissions.contains(key, Qt::CaseSensitive); }

// Copies every field and changes only mustChangePassword, which is cleared.
User User::copyWith() const {
  User copy = *this;
  copy.mustChangePassword = false;
  return copy;
}

User User::fromJson(const QJsonObject& json) {
  User u;
  u.id = json::requireString(json, QStringLiteral("id"), "User");
  u.name = json::requireString(json, QStringLiteral("name"), "User");
  u.email = json::optionalString(json, QStringLiteral("email"), "User");
  u.phoneNumber = json::optionalString(json, QStringLiteral("phone_number"), "User");
  u.role = json::requireString(json, QStringLiteral("role"), "User");
  // A missing is_active counts as active; a missing must_change_password counts as false.
  u.isActive = json::boolOr(json, QStringLiteral("is_active"), true, "User");
  u.mustChangePassword = json::boolOr(json, QStringLiteral("must_change_password"), false, "User");
  u.tenantId = json::requireString(json, QStringLiteral("tenant_id"), "User");
  // Read through the same text-form helper as the Tenant and Branch ids rather than
  // optionalString, and left empty when that helper gives nothing.
  u.branchId = json::optionalTextForm(json, QStringLiteral("branch_id"));
  u.permissions = json::stringListOr(json, QStringLiteral("permissions"), "User");
  return u;
}

OrderedJsonObject User::toJson() const {
  QJsonArray perms;
  // Permissions are written as a JSON array in list order.
  for (const auto& p : permissions) perms.append(p);
  return OrderedJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("name"), name},
      {QStringLiteral("email"), orNull(email)},
      {QStringLiteral("phone_number"), orNull(phoneNumber)},
      {QStringLiteral("role"), role},
      {QStringLiteral("is_active"), isActive},
      {QStringLiteral("must_change_password"), mustChangePassword},
      {QStringLiteral("tenant_id"), tenantId},
      {QStringLiteral("branch_id"), orNull(branchId)},
      {QStringLiteral("permissions"), perms},
  };
}

LoginResponse LoginResponse::fromJson(const QJsonObject& json) {
  LoginResponse r;
  r.accessToken = json::requireString(json, QStringLiteral("access_token"), "LoginResponse");
  // Only refresh_token may be absent, giving empty text; access_token and token_type are required.
  r.refreshToken = json::stringOr(json, QStringLiteral("refresh_token"), QString(), "LoginResponse");
  r.tokenType = json::requireString(json, QStringLiteral("token_type"), "LoginResponse");
  r.mustChangePassword = json::boolOr(json, QStringLiteral("must_change_password"), false, "LoginResponse");
  r.tenant = Tenant::fromJson(json::requireObject(json, QStringLiteral("tenant"), "LoginResponse"));
  r.user = User::fromJson(json::requireObject(json, QStringLiteral("user"), "LoginResponse"));
  // The nested object is required only when json::isAbsent reports the key present, so an absent
  // key leaves activeBranch empty, while a present value goes through requireObject.
  if (!json::isAbsent(json.value(QStringLiteral("active_branch"))))
    r.activeBranch = Branch::fromJson(json::requireObject(json, QStringLiteral("active_branch"), "LoginResponse"));
  // A missing list leaves branches empty; each element must be an object, and errors are labelled
  // "LoginResponse.branches".
  if (const auto list = json::optionalArray(json, QStringLiteral("branches"), "LoginResponse")) {
    for (const auto& element : *list)
      r.branches << Branch::fromJson(json::objectElement(element, "LoginResponse.branches"));
  }
  return r;
}
