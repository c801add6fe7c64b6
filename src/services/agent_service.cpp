/*
 * Wraps the agent registration and password endpoints of ApiClient in coroutine calls, each
 * turning an ApiException into its own error type. postOtp turns it into an OtpException and post
 * into a ServiceException with a readable message; registerEntity turns it into a
 * RegistrationException. requestOtp and verifyOtp build a small body keyed by phone number or
 * email and read the expiry, resend delay or verification token from the answer. The json helpers
 * fail when a field is missing. The four phone and email methods only choose the path and the body
 * key.
 */
#include "services/agent_service.h"

#include <QJsonObject>

#include <cmath>

#include "services/registration_refusal.h"
#include "services/retry_keys.h"
#include "services/service_error.h"
#include "utils/api_error.h"
#include "utils/json_reader.h"
#include "utils/otp_exception.h"

namespace {

constexpr const char* requestWhere = "AgentOtpRequest";
constexpr const char* verifyWhere = "AgentOtpVerify";

// Integers or decimals, truncated to whole seconds.
qint64 wholeSeconds(const QJsonObject& object, const QString& key, const char* where) {
  // The number is cut toward zero: 59.9 gives 59 and 0.4 gives 0.
  return static_cast<qint64>(std::trunc(json::requireNumber(object, key, where)));
}

void insertIfGiven(OrderedJsonObject& body, const QString& key, const std::optional<QString>& value) {
  // A missing value and an empty one both leave the key out of the body.
  if (value && !value->isEmpty()) body.insert(key, *value);
}

}  // namespace

AgentService::AgentService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<ApiResponse> AgentService::postOtp(QString path, OrderedJsonObject body, QString fallback) {
  try {
    // The request is started inside the try, so errors raised when it starts and while it runs are
    // turned into an OtpException in the same way.
    auto call = client_->post(path, body);
    co_return co_await std::move(call);
  } catch (const ApiException& e) {
    throw OtpException::fromApiException(e, fallback);
  }
}

QCoro::Task<ApiResponse> AgentService::post(QString path, OrderedJsonObject body, QString fallback) {
  try {
    // Same pattern as postOtp, but failures become a ServiceException whose message comes from
    // ApiError::message with the given fallback.
    auto call = client_->post(path, body);
    co_return co_await std::move(call);
  } catch (const ApiException& e) {
    throw ServiceException(ApiError::message(e, fallback), e);
  }
}

QCoro::Task<AgentOtpRequestResult> AgentService::requestOtp(QString path, QString key, QString value) {
  OrderedJsonObject body;
  body.insert(key, value);
  auto call = postOtp(path, body, QStringLiteral("Failed to send verification code"));
  const ApiResponse answer = co_await std::move(call);
  // The answer must be a JSON object with both numbers present; otherwise the json helpers fail
  // and the code counts as not sent.
  const QJsonObject object = json::asObject(answer.data, requestWhere);
  co_return AgentOtpRequestResult{wholeSeconds(object, QStringLiteral("expires_in"), requestWhere),
                                  wholeSeconds(object, QStringLiteral("resend_in"), requestWhere)};
}

QCoro::Task<AgentOtpVerifyResult> AgentService::verifyOtp(QString path, QString key, QString value, QString code) {
  OrderedJsonObject body;
  // The identifier goes first under `key`, then the code.
  body.insert(key, value);
  body.insert(QStringLiteral("code"), code);
  auto call = postOtp(path, body, QStringLiteral("Verification failed"));
  const ApiResponse answer = co_await std::move(call);
  const QJsonObject object = json::asObject(answer.data, verifyWhere);
  co_return AgentOtpVerifyResult{wholeSeconds(object, QStringLiteral("expires_in"), verifyWhere),
                                 json::requireString(object, QStringLiteral("verification_token"), verifyWhere)};
}

