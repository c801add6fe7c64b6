/*
 * Keeps the signed-in session in a SecureStore, with the access token, refresh token and active
 * branch together in one JSON session item and tenant, user, branch list and flags each in an item
 * of its own. readCore is the only reader of those three values: it falls back to three separate
 * items when no combined item exists, and each save of the core writes the combined item and then
 * removes the separate ones. Saves tied to a session take a SessionTicket and write nothing once
 * it is stale, while saves that replace the session go through writeNewSession.
 */
#include "platform/secure_storage_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <exception>
#include <vector>

#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace {

Q_LOGGING_CATEGORY(storeLog, "ZorvekStore")

// The tokens and branch inside the one item: a text, or absent for anything else.
std::optional<QString> coreText(const QJsonObject& object, const QString& key) {
  // A token stored as a number, null or any other non-text value reads as absent instead of
  // failing the whole session.
  const QJsonValue value = object.value(key);
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

QString flagText(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

// A tenant or user value taken into a key: text, or absent/null (which removes the key).
std::optional<QString> textOrAbsent(const QJsonObject& object, const QString& key, const char* where) {
  return json::optionalString(object, key, where);
}

// Throws rather than returning an empty document, so getActiveBranch and getBranches report a
// damaged item to their caller; the message names only the key, never the stored text.
QJsonDocument decodeStored(const QString& key, const QString& text) {
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError)
    throw JsonTypeError(QStringLiteral("Stored %1 is not valid JSON").arg(key).toStdString());
  return doc;
}

// Joins each object's own serialised text by hand, so every entry keeps the form its
// OrderedJsonObject gives it; an empty list yields "[]".
QByteArray encodeList(const QList<OrderedJsonObject>& list) {
  QByteArray out = "[";
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    out += list[i].toJson();
  }
  out += ']';
  return out;
}

}  // namespace

