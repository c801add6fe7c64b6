/*
 * Sends the account requests under "/auth/" through ApiClient and reads their answers, turning a
 * transport failure into std::runtime_error (or OtpException for the one-time-code calls) before
 * any answer is read. Request bodies are built key by key, so the insertion order is the order the
 * server receives. Every call that stores something takes the store's SessionTicket before it
 * sends. It then hands that ticket to SecureStorageService, which answers whether that session is
 * still the stored one. The last group of methods rebuilds the current user, tenant and branches
 * from the secure store alone, with no request.
 */
#include "services/auth_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

#include "services/registration_refusal.h"
#include "services/retry_keys.h"
#include "utils/api_error.h"
#include "utils/json_reader.h"
#include "utils/otp_exception.h"

namespace {

// Used twice by login: as the fallback text of a transport failure, and as the whole message when
// the reply's status is not 200.
const QString loginFailed = QStringLiteral("Login failed. Please try again.");

// Marked [[noreturn]] so that `send` can end its catch block on this call without a co_return
// after it.
[[noreturn]] void failWith(const QString& text) { throw std::runtime_error(text.toStdString()); }

// Keeps an empty optional field out of the body altogether rather than sending it as an empty
// string.
void insertIfNotEmpty(OrderedJsonObject& body, const QString& key, const QString& value) {
  if (!value.isEmpty()) body.insert(key, value);
}

// The number is read as a double and truncated toward zero, so 59.9 becomes 59; a missing or
// non-number field throws from json::requireNumber.
qint64 wholeNumber(const QJsonObject& object, const QString& key, const char* where) {
  return static_cast<qint64>(std::trunc(json::requireNumber(object, key, where)));
}

}  // namespace

AuthService::AuthService(std::shared_ptr<ApiClient> client, SecureStorageService storage)
    : client_(std::move(client)), storage_(std::move(storage)) {}

// Catches only ApiException from the awaited request; the answer is read by the caller after this
// returns, so a reader's error never passes through here and keeps its own type.
QCoro::Task<ApiResponse> AuthService::send(QCoro::Task<ApiResponse> call, QString fallback) {
  try {
    co_return co_await std::move(call);
  } catch (const ApiException& e) {
    failWith(ApiError::message(e, fallback));
  }
}

// Same shape as `send`, but the failure becomes an OtpException built from the ApiException, so
// the caller still has the original error.
QCoro::Task<ApiResponse> AuthService::sendOtp(QCoro::Task<ApiResponse> call, QString fallback) {
  try {
    co_return co_await std::move(call);
  } catch (const ApiException& e) {
    throw OtpException::fromApiException(e, fallback);
  }
}

// Converts every model to JSON before the one saveAuthData call; a missing active branch goes as
// an empty optional, and the branches keep the answer's order. The bool is saveAuthData's answer
// about whether `asked` was still the stored session.
QCoro::Task<bool> AuthService::storeSession(SessionTicket asked, LoginResponse response) {
  std::optional<OrderedJsonObject> active;
  if (response.activeBranch) active = response.activeBranch->toJson();
  QList<OrderedJsonObject> branches;
  for (const auto& branch : response.branches) branches << branch.toJson();
  auto saving = storage_.saveAuthData(std::move(asked), response.accessToken, response.refreshToken,
                                      response.tokenType, response.mustChangePassword, response.tenant.toJson(),
                                      response.user.toJson(), active, branches);
  co_return co_await std::move(saving);
}

ServerCall<LoginResponse> AuthService::login(QString identifier, QString password) {
  // The answer belongs to the session stored now: after a sign-out or another sign-in it is not
  // stored over theirs.
  const SessionTicket asked = storage_.session();
  OrderedJsonObject body;
  body.insert(QStringLiteral("identifier"), identifier);
  body.insert(QStringLiteral("password"), password);
  // A transport failure throws here, before anything is read or stored.
  const ApiResponse answer = co_await send(client_->post(QStringLiteral("/auth/login"), body), loginFailed);
  if (answer.statusCode != 200) failWith(loginFailed);
  // The answer is read before storing, so an answer that does not read throws and leaves the store
  // as it was.
  LoginResponse response = LoginResponse::fromJson(json::asObject(answer.data, "LoginResponse"));
  auto storing = storeSession(asked, response);
  // A false answer means the session changed while the call was out; throwing keeps the caller
  // from acting on a response that was not stored.
  if (!co_await std::move(storing)) throw SessionEnded();
  co_return response;
}