ServerCall<AgentOtpRequestResult> AgentService::requestRegisterPhoneOtp(QString phoneNumber) {
  return requestOtp(QStringLiteral("/agents/entities/register/request-otp"), QStringLiteral("phone_number"),
                    std::move(phoneNumber));
}

ServerCall<AgentOtpRequestResult> AgentService::requestRegisterEmailOtp(QString email) {
  return requestOtp(QStringLiteral("/agents/entities/register/request-otp-email"), QStringLiteral("email"),
                    std::move(email));
}

ServerCall<AgentOtpVerifyResult> AgentService::verifyRegisterPhoneOtp(QString code, QString phoneNumber) {
  return verifyOtp(QStringLiteral("/agents/entities/register/verify-otp"), QStringLiteral("phone_number"),
                   std::move(phoneNumber), std::move(code));
}

ServerCall<AgentOtpVerifyResult> AgentService::verifyRegisterEmailOtp(QString code, QString email) {
  return verifyOtp(QStringLiteral("/agents/entities/register/verify-otp-email"), QStringLiteral("email"),
                   std::move(email), std::move(code));
}

// Required fields are always written, even when empty. Phone, email and the other business type
// appear only when given, and referral_source is always "sales_rep".
OrderedJsonObject AgentService::registerEntityBody(const RegisterEntityRequest& request) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("business_name"), request.businessName);
  body.insert(QStringLiteral("owner_name"), request.ownerName);
  insertIfGiven(body, QStringLiteral("phone_number"), request.phoneNumber);
  insertIfGiven(body, QStringLiteral("email"), request.email);
  body.insert(QStringLiteral("password"), request.password);
  body.insert(QStringLiteral("confirm_password"), request.confirmPassword);
  body.insert(QStringLiteral("verification_token"), request.verificationToken);
  body.insert(QStringLiteral("business_type"), request.businessType);
  insertIfGiven(body, QStringLiteral("business_type_other"), request.businessTypeOther);
  body.insert(QStringLiteral("region"), request.region);
  body.insert(QStringLiteral("referral_source"), QStringLiteral("sales_rep"));
  return body;
}

ServerCall<AgentEntityRegisterResult> AgentService::registerEntity(RegisterEntityRequest request,
                                                                    std::optional<QString> idempotencyKey) {
  // The response is kept in an optional because it is assigned inside the try. It is read only
  // after a successful await, since any ApiException ends the call by throwing.
  std::optional<ApiResponse> answer;
  try {
    auto call = client_->request(QStringLiteral("POST"), QStringLiteral("/agents/entities/register"),
                                 registerEntityBody(request), idempotencyKeyHeader(idempotencyKey));
    answer = co_await std::move(call);
  } catch (const ApiException& e) {
    throw RegistrationException(ApiError::message(e, QStringLiteral("Failed to register entity")), e);
  }
  // The answer must be an object, which AgentEntityRegisterResult::fromJson then reads.
  co_return AgentEntityRegisterResult::fromJson(json::asObject(answer->data, "AgentEntityRegisterResult"));
}

ServerCall<> AgentService::forgotEntityPassword(QString identifier) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("identifier"), identifier);
  auto call = post(QStringLiteral("/agents/entities/forgot-password"), body, QStringLiteral("Failed to send reset code"));
  // The answer's content is not used; only a failure, thrown as a ServiceException, reaches the
  // caller.
  co_await std::move(call);
}

ServerCall<> AgentService::resetEntityPassword(QString identifier, QString otp, QString newPassword,
                                                QString confirmPassword) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("identifier"), identifier);
  body.insert(QStringLiteral("otp"), otp);
  body.insert(QStringLiteral("new_password"), newPassword);
  body.insert(QStringLiteral("confirm_password"), confirmPassword);
  auto call = post(QStringLiteral("/agents/entities/reset-password"), body, QStringLiteral("Failed to reset password"));
  // As with forgotEntityPassword, success carries no data, and a failure surfaces as a
  // ServiceException with a readable message.
  co_await std::move(call);
}
