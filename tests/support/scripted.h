#pragma once

// A real notifier whose state a test or a preview publishes directly, for views that only read
// it: the notifier's own operations still run as usual.
//
//   auto& session = installScripted(container, authProvider, [](ProviderContainer& c) {
//     return std::make_shared<Scripted<AuthNotifier>>(c.read(authServiceProvider), c, c.read(secureStorageProvider));
//   });
//   session.publish(scripted_session::owner());

#include <memory>
#include <utility>

#include "platform/provider_container.h"

template <class N>
class Scripted : public N {
 public:
  using N::N;
  void publish(typename N::StateType state) { this->setState(std::move(state)); }
};

// Puts the scripted notifier `make` builds in place of `provider` and answers it (created now).
template <class N, class Make>
Scripted<N>& installScripted(ProviderContainer& container, const Provider<N>& provider, Make make) {
  auto holder = std::make_shared<Scripted<N>*>(nullptr);
  container.overrideProvider(provider, [holder, make](ProviderContainer& c) -> std::shared_ptr<N> {
    std::shared_ptr<Scripted<N>> notifier = make(c);
    *holder = notifier.get();
    return notifier;
  });
  container.read(provider);
  return **holder;
}