// Example: with an empty email but a phone number given, the keys run business_name, owner_name,
// phone_number, password, confirm_password and so on, with no email key at all.
OrderedJsonObject AuthService::registrationBody(const RegistrationRequest& request) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("business_name"), request.businessName);
  body.insert(QStringLiteral("owner_name"), request.ownerName);
  insertIfNotEmpty(body, QStringLiteral("phone_number"), request.phoneNumber);
  insertIfNotEmpty(body, QStringLiteral("email"), request.email);
  body.insert(QStringLiteral("password"), request.password);
  body.insert(QStringLiteral("confirm_password"), request.confirmPassword);
  body.insert(QStringLiteral("verification_token"), request.verificationToken);
  body.insert(QStringLiteral("business_type"), request.businessType);
  insertIfNotEmpty(body, QStringLiteral("business_type_other"), request.businessTypeOther);
  body.insert(QStringLiteral("region"), request.region);
  body.insert(QStringLiteral("referral_source"), request.referralSource);
  insertIfNotEmpty(body, QStringLiteral("referral_source_other"), request.referralSourceOther);
  return body;
}

ServerCall<LoginResponse> AuthService::registerBusiness(RegistrationRequest request,
                                                         std::optional<QString> idempotencyKey) {
  // Held in an optional because it is assigned inside the try block but read after it.
  std::optional<ApiResponse> answer;
  // Only the request is inside the try, so a JsonTypeError from reading the answer is not wrapped
  // as a RegistrationException.
  try {
    auto call = client_->request(QStringLiteral("POST"), QStringLiteral("/auth/register"), registrationBody(request),
                                 idempotencyKeyHeader(idempotencyKey));
    answer = co_await std::move(call);
  } catch (const ApiException& e) {
    // The RegistrationException keeps the ApiException alongside the user text, with "Registration
    // failed" used when the error gives none.
    throw RegistrationException(ApiError::message(e, QStringLiteral("Registration failed")), e);
  }
  co_return LoginResponse::fromJson(json::asObject(answer->data, "LoginResponse"));
}

// Posts a one-key body such as {"phone_number": value}. Both "expires_in" and "resend_in" must be
// numbers: an answer of 300 and 60 gives expiresIn 300 and resendIn 60, and a missing one throws.
QCoro::Task<OtpRequestResult> AuthService::requestOtp(QString path, QString key, QString value, QString fallback) {
  OrderedJsonObject body;
  body.insert(key, value);
  const ApiResponse answer = co_await sendOtp(client_->post(path, body), fallback);
  const QJsonObject object = json::asObject(answer.data, "OtpRequest");
  co_return OtpRequestResult{wholeNumber(object, QStringLiteral("expires_in"), "OtpRequest"),
                             wholeNumber(object, QStringLiteral("resend_in"), "OtpRequest")};
}

// Posts the key with the code under "code" and answers the required "verification_token" string.
// Every failure here has the same fallback text, whichever path was used.
QCoro::Task<QString> AuthService::verifyOtp(QString path, QString key, QString value, QString code) {
  OrderedJsonObject body;
  body.insert(key, value);
  body.insert(QStringLiteral("code"), code);
  const ApiResponse answer = co_await sendOtp(client_->post(path, body), QStringLiteral("Invalid verification code"));
  co_return json::requireString(json::asObject(answer.data, "OtpVerification"), QStringLiteral("verification_token"),
                                "OtpVerification");
}

// The four registration code calls differ only in path, body key and fallback text; all of the
// work is in requestOtp and verifyOtp.
ServerCall<OtpRequestResult> AuthService::requestRegistrationOtp(QString phoneNumber) {
  return requestOtp(QStringLiteral("/auth/register/request-otp"), QStringLiteral("phone_number"),
                    std::move(phoneNumber), QStringLiteral("Could not send verification code"));
}

