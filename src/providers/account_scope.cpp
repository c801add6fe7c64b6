#include "providers/account_scope.h"

QString accountKey(const AuthState& auth, AccountScope scope) {
  if (!auth.isAuthenticated || !auth.user) return {};
  QString key = auth.user->id + QLatin1Char('|') + (auth.tenant ? auth.tenant->id : auth.user->tenantId);
  // Figures of the active branch: a branch switch is a new account for them.
  if (scope == AccountScope::branch) key += QLatin1Char('|') + (auth.activeBranch ? auth.activeBranch->id : QString());
  return key;
}
