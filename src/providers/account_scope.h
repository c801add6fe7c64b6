#pragma once

// Ties a notifier's state to the signed-in account: `setAccount` is called with the account's
// key (see accountKey) now and after every change of the session, empty when signed out. Each
// notifier decides what a new key resets.
//
//   followSignedInAccount(container, notifier.get());                          // user, business, branch
//   followSignedInAccount(container, notifier.get(), AccountScope::business);  // a branch switch keeps it

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/provider_container.h"
#include "providers/auth_provider.h"

// What part of a session a state belongs to.
enum class AccountScope {
  business,  // the user within the business: a branch switch keeps the state
  branch,    // the user within the business and its active branch
};

// "<user id>|<business id>", followed by "|<active branch id>" for AccountScope::branch; "" when
// signed out. The business is the session's, else the user's.
QString accountKey(const AuthState& auth, AccountScope scope);

// The account a notifier's state belongs to. The first key only records it; a later one that
// differs answers true (the state must start over).
class AccountMark {
 public:
  bool changesTo(const QString& key) {
    const bool changed = key_ && *key_ != key;
    key_ = key;
    return changed;
  }
  // Told, and told "" (signed out).
  bool isSignedOut() const { return key_ && key_->isEmpty(); }

 private:
  std::optional<QString> key_;
};

// Calls `onNewAccount` each time an account signs in that is not the one signed in before it
// (another user, or the same user in another business). Signing out, and the same account
// signing in again, call nothing: choices kept for the run stay with their account.
void onNewSignedInAccount(ProviderContainer& c, QObject* receiver, std::function<void()> onNewAccount);

template <class Notifier>
void followSignedInAccount(ProviderContainer& c, Notifier* notifier, AccountScope scope = AccountScope::branch) {
  AuthNotifier& auth = c.read(authProvider);
  notifier->setAccount(accountKey(auth.state(), scope));
  QObject::connect(&auth, &NotifierBase::changed, notifier,
                   [notifier, &auth, scope] { notifier->setAccount(accountKey(auth.state(), scope)); });
}
