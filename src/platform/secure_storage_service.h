#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "platform/secure_store.h"
#include "utils/ordered_json.h"

// Key names of the session in the secure store.
namespace SecureKeys {
// The session's access token, refresh token and active branch, kept as ONE item so that a crash
// or a failed write between two writes never leaves a mix of two sessions (a new access token
// beside an old refresh token and branch). A JSON object with the keys below, each a text; the
// branch is its stored JSON text.
inline const QString session = QStringLiteral("session");
// The names of those three inside the item, and of the separate items a till written before the
// one item existed still holds: read while the one item is absent, never written again.
inline const QString accessToken = QStringLiteral("access_token");
inline const QString refreshToken = QStringLiteral("refresh_token");
inline const QString tokenType = QStringLiteral("token_type");
inline const QString tenantId = QStringLiteral("tenant_id");
inline const QString tenantName = QStringLiteral("tenant_name");
inline const QString tenantSubdomain = QStringLiteral("tenant_subdomain");
inline const QString activeBranch = QStringLiteral("active_branch");
inline const QString branches = QStringLiteral("branches");
inline const QString userId = QStringLiteral("user_id");
inline const QString userName = QStringLiteral("user_name");
inline const QString userEmail = QStringLiteral("user_email");
inline const QString userPhone = QStringLiteral("user_phone");
inline const QString userRole = QStringLiteral("user_role");
inline const QString userPermissions = QStringLiteral("user_permissions");
inline const QString mustChangePassword = QStringLiteral("must_change_password");
inline const QString setupChecklistDismissed = QStringLiteral("setup_checklist_dismissed");
}  // namespace SecureKeys

// The signed-in session as kept in the secure store. Stateless: copies share their store, and
// every part of a container uses the one its secureStorageProvider holds. Flags are stored as
// "true"/"false" and read true only for exactly "true"; objects and lists are stored as compact JSON text. A store
// error reaches the caller; a write of several keys runs all its writes to the end and then fails with the first error.
// The tokens and the active branch change together in one write (SecureKeys::session): a reader
// sees all three of the old session or all three of the new, whatever moment a write fails on.
class SecureStorageService {
 public:
  explicit SecureStorageService(std::shared_ptr<SecureStore> store);

  // Every key this service may write (the store has no "remove all" of its own).
  static const QStringList& allKeys();

  QCoro::Task<std::optional<QString>> getAccessToken() const;
  QCoro::Task<std::optional<QString>> getRefreshToken() const;
  QCoro::Task<std::optional<QString>> getTokenType() const;
  QCoro::Task<std::optional<QString>> getTenantId() const;
  QCoro::Task<std::optional<QString>> getTenantName() const;
  QCoro::Task<std::optional<QString>> getTenantSubdomain() const;
  QCoro::Task<std::optional<QString>> getUserId() const;
  QCoro::Task<std::optional<QString>> getUserName() const;
  QCoro::Task<std::optional<QString>> getUserEmail() const;
  QCoro::Task<std::optional<QString>> getUserPhone() const;
  QCoro::Task<std::optional<QString>> getUserRole() const;

  QCoro::Task<bool> isAuthenticated() const;
  QCoro::Task<bool> getMustChangePassword() const;
  QCoro::Task<bool> getSetupChecklistDismissed() const;
  // Throws JsonTypeError when the stored text is not a JSON object.
  QCoro::Task<std::optional<QJsonObject>> getActiveBranch() const;
  QCoro::Task<std::optional<QString>> getActiveBranchId() const;
  // Throws JsonTypeError when the stored text is not a JSON array of objects.
  QCoro::Task<QList<QJsonObject>> getBranches() const;
  // Anything unreadable gives an empty list.
  QCoro::Task<QStringList> getUserPermissions() const;
  // The stored session without the refresh token; "must_change_password" is always "true" or
  // "false", "active_branch", "branches" and "user_permissions" are the stored texts.
  QCoro::Task<QMap<QString, std::optional<QString>>> getAllAuthData() const;

