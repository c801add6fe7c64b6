#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "models/auth_models.h"
#include "platform/provider_container.h"
#include "services/api_client.h"
#include "platform/secure_storage_service.h"

// What a one-time-code request answers: how long the code lives and when it may be asked again.
struct OtpRequestResult {
  qint64 expiresIn = 0;
  qint64 resendIn = 0;
};

// The new tokens and active branch after a branch switch.
struct BranchSwitchResult {
  QString accessToken;
  Branch branch;
  QString refreshToken;
};

// The fields of a new business's registration. Empty optional texts are left out of the body.
struct RegistrationRequest {
  QString businessName;
  QString businessType;
  QString businessTypeOther;  // optional
  QString confirmPassword;
  QString email;  // optional
  QString ownerName;
  QString password;
  QString phoneNumber;  // optional
  QString referralSource;
  QString referralSourceOther;  // optional
  QString region;
  QString verificationToken;
};

// The account endpoints under "/auth/", kept in step with the secure session store, and the
// session rebuilt from that store without the network.
//
// Failures: a transport failure becomes std::runtime_error with ApiError::message of it and the
// call's fallback text; the one-time-code calls throw OtpException instead. Any other failure
// (a reader's JsonTypeError, a store error) passes unchanged. Nothing is stored when a call
// fails before its answer is read, nor when the session that made the call has ended by the
// time its answer arrives. Identifiers, passwords and codes are sent as given.
class AuthService {
 public:
  AuthService(std::shared_ptr<ApiClient> client, SecureStorageService storage);

  // Accepts status 200 only; stores the whole session. An answer that arrives after the session
  // changed (a sign-out, another sign-in) stores nothing and fails with SessionEnded.
  ServerCall<LoginResponse> login(QString identifier, QString password);
  // Registration of a new business. Stores nothing: the session starts only if the one who asked
  // still wants it (`storeSession`, through AuthNotifier::commitLogin). `idempotencyKey`
  // goes as "X-Idempotency-Key": the same sign-up sent again after a lost answer is stored once.
  // Fails with RegistrationException. ("register" is a C++ keyword.)
  ServerCall<LoginResponse> registerBusiness(RegistrationRequest request,
                                              std::optional<QString> idempotencyKey = std::nullopt);
  // The registration's body, in the server's key order.
  static OrderedJsonObject registrationBody(const RegistrationRequest& request);
  // Keeps a sign-in or registration answer in the secure store while the session `asked` (the
  // one stored when the call was sent) is still the stored one; answers whether it was.
  QCoro::Task<bool> storeSession(SessionTicket asked, LoginResponse response);
  ServerCall<OtpRequestResult> requestRegistrationOtp(QString phoneNumber);
  ServerCall<OtpRequestResult> requestRegistrationEmailOtp(QString email);
  // Both answer the verification token to send with the registration.
  ServerCall<QString> verifyRegistrationOtp(QString phoneNumber, QString code);
  ServerCall<QString> verifyRegistrationEmailOtp(QString email, QString code);
  // No current password on a forced change.
  ServerCall<> changePassword(std::optional<QString> currentPassword, QString newPassword, QString confirmPassword);
  ServerCall<> forgotPassword(QString identifier);
  ServerCall<> resetPassword(QString identifier, QString code, QString newPassword, QString confirmPassword);
  ServerCall<User> updateProfile(QString name, std::optional<QString> email, std::optional<QString> phoneNumber);
  ServerCall<Tenant> getMyBusiness();
  // "business_type_other" is always sent (null when absent); the others only when given.
  ServerCall<Tenant> updateMyBusiness(QString name, std::optional<QString> businessType,
                                       std::optional<QString> businessTypeOther, std::optional<QString> region,
                                       std::optional<QString> dailyReportTime);
  // Asks for the branch; stores nothing (`storeBranchSession` does, once the local data is ready).
  ServerCall<BranchSwitchResult> switchBranch(QString branchId);
  // Keeps a switch's new tokens and branch while the session `asked` is still the stored one;
  // answers whether it was.
  QCoro::Task<bool> storeBranchSession(SessionTicket asked, BranchSwitchResult result);
  // The session stored now (see SecureStorageService::session).
  SessionTicket session() const { return storage_.session(); }
  // Empties the secure store; tells the server nothing.
  QCoro::Task<> logout();

  QCoro::Task<bool> isAuthenticated();
  QCoro::Task<std::optional<User>> getCurrentUser();
  QCoro::Task<std::optional<Tenant>> getCurrentTenant();
  QCoro::Task<std::optional<Branch>> getActiveBranch();
  QCoro::Task<QList<Branch>> getBranches();

  ApiClient& client() const { return *client_; }

 private:
  QCoro::Task<ApiResponse> send(QCoro::Task<ApiResponse> call, QString fallback);
  QCoro::Task<ApiResponse> sendOtp(QCoro::Task<ApiResponse> call, QString fallback);
  QCoro::Task<OtpRequestResult> requestOtp(QString path, QString key, QString value, QString fallback);
  QCoro::Task<QString> verifyOtp(QString path, QString key, QString value, QString code);

  std::shared_ptr<ApiClient> client_;
  SecureStorageService storage_;
};

inline const Provider<AuthService> authServiceProvider{
    "authServiceProvider", [](ProviderContainer& c) {
      return std::make_shared<AuthService>(c.readShared(apiClientProvider), c.read(secureStorageProvider));
    }};
