#pragma once

// Ties a notifier's state to the signed-in account: `setAccount` is called with the account's
// key (see dashboardAccountKey) now and after every change of the session, empty when signed
// out. Each notifier decides what a new key resets.
//
//   followSignedInAccount(container, notifier.get());

#include <QObject>
#include <QString>

#include <optional>

#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/dashboard_provider.h"

// The account a notifier's state belongs to. The first key only records it; a later one that
// differs answers true (the state must start over).
class AccountMark {
 public:
  bool changesTo(const QString& key) {
    const bool changed = key_ && *key_ != key;
    key_ = key;
    return changed;
  }

 private:
  std::optional<QString> key_;
};

template <class Notifier>
void followSignedInAccount(ProviderContainer& c, Notifier* notifier) {
  AuthNotifier& auth = c.read(authProvider);
  notifier->setAccount(dashboardAccountKey(auth.state()));
  QObject::connect(&auth, &NotifierBase::changed, notifier,
                   [notifier, &auth] { notifier->setAccount(dashboardAccountKey(auth.state())); });
}
