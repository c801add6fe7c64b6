/*
 * Decides, from the session kept in secure storage, whether a navigation must go elsewhere before
 * its page opens. readStoredSession gathers three stored facts and stops after the sign-in check
 * when signed out. redirectFor applies its rules in a fixed order: signed out, forced password
 * change, owner-only pages, then agent versus business homes.
 */
#include "router/session_redirect.h"

namespace SessionRedirect {

const QStringList& publicPaths() {
  static const QStringList paths{"/", "/onboarding", "/login", "/register", "/forgot-password"};
  return paths;
}

bool isAgentRoute(const QString& path) { return path == "/agent" || path.startsWith("/agent/"); }

bool isOwnerRoute(const QString& path) {
  return path == "/staff" || path == "/staff/invite" || path == "/branches" || path == "/audit-logs" ||
         path.startsWith("/audit-logs/");
}

std::optional<QString> redirectFor(const QString& path, const StoredSession& session) {
  if (!session.isAuthenticated) {
    if (!publicPaths().contains(path)) return QStringLiteral("/login");
    return std::nullopt;
  }
  // An unset role compares unequal to any string, so it counts as neither agent nor owner.
  const bool isAgent = session.role == QStringLiteral("agent");
  // This check comes before the role checks, so a forced change wins: an agent at "/agent" goes to
  // "/change-password?forced=true", and that path then passes.
  if (session.mustChangePassword && path != "/change-password") return QStringLiteral("/change-password?forced=true");
  // Only the role "owner" itself: a "super_admin" is not this business's owner.
  const bool isOwner = session.role == QStringLiteral("owner");
  if (!isOwner && isOwnerRoute(path)) return isAgent ? QStringLiteral("/agent") : QStringLiteral("/home");
  if (isAgent) {
    if (path == "/home" || path == "/onboarding" || path == "/register") return QStringLiteral("/agent");
    return std::nullopt;
  }
  if (isAgentRoute(path)) return QStringLiteral("/home");
  return std::nullopt;
}

QCoro::Task<StoredSession> readStoredSession(SecureStorageService store) {
  StoredSession session;
  session.isAuthenticated = co_await store.isAuthenticated();
  if (!session.isAuthenticated) co_return session;
  session.role = co_await store.getUserRole();
  session.mustChangePassword = co_await store.getMustChangePassword();
  co_return session;
}

}  // namespace SessionRedirect
