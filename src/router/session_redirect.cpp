#include "router/session_redirect.h"

namespace SessionRedirect {

const QStringList& publicPaths() {
  static const QStringList paths{"/", "/onboarding", "/login", "/register", "/forgot-password"};
  return paths;
}

bool isAgentRoute(const QString& path) { return path == "/agent" || path.startsWith("/agent/"); }

std::optional<QString> redirectFor(const QString& path, const StoredSession& session) {
  if (!session.isAuthenticated) {
    if (!publicPaths().contains(path)) return QStringLiteral("/login");
    return std::nullopt;
  }
  const bool isAgent = session.role == QStringLiteral("agent");
  if (session.mustChangePassword && path != "/change-password") return QStringLiteral("/change-password?forced=true");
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