ServerCall<OtpRequestResult> AuthService::requestRegistrationEmailOtp(QString email) {
  return requestOtp(QStringLiteral("/auth/register/request-otp-email"), QStringLiteral("email"), std::move(email),
                    QStringLiteral("Could not send email verification code"));
}

ServerCall<QString> AuthService::verifyRegistrationOtp(QString phoneNumber, QString code) {
  return verifyOtp(QStringLiteral("/auth/register/verify-otp"), QStringLiteral("phone_number"), std::move(phoneNumber),
                   std::move(code));
}

ServerCall<QString> AuthService::verifyRegistrationEmailOtp(QString email, QString code) {
  return verifyOtp(QStringLiteral("/auth/register/verify-otp-email"), QStringLiteral("email"), std::move(email),
                   std::move(code));
}

ServerCall<> AuthService::changePassword(std::optional<QString> currentPassword, QString newPassword,
                                          QString confirmPassword) {
  OrderedJsonObject body;
  // A nullopt current password leaves the key out entirely; an empty string would still be sent.
  if (currentPassword) body.insert(QStringLiteral("current_password"), *currentPassword);
  body.insert(QStringLiteral("new_password"), newPassword);
  body.insert(QStringLiteral("confirm_password"), confirmPassword);
  // The reply's body is not read; only a failure matters to the caller.
  co_await send(client_->post(QStringLiteral("/auth/change-password"), body),
                QStringLiteral("Failed to change password"));
}

ServerCall<> AuthService::forgotPassword(QString identifier) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("identifier"), identifier);
  co_await send(client_->post(QStringLiteral("/auth/forgot-password"), body),
                QStringLiteral("Failed to send reset code"));
}

ServerCall<> AuthService::resetPassword(QString identifier, QString code, QString newPassword,
                                         QString confirmPassword) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("identifier"), identifier);
  body.insert(QStringLiteral("otp"), code);
  body.insert(QStringLiteral("new_password"), newPassword);
  body.insert(QStringLiteral("confirm_password"), confirmPassword);
  co_await send(client_->post(QStringLiteral("/auth/reset-password"), body),
                QStringLiteral("Failed to reset password"));
}

ServerCall<User> AuthService::updateProfile(QString name, std::optional<QString> email,
                                             std::optional<QString> phoneNumber) {
  // Taken before the request, so the profile is saved only into the session that asked for the
  // change.
  const SessionTicket asked = storage_.session();
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), name);
  if (email) body.insert(QStringLiteral("email"), *email);
  if (phoneNumber) body.insert(QStringLiteral("phone_number"), *phoneNumber);
  const ApiResponse answer =
      co_await send(client_->put(QStringLiteral("/auth/me"), body), QStringLiteral("Failed to update profile"));
  User user = User::fromJson(json::asObject(answer.data, "User"));
  // saveUserProfile's answer is not looked at: the server's user is returned whether or not the
  // session was still current.
  auto saving = storage_.saveUserProfile(asked, user.name, user.email, user.phoneNumber);
  co_await std::move(saving);
  co_return user;
}

ServerCall<Tenant> AuthService::getMyBusiness() {
  const ApiResponse answer = co_await send(client_->get(QStringLiteral("/auth/my-business")),
                                           QStringLiteral("Failed to load business details"));
  co_return Tenant::fromJson(json::asObject(answer.data, "Tenant"));
}

ServerCall<Tenant> AuthService::updateMyBusiness(QString name, std::optional<QString> businessType,
                                                  std::optional<QString> businessTypeOther,
                                                  std::optional<QString> region,
                                                  std::optional<QString> dailyReportTime) {
  const SessionTicket asked = storage_.session();
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), name);
  if (businessType) body.insert(QStringLiteral("business_type"), *businessType);
  // An explicit JSON null is sent when no value is given, unlike the other optional fields, which
  // are simply omitted.
  body.insert(QStringLiteral("business_type_other"),
              businessTypeOther ? QJsonValue(*businessTypeOther) : QJsonValue(QJsonValue::Null));
  if (region) body.insert(QStringLiteral("region"), *region);
  if (dailyReportTime) body.insert(QStringLiteral("daily_report_time"), *dailyReportTime);
  const ApiResponse answer = co_await send(client_->patch(QStringLiteral("/auth/my-business"), body),
                                           QStringLiteral("Failed to update business details"));
  Tenant tenant = Tenant::fromJson(json::asObject(answer.data, "Tenant"));
  // Only the tenant's name is written back to the store, under the ticket taken before the
  // request.
  auto saving = storage_.saveTenantName(asked, tenant.name);
  co_await std::move(saving);
  co_return tenant;
}