SecureStorageService::SecureStorageService(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

const QStringList& SecureStorageService::allKeys() {
  static const QStringList keys{SecureKeys::session,
                                SecureKeys::accessToken,
                                SecureKeys::refreshToken,
                                SecureKeys::tokenType,
                                SecureKeys::tenantId,
                                SecureKeys::tenantName,
                                SecureKeys::tenantSubdomain,
                                SecureKeys::activeBranch,
                                SecureKeys::branches,
                                SecureKeys::userId,
                                SecureKeys::userName,
                                SecureKeys::userEmail,
                                SecureKeys::userPhone,
                                SecureKeys::userRole,
                                SecureKeys::userPermissions,
                                SecureKeys::mustChangePassword,
                                SecureKeys::setupChecklistDismissed};
  return keys;
}

// The combined item wins whenever it exists, and the separate items are then not read at all; only
// without it are the three separate items read, with separate set so a later save knows to remove
// them.
QCoro::Task<SecureStorageService::Core> SecureStorageService::readCore() const {
  Core core;
  if (const std::optional<QString> whole = co_await store_->read(SecureKeys::session)) {
    // An unreadable item is no session: the person signs in again rather than run on a guess.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(whole->toUtf8(), &error);
    // Returns an all-absent Core with separate still false, so a damaged combined item never falls
    // back to the separate items.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) co_return core;
    const QJsonObject object = doc.object();
    core.accessToken = coreText(object, SecureKeys::accessToken);
    core.refreshToken = coreText(object, SecureKeys::refreshToken);
    core.activeBranch = coreText(object, SecureKeys::activeBranch);
    co_return core;
  }
  core.separate = true;
  core.accessToken = co_await store_->read(SecureKeys::accessToken);
  core.refreshToken = co_await store_->read(SecureKeys::refreshToken);
  core.activeBranch = co_await store_->read(SecureKeys::activeBranch);
  co_return core;
}

// Absent values are left out rather than written as null, so coreText reads them back as absent; a
// Core with no active branch encodes just the two token keys.
QString SecureStorageService::encodeCore(const Core& core) {
  QJsonObject object;
  if (core.accessToken) object.insert(SecureKeys::accessToken, *core.accessToken);
  if (core.refreshToken) object.insert(SecureKeys::refreshToken, *core.refreshToken);
  if (core.activeBranch) object.insert(SecureKeys::activeBranch, *core.activeBranch);
  return QString::fromUtf8(compactJson(object));
}

// A failure is only logged: callers run this after the combined item is written, and readCore does
// not consult separate items while that item exists.
QCoro::Task<> SecureStorageService::dropSeparateCore() const {
  QList<std::pair<QString, std::optional<QString>>> removals{
      {SecureKeys::accessToken, std::nullopt}, {SecureKeys::refreshToken, std::nullopt},
      {SecureKeys::activeBranch, std::nullopt}};
  try {
    auto removing = writeAll(std::move(removals));
    co_await std::move(removing);
  } catch (const std::exception& e) {
    qCWarning(storeLog) << "Removing the session's separate items failed:" << e.what();
  }
}

QCoro::Task<std::optional<QString>> SecureStorageService::read(QString key) const {
  co_return co_await store_->read(key);
}

QCoro::Task<bool> SecureStorageService::readFlag(QString key) const {
  const auto value = co_await store_->read(key);
  // Only the exact text "true" counts; absent, "false" or any other text reads as false.
  co_return value&&* value == QLatin1String("true");
}

QCoro::Task<> SecureStorageService::write(QString key, std::optional<QString> value) const {
  if (value) {
    co_await store_->write(key, *value);
  } else {
    co_await store_->remove(key);
  }
}

// Creates every write task before awaiting any, awaits each even after one has failed, and
// rethrows only the first failure once all are done; if the second and fourth of five writes fail,
// all five are awaited and the caller sees the second's exception.
QCoro::Task<> SecureStorageService::writeAll(QList<std::pair<QString, std::optional<QString>>> writes) const {
  std::vector<QCoro::Task<>> running;
  running.reserve(writes.size());
  for (const auto& [key, value] : writes) running.push_back(write(key, value));
  std::exception_ptr first;
  for (auto& task : running) {
    try {
      co_await std::move(task);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

QCoro::Task<std::optional<QString>> SecureStorageService::getAccessToken() const {
  co_return (co_await readCore()).accessToken;
}
QCoro::Task<std::optional<QString>> SecureStorageService::getRefreshToken() const {
  co_return (co_await readCore()).refreshToken;
}
// These values are never in the combined session item, so they are read straight from their own
// items.
QCoro::Task<std::optional<QString>> SecureStorageService::getTokenType() const { return read(SecureKeys::tokenType); }
QCoro::Task<std::optional<QString>> SecureStorageService::getTenantId() const { return read(SecureKeys::tenantId); }
QCoro::Task<std::optional<QString>> SecureStorageService::getTenantName() const { return read(SecureKeys::tenantName); }
QCoro::Task<std::optional<QString>> SecureStorageService::getTenantSubdomain() const {
  return read(SecureKeys::tenantSubdomain);
}
QCoro::Task<std::optional<QString>> SecureStorageService::getUserId() const { return read(SecureKeys::userId); }
QCoro::Task<std::optional<QString>> SecureStorageService::getUserName() const { return read(SecureKeys::userName); }
QCoro::Task<std::optional<QString>> SecureStorageService::getUserEmail() const { return read(SecureKeys::userEmail); }
QCoro::Task<std::optional<QString>> SecureStorageService::getUserPhone() const { return read(SecureKeys::userPhone); }
QCoro::Task<std::optional<QString>> SecureStorageService::getUserRole() const { return read(SecureKeys::userRole); }

QCoro::Task<bool> SecureStorageService::isAuthenticated() const {
  const auto token = co_await getAccessToken();
  co_return token && !token->isEmpty();
}

QCoro::Task<bool> SecureStorageService::getMustChangePassword() const {
  return readFlag(SecureKeys::mustChangePassword);
}

QCoro::Task<bool> SecureStorageService::getSetupChecklistDismissed() const {
  return readFlag(SecureKeys::setupChecklistDismissed);
}

// Absent or empty text means no active branch; text that parses but is not an object throws, like
// text that does not parse.
QCoro::Task<std::optional<QJsonObject>> SecureStorageService::getActiveBranch() const {
  const auto stored = (co_await readCore()).activeBranch;
  if (!stored || stored->isEmpty()) co_return std::nullopt;
  const QJsonDocument doc = decodeStored(SecureKeys::activeBranch, *stored);
  if (!doc.isObject()) throw JsonTypeError("Stored active_branch is not a JSON object");
  co_return doc.object();
}

QCoro::Task<std::optional<QString>> SecureStorageService::getActiveBranchId() const {
  const auto branch = co_await getActiveBranch();
  if (!branch) co_return std::nullopt;
  co_return json::optionalTextForm(*branch, QStringLiteral("id"));
}

// Absent or empty text yields an empty list; anything stored that is not a JSON array throws.
QCoro::Task<QList<QJsonObject>> SecureStorageService::getBranches() const {
  QList<QJsonObject> result;
  const auto stored = co_await read(SecureKeys::branches);
  if (!stored || stored->isEmpty()) co_return result;
  const QJsonDocument doc = decodeStored(SecureKeys::branches, *stored);
  if (!doc.isArray()) throw JsonTypeError("Stored branches is not a JSON array");
  for (const auto& element : doc.array()) result << json::objectElement(element, "branches");
  co_return result;
}

// Unlike getBranches, a damaged permission list never throws: text that does not parse, or is not
// an array, reads as no permissions.
QCoro::Task<QStringList> SecureStorageService::getUserPermissions() const {
  QStringList result;
  const auto stored = co_await read(SecureKeys::userPermissions);
  if (!stored || stored->isEmpty()) co_return result;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) co_return result;
  for (const auto& element : doc.array()) result << jsonTextForm(element);
  co_return result;
}

// The access token and active branch come from readCore and the rest from their own items; the
// refresh token is not included, and the password flag is always "true" or "false", never absent.
QCoro::Task<QMap<QString, std::optional<QString>>> SecureStorageService::getAllAuthData() const {
  QMap<QString, std::optional<QString>> data;
  const Core core = co_await readCore();
  data.insert(SecureKeys::accessToken, core.accessToken);
  data.insert(SecureKeys::activeBranch, core.activeBranch);
  for (const QString& key : {SecureKeys::tokenType, SecureKeys::tenantId, SecureKeys::tenantName,
                             SecureKeys::tenantSubdomain, SecureKeys::branches, SecureKeys::userId,
                             SecureKeys::userName, SecureKeys::userEmail, SecureKeys::userPhone, SecureKeys::userRole,
                             SecureKeys::userPermissions}) {
    data.insert(key, co_await read(key));
  }
  data.insert(SecureKeys::mustChangePassword, flagText(co_await readFlag(SecureKeys::mustChangePassword)));
  co_return data;
}

// Calls begin on the store's session generation both before and after the writes, the second time
// even when a write failed, and only then rethrows that failure.
QCoro::Task<> SecureStorageService::writeNewSession(QList<std::pair<QString, std::optional<QString>>> writes) const {
  SessionGeneration& generation = store_->sessionGeneration();
  generation.begin();
  std::exception_ptr failure;
  try {
    co_await writeAll(std::move(writes));
  } catch (...) {
    failure = std::current_exception();
  }
  // Whoever read the stored values while they were being replaced read a mix of two sessions.
  generation.begin();
  if (failure) std::rethrow_exception(failure);
}

// Checks the ticket once, before writing; a stale ticket returns false with nothing written, and
// unlike writeNewSession the session generation is left as it is.
QCoro::Task<bool> SecureStorageService::writeForSession(
    SessionTicket asked, QList<std::pair<QString, std::optional<QString>>> writes) const {
  if (!asked.isCurrent()) co_return false;
  co_await writeAll(std::move(writes));
  co_return true;
}

// Writes the new access token into the combined item beside the refresh token and branch just
// read. With separate items holding refresh token r1, a call sent with r1 writes the combined item
// and then removes the separate items, while a call sent with r0 returns false and writes nothing.
QCoro::Task<bool> SecureStorageService::saveRefreshedAccessToken(SessionTicket asked, QString sentRefreshToken,
                                                                 QString accessToken) const {
  Core core = co_await readCore();
  // Another refresh token means another session, even within one generation (a store written by
  // someone else): its access token is not this one.
  if (!core.refreshToken || *core.refreshToken != sentRefreshToken) co_return false;
  const bool separate = core.separate;
  core.accessToken = accessToken;
  auto writing = writeForSession(std::move(asked), {{SecureKeys::session, encodeCore(core)}});
  if (!co_await std::move(writing)) co_return false;
  // The separate items go only after the combined item is written, so a reader always finds the
  // core in one layout or the other.
  if (separate) co_await dropSeparateCore();
  co_return true;
}

QCoro::Task<bool> SecureStorageService::saveTenantName(SessionTicket asked, QString name) const {
  auto writing = writeForSession(std::move(asked), {{SecureKeys::tenantName, name}});
  co_return co_await std::move(writing);
}

QCoro::Task<bool> SecureStorageService::saveBranches(SessionTicket asked, QList<OrderedJsonObject> branches) const {
  auto writing = writeForSession(std::move(asked), {{SecureKeys::branches, QString::fromUtf8(encodeList(branches))}});
  co_return co_await std::move(writing);
}

QCoro::Task<bool> SecureStorageService::saveMustChangePassword(SessionTicket asked) const {
  auto writing = writeForSession(std::move(asked), {{SecureKeys::mustChangePassword, flagText(false)}});
  co_return co_await std::move(writing);
}

// Takes no ticket, so the flag is written even when the session has changed since the caller read
// it.
QCoro::Task<> SecureStorageService::saveSetupChecklistDismissed(bool dismissed) const {
  co_await store_->write(SecureKeys::setupChecklistDismissed, flagText(dismissed));
}

// The name is always written, while an email or phone passed as nullopt leaves its stored item as
// it is rather than removing it.
QCoro::Task<bool> SecureStorageService::saveUserProfile(SessionTicket asked, QString name, std::optional<QString> email,
                                                        std::optional<QString> phone) const {
  QList<std::pair<QString, std::optional<QString>>> writes;
  writes.append({SecureKeys::userName, name});
  if (email) writes.append({SecureKeys::userEmail, *email});
  if (phone) writes.append({SecureKeys::userPhone, *phone});
  auto writing = writeForSession(std::move(asked), std::move(writes));
  co_return co_await std::move(writing);
}

// Replaces all three core values as a new session through writeNewSession, so the refresh token
// given here replaces the stored one; the ticket is checked only before the write starts.
QCoro::Task<bool> SecureStorageService::saveBranchSession(SessionTicket asked, QString accessToken,
                                                          OrderedJsonObject branch, QString refreshToken) const {
  if (!asked.isCurrent()) co_return false;
  const Core core{accessToken, refreshToken, QString::fromUtf8(branch.toJson())};
  QList<std::pair<QString, std::optional<QString>>> writes{{SecureKeys::session, encodeCore(core)}};
  auto writing = writeNewSession(std::move(writes));
  co_await std::move(writing);
  co_await dropSeparateCore();
  co_return true;
}

QCoro::Task<bool> SecureStorageService::saveAuthData(SessionTicket asked, QString accessToken, QString refreshToken,
                                                     QString tokenType, bool mustChangePassword, QJsonObject tenant,
                                                     QJsonObject user, std::optional<OrderedJsonObject> activeBranch,
                                                     QList<OrderedJsonObject> branches) const {
  QList<std::pair<QString, std::optional<QString>>> writes;
  writes.append({SecureKeys::tokenType, tokenType});
  writes.append({SecureKeys::tenantId, textOrAbsent(tenant, QStringLiteral("id"), "tenant")});
  writes.append({SecureKeys::tenantName, textOrAbsent(tenant, QStringLiteral("name"), "tenant")});
  writes.append({SecureKeys::tenantSubdomain, textOrAbsent(tenant, QStringLiteral("subdomain"), "tenant")});
  writes.append({SecureKeys::branches, QString::fromUtf8(encodeList(branches))});
  writes.append({SecureKeys::userId, textOrAbsent(user, QStringLiteral("id"), "user")});
  writes.append({SecureKeys::userName, textOrAbsent(user, QStringLiteral("name"), "user")});
  writes.append({SecureKeys::userEmail, textOrAbsent(user, QStringLiteral("email"), "user")});
  writes.append({SecureKeys::userPhone, textOrAbsent(user, QStringLiteral("phone_number"), "user")});
  writes.append({SecureKeys::userRole, textOrAbsent(user, QStringLiteral("role"), "user")});
  // A user without a permissions array is stored with "[]", which getUserPermissions reads as an
  // empty list.
  const QJsonValue permissions = user.value(QStringLiteral("permissions"));
  writes.append({SecureKeys::userPermissions,
                 QString::fromUtf8(compactJson(permissions.isArray() ? permissions : QJsonArray{}))});
  writes.append({SecureKeys::mustChangePassword, flagText(mustChangePassword)});
  if (!asked.isCurrent()) co_return false;
  Core core{accessToken, refreshToken, std::nullopt};
  if (activeBranch) {
    core.activeBranch = QString::fromUtf8(activeBranch->toJson());
  } else {
    // Without a new branch the stored one is kept; reading it suspends this call, so the ticket is
    // checked again before anything is written.
    core.activeBranch = (co_await readCore()).activeBranch;
    if (!asked.isCurrent()) co_return false;
  }
  writes.append({SecureKeys::session, encodeCore(core)});
  co_await writeNewSession(std::move(writes));
  co_await dropSeparateCore();
  co_return true;
}

// Removes every key, the combined session item included, through writeNewSession, so the next
// readCore finds nothing in either layout.
QCoro::Task<> SecureStorageService::deleteAll() const {
  QList<std::pair<QString, std::optional<QString>>> writes;
  for (const QString& key : allKeys()) writes.append({key, std::nullopt});
  co_await writeNewSession(std::move(writes));
}
