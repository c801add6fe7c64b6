/*
 * Builds the key that ties notifier state to the signed-in account, and watches the auth notifier
 * to call back when a different business account signs in.
 */
#include "providers/account_scope.h"

QString accountKey(const AuthState& auth, AccountScope scope) {
  if (!auth.isAuthenticated || !auth.user) return {};
  QString key = auth.user->id + QLatin1Char('|') + (auth.tenant ? auth.tenant->id : auth.user->tenantId);
  // Figures of the active branch: a branch switch is a new account for them.
  if (scope == AccountScope::branch) key += QLatin1Char('|') + (auth.activeBranch ? auth.activeBranch->id : QString());
  return key;
}

void onNewSignedInAccount(ProviderContainer& c, QObject* receiver, std::function<void()> onNewAccount) {
  AuthNotifier& auth = c.read(authProvider);
  auto last = std::make_shared<QString>(accountKey(auth.state(), AccountScope::business));
  QObject::connect(&auth, &NotifierBase::changed, receiver, [&auth, last, onNewAccount = std::move(onNewAccount)] {
    const QString now = accountKey(auth.state(), AccountScope::business);
    // Signing out gives an empty key and is ignored, so *last keeps the old account and the same
    // account signing back in matches it and calls nothing.
    if (now.isEmpty() || now == *last) return;
    const bool another = !last->isEmpty();
    *last = now;
    if (another) onNewAccount();
  });
}
