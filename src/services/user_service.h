#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "services/api_client.h"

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

  // "Owner" for the role "owner", "Staff" for every other role.
  QString roleLabel() const;

  static StaffUser fromJson(const QJsonObject& json);
};

// The business's staff accounts under "/users". A transport failure becomes std::runtime_error
// with ApiError::message and the call's fallback; other failures (a reader's JsonTypeError, a
// list answer that is no array) pass unchanged.
class UserService {
 public:
  explicit UserService(std::shared_ptr<ApiClient> client);

  QCoro::Task<QList<StaffUser>> listStaff();
  // E-mail and phone are sent only when not empty, the branch only when given.
  QCoro::Task<StaffUser> createStaff(QString name, QStringList permissions, std::optional<QString> email = std::nullopt,
                                     std::optional<QString> phoneNumber = std::nullopt,
                                     std::optional<QString> branchId = std::nullopt);
  // `id` is percent-encoded into the path; the changes go as they are.
  QCoro::Task<StaffUser> updateStaff(QString id, QJsonObject changes);
  QCoro::Task<> deactivateStaff(QString id);
  QCoro::Task<StaffUser> reactivateStaff(QString id);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<UserService> userServiceProvider{
    "userServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<UserService>(c.readShared(apiClientProvider)); }};
