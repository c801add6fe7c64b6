#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "platform/secure_storage_service.h"

// What the redirect knows of the session: only what the secure store holds, never the
// in-memory session state, so a session saved by sign-in counts from the next navigation on.
struct StoredSession {
  bool isAuthenticated = false;
  std::optional<QString> role{};
  bool mustChangePassword = false;
};

// Reads the stored session for the redirect (the secure store in the application; tests
// supply their own).
using StoredSessionReader = std::function<QCoro::Task<StoredSession>()>;

namespace SessionRedirect {

// The five paths a signed-out user may reach.
const QStringList& publicPaths();

// "/agent" itself and every path below "/agent/" ("/agents" is not one).
bool isAgentRoute(const QString& path);

// The business owner's own pages: staff, the audit log (and every entry below it), branches.
bool isOwnerRoute(const QString& path);

// Where a navigation to `path` (without its query) must go instead, or nothing to let it
// through. Every target it gives passes it unchanged, so a navigation is redirected once.
std::optional<QString> redirectFor(const QString& path, const StoredSession& session);

// The stored session as the redirect sees it.
QCoro::Task<StoredSession> readStoredSession(SecureStorageService store);

}  // namespace SessionRedirect
