#pragma once

// A session state set directly by a test or a preview, for views that only read the session:
// the notifier is the real AuthNotifier (its operations run as usual), its state is published
// by the caller instead of coming from a sign-in.
//
//   auto& session = installScriptedSession(container);
//   session.publish(scripted_session::owner());

#include <memory>

#include "providers/auth_provider.h"
#include "support/scripted.h"

using ScriptedAuthNotifier = Scripted<AuthNotifier>;

inline ScriptedAuthNotifier& installScriptedSession(ProviderContainer& container) {
  return installScripted(container, authProvider, [](ProviderContainer& c) {
    return std::make_shared<ScriptedAuthNotifier>(c.read(authServiceProvider), c, c.read(secureStorageProvider));
  });
}

namespace scripted_session {

inline Branch branch(const QString& id, const QString& name, const QString& code,
                     const QString& status = QStringLiteral("active")) {
  Branch b;
  b.id = id;
  b.tenantId = QStringLiteral("t-1");
  b.name = name;
  b.code = code;
  b.status = status;
  return b;
}

// A signed-in user of the role with the permissions, in the business "Duka la Mama Asha" at its
// Kariakoo branch (Mwenge is the second branch).
inline AuthState signedIn(const QString& role, const QStringList& permissions = {}) {
  AuthState state;
  state.isAuthenticated = true;
  User user;
  user.id = role == QStringLiteral("owner") ? QStringLiteral("asha@duka.co.tz") : QStringLiteral("STF-7K3M9Q");
  user.name = QStringLiteral("Asha Mushi");
  user.role = role;
  user.tenantId = QStringLiteral("t-1");
  user.permissions = permissions;
  state.user = user;
  Tenant tenant;
  tenant.id = QStringLiteral("t-1");
  tenant.name = QStringLiteral("Duka la Mama Asha");
  state.tenant = tenant;
  state.branches = {branch(QStringLiteral("b-1"), QStringLiteral("Kariakoo"), QStringLiteral("KAR")),
                    branch(QStringLiteral("b-2"), QStringLiteral("Mwenge"), QStringLiteral("MWE"))};
  state.activeBranch = state.branches.first();
  return state;
}

inline AuthState owner() { return signedIn(QStringLiteral("owner")); }

}  // namespace scripted_session
