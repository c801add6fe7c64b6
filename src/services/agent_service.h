#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "models/agent_models.h"
#include "services/api_client.h"

// The agent's calls under "/agents/entities": one-time codes sent to a business owner's phone or
// e-mail, the registration of the owner's business, and the owner's password reset. Every call is
// one POST of texts; the service keeps nothing but its client.
//
// Failures: the four code calls throw OtpException (the server's reason and wait, and the user
// text with the call's fallback); the other three throw ServiceException (the registration its
// RegistrationException) with ApiError::message of the failure and their fallback, which tells
// whether the server answered. An answer that is no object, or lacks a required key, fails with
// the reader's JsonTypeError unchanged.
class AgentService {
 public:
  explicit AgentService(std::shared_ptr<ApiClient> client);

  ServerCall<AgentOtpRequestResult> requestRegisterPhoneOtp(QString phoneNumber);
  ServerCall<AgentOtpRequestResult> requestRegisterEmailOtp(QString email);
  ServerCall<AgentOtpVerifyResult> verifyRegisterPhoneOtp(QString code, QString phoneNumber);
  ServerCall<AgentOtpVerifyResult> verifyRegisterEmailOtp(QString code, QString email);

  struct RegisterEntityRequest {
    QString businessName;
    QString businessType;
    std::optional<QString> businessTypeOther;
    QString confirmPassword;
    std::optional<QString> email;
    QString ownerName;
    QString password;
    std::optional<QString> phoneNumber;
    QString region;
    QString verificationToken;
  };
  // Empty or absent optional texts are left out of the body; "referral_source" is always "sales_rep".
  // `idempotencyKey` goes as "X-Idempotency-Key": the same registration sent again after a lost
  // answer is stored once.
  ServerCall<AgentEntityRegisterResult> registerEntity(RegisterEntityRequest request,
                                                        std::optional<QString> idempotencyKey = std::nullopt);
  // The registration's body, in the server's key order.
  static OrderedJsonObject registerEntityBody(const RegisterEntityRequest& request);

  // `identifier` is the owner's phone number or e-mail address.
  ServerCall<> forgotEntityPassword(QString identifier);
  ServerCall<> resetEntityPassword(QString identifier, QString otp, QString newPassword, QString confirmPassword);

 private:
  QCoro::Task<ApiResponse> postOtp(QString path, OrderedJsonObject body, QString fallback);
  QCoro::Task<ApiResponse> post(QString path, OrderedJsonObject body, QString fallback);
  QCoro::Task<AgentOtpRequestResult> requestOtp(QString path, QString key, QString value);
  QCoro::Task<AgentOtpVerifyResult> verifyOtp(QString path, QString key, QString value, QString code);

  std::shared_ptr<ApiClient> client_;
};

// The agent screens' service over a client of its own (its own connections and refresh state),
// held by the agent screens open at the time and gone with the last of them.
inline const ScopedProvider<AgentService> agentServiceProvider{
    "agentServiceProvider", [](ProviderContainer& c) {
      return std::make_shared<AgentService>(
          std::make_shared<ApiClient>(c.read(apiClientOptionsProvider), c.read(secureStorageProvider)));
    }};
