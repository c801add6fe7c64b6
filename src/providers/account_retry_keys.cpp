/*
 * Makes a RetryKeys that is cleared whenever the auth state names a business account other than
 * the last one seen. An empty key, while signed out, is skipped.
 */
#include "providers/account_retry_keys.h"

#include <QObject>
#include <QString>

#include "providers/account_scope.h"
#include "providers/auth_provider.h"

std::shared_ptr<RetryKeys> makeAccountRetryKeys(ProviderContainer& c) {
  auto keys = std::make_shared<RetryKeys>();
  AuthNotifier& auth = c.read(authProvider);
  // The last account signed in; a sign-out alone changes nothing.
  auto account = std::make_shared<QString>(accountKey(auth.state(), AccountScope::business));
  // The weak pointer lets the connection outlive the keys without keeping them alive.
  std::weak_ptr<RetryKeys> held = keys;
  QObject::connect(&auth, &NotifierBase::changed, &auth, [held, account, &auth] {
    const QString now = accountKey(auth.state(), AccountScope::business);
    if (now.isEmpty() || now == *account) return;
    *account = now;
    if (std::shared_ptr<RetryKeys> kept = held.lock()) kept->clear();
  });
  return keys;
}