ServerCall<BranchSwitchResult> AuthService::switchBranch(QString branchId) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("branch_id"), branchId);
  const ApiResponse answer = co_await send(client_->post(QStringLiteral("/auth/switch-branch"), body),
                                           QStringLiteral("Could not switch branch"));
  const QJsonObject object = json::asObject(answer.data, "BranchSwitch");
  // All three fields must be present; a missing token or branch throws before anything reaches the
  // caller, and nothing is stored here.
  co_return BranchSwitchResult{json::requireString(object, QStringLiteral("access_token"), "BranchSwitch"),
                               Branch::fromJson(json::requireObject(object, QStringLiteral("branch"), "BranchSwitch")),
                               json::requireString(object, QStringLiteral("refresh_token"), "BranchSwitch")};
}

QCoro::Task<bool> AuthService::storeBranchSession(SessionTicket asked, BranchSwitchResult result) {
  auto saving =
      storage_.saveBranchSession(std::move(asked), result.accessToken, result.branch.toJson(), result.refreshToken);
  co_return co_await std::move(saving);
}

// Only local data is removed; no request is made.
QCoro::Task<> AuthService::logout() { co_await storage_.deleteAll(); }

QCoro::Task<bool> AuthService::isAuthenticated() { co_return co_await storage_.isAuthenticated(); }

QCoro::Task<std::optional<User>> AuthService::getCurrentUser() {
  const auto data = co_await storage_.getAllAuthData();
  // Maps a missing key to an empty string; email and phone below keep the optional instead, so an
  // absent one stays nullopt.
  const auto stored = [&](const QString& key) { return data.value(key).value_or(QString()); };
  // An empty stored user id means no session: nothing else is read.
  if (stored(SecureKeys::userId).isEmpty()) co_return std::nullopt;
  User user;
  user.id = stored(SecureKeys::userId);
  user.name = stored(SecureKeys::userName);
  user.email = data.value(SecureKeys::userEmail);
  user.phoneNumber = data.value(SecureKeys::userPhone);
  user.role = stored(SecureKeys::userRole);
  // The active flag is not kept in the store, so a stored user is taken as active.
  user.isActive = true;
  // Only the exact text "true" counts; any other stored value, or none, gives false.
  user.mustChangePassword = stored(SecureKeys::mustChangePassword) == QLatin1String("true");
  user.tenantId = stored(SecureKeys::tenantId);
  if (const auto branch = co_await storage_.getActiveBranch())
    user.branchId = json::optionalTextForm(*branch, QStringLiteral("id"));
  user.permissions = co_await storage_.getUserPermissions();
  co_return user;
}

QCoro::Task<std::optional<Tenant>> AuthService::getCurrentTenant() {
  const auto data = co_await storage_.getAllAuthData();
  const QString id = data.value(SecureKeys::tenantId).value_or(QString());
  // An empty or missing tenant id means no tenant, even if a name is stored.
  if (id.isEmpty()) co_return std::nullopt;
  Tenant tenant;
  tenant.id = id;
  tenant.name = data.value(SecureKeys::tenantName).value_or(QString());
  tenant.subdomain = data.value(SecureKeys::tenantSubdomain).value_or(QString());
  co_return tenant;
}

QCoro::Task<std::optional<Branch>> AuthService::getActiveBranch() {
  const auto branch = co_await storage_.getActiveBranch();
  if (!branch) co_return std::nullopt;
  co_return Branch::fromJson(*branch);
}

QCoro::Task<QList<Branch>> AuthService::getBranches() {
  QList<Branch> result;
  const QList<QJsonObject> stored = co_await storage_.getBranches();
  for (const auto& branch : stored) result << Branch::fromJson(branch);
  co_return result;
}