  // The session stored now. Taken when a server call starts, it tells whether the session that
  // asked is still the stored one when the answer arrives (see session_generation.h). A sign-in
  // (`saveAuthData`), a branch switch (`saveBranchSession`) and a sign-out (`endSession`,
  // `deleteAll`) each begin a new session, before their writes and again after them, so a
  // caller that read the stored values while they changed holds an ended ticket.
  SessionTicket session() const { return store_->sessionGeneration().ticket(); }
  // Ends the stored session at once (a sign-out that wipes first): answers of it store nothing.
  void endSession() const { store_->sessionGeneration().begin(); }

  // The answers of the server that belong to the session `asked` for them: each is stored only
  // while that session is the stored one, and answers whether it was.
  //
  // A refreshed access token, only while `sentRefreshToken` is still the stored refresh token.
  QCoro::Task<bool> saveRefreshedAccessToken(SessionTicket asked, QString sentRefreshToken, QString accessToken) const;
  QCoro::Task<bool> saveTenantName(SessionTicket asked, QString name) const;
  QCoro::Task<bool> saveBranches(SessionTicket asked, QList<OrderedJsonObject> branches) const;
  // Writes "false": the forced password change is done.
  QCoro::Task<bool> saveMustChangePassword(SessionTicket asked) const;
  // The name always; e-mail and phone only when given (an absent one keeps the stored one).
  QCoro::Task<bool> saveUserProfile(SessionTicket asked, QString name, std::optional<QString> email,
                                    std::optional<QString> phone) const;
  // A branch switch's new tokens and branch: a new session of the same account.
  QCoro::Task<bool> saveBranchSession(SessionTicket asked, QString accessToken, OrderedJsonObject branch,
                                      QString refreshToken) const;

  QCoro::Task<> saveSetupChecklistDismissed(bool dismissed) const;
  // A whole session after sign-in, only while the session `asked` (the one the sign-in was sent
  // in) is still the stored one; answers whether it was. Tenant and user values must be text or
  // absent (absent removes the key; anything else throws JsonTypeError before anything is
  // written). Without an active branch the stored one stays.
  QCoro::Task<bool> saveAuthData(SessionTicket asked, QString accessToken, QString refreshToken, QString tokenType, bool mustChangePassword,
                             QJsonObject tenant, QJsonObject user, std::optional<OrderedJsonObject> activeBranch,
                             QList<OrderedJsonObject> branches) const;
  QCoro::Task<> deleteAll() const;

 private:
  // The tokens and the active branch's text, from the one item, or from the separate items of an
  // older till while the one item is absent (`separate`).
  struct Core {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> activeBranch;
    bool separate = false;
  };
  QCoro::Task<Core> readCore() const;
  static QString encodeCore(const Core& core);
  // Removes the separate items of an older till once the one item holds the session. A failure
  // changes nothing a reader sees (the one item wins), so it is only logged.
  QCoro::Task<> dropSeparateCore() const;
  QCoro::Task<std::optional<QString>> read(QString key) const;
  QCoro::Task<bool> readFlag(QString key) const;
  // Writes a text, or removes the key for none.
  QCoro::Task<> write(QString key, std::optional<QString> value) const;
  // Runs all writes at once and fails with the first error after all have ended.
  QCoro::Task<> writeAll(QList<std::pair<QString, std::optional<QString>>> writes) const;
  // The same as a change of session: a new one begins before the writes and again after them.
  QCoro::Task<> writeNewSession(QList<std::pair<QString, std::optional<QString>>> writes) const;
  // The writes of an answer for `asked`: none unless that session is still the stored one.
  QCoro::Task<bool> writeForSession(SessionTicket asked,
                                    QList<std::pair<QString, std::optional<QString>>> writes) const;

  std::shared_ptr<SecureStore> store_;
};

// The session store every client and service of a container reads and writes.
inline const Provider<SecureStorageService> secureStorageProvider{
    "secureStorageProvider",
    [](ProviderContainer& c) { return std::make_shared<SecureStorageService>(c.readShared(secureStoreProvider)); }};
