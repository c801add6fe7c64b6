#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "services/api_client.h"
#include "utils/ordered_json.h"

// A staff account as the server returns it.
struct StaffUser {
  QString id;
  QString name;
  std::optional<QString> email;
  std::optional<QString> phoneNumber;
  std::optional<QString> staffId;            // the id the member signs in with
  std::optional<QString> temporaryPassword;  // only in the answer to an invitation
  QString role;
  bool isActive = true;  // false while access is revoked
  bool mustChangePassword = false;
  QStringList permissions;  // every element converted to text
  std::optional<QString> branchId;

  // "Owner" for the role "owner", "Agent" for "agent", "Staff" for every other role.
  QString roleLabel() const;

  static StaffUser fromJson(const QJsonObject& json);
};

// The business's staff accounts under "/users". A failed request becomes a ServiceException with
// ApiError::message and the call's fallback (it tells whether the server answered); other
// failures (a reader's JsonTypeError, a list answer that is no array) pass unchanged.
class UserService {
 public:
  explicit UserService(std::shared_ptr<ApiClient> client);

  ServerCall<QList<StaffUser>> listStaff();
  // The invitation's body: e-mail and phone only when not empty, the branch only when given.
  static OrderedJsonObject invitationBody(const QString& name, const QStringList& permissions,
                                          const std::optional<QString>& email,
                                          const std::optional<QString>& phoneNumber,
                                          const std::optional<QString>& branchId);
  // Sends invitationBody; `idempotencyKey`, when given, goes as "X-Idempotency-Key" so that an
  // invitation pressed again after a lost answer makes one member.
  ServerCall<StaffUser> createStaff(QString name, QStringList permissions, std::optional<QString> email = std::nullopt,
                                     std::optional<QString> phoneNumber = std::nullopt,
                                     std::optional<QString> branchId = std::nullopt,
                                     std::optional<QString> idempotencyKey = std::nullopt);
  // `id` is percent-encoded into the path; the changes go as they are.
  ServerCall<StaffUser> updateStaff(QString id, QJsonObject changes);
  ServerCall<> deactivateStaff(QString id);
  ServerCall<StaffUser> reactivateStaff(QString id);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<UserService> userServiceProvider{
    "userServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<UserService>(c.readShared(apiClientProvider)); }};
