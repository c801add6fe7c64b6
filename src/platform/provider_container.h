#pragma once

#include "platform/notifier.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class ProviderContainer;

// A named, lazily created, shared instance. Declare providers as `inline const` globals:
//   inline const Provider<AppDatabase> appDatabaseProvider{"appDatabaseProvider",
//       [](ProviderContainer& c) { return std::make_shared<AppDatabase>(); }};
// The provider object's address is its identity inside a container.
template <class T>
struct Provider {
  using Factory = std::function<std::shared_ptr<T>(ProviderContainer&)>;
  const char* name;
  Factory create;
};

// A provider keyed by an argument: one instance per distinct argument value.
// `Arg` must be ordered (operator<).
template <class T, class Arg>
struct FamilyProvider {
  using Factory = std::function<std::shared_ptr<T>(ProviderContainer&, const Arg&)>;
  const char* name;
  Factory create;
};

// A provider whose instance belongs to those who hold it, not to the container: a read returns
// shared ownership and the container keeps only a weak reference. Screens open at the same
// time share one instance while any of them holds it; the last holder to let go destroys it,
// and the next read makes a new one. For notifiers of one screen or one record (a detail page).
//   std::shared_ptr<StaffNotifier> staff = container.read(staffProvider);
// The container never reaches an instance again once it has died itself: a holder that outlives
// the container keeps its instance alive, and releasing it later never touches the container.
// Such an instance may still name collaborators that died with the container, so such a holder
// does nothing with it but let it go.
template <class T>
struct ScopedProvider {
  using Factory = std::function<std::shared_ptr<T>(ProviderContainer&)>;
  const char* name;
  Factory create;
};

// A scoped provider keyed by an argument: one shared instance per argument value while held.
// `Arg` must be ordered (operator<).
template <class T, class Arg>
struct ScopedFamilyProvider {
  using Factory = std::function<std::shared_ptr<T>(ProviderContainer&, const Arg&)>;
  const char* name;
  Factory create;
};

class DeriveContext;

// A value computed from other providers. The container holds it in a ValueNotifier<T> and
// computes it again each time one of the notifiers it watched publishes a change.
template <class T>
struct DerivedProvider {
  using Compute = std::function<T(DeriveContext&)>;
  const char* name;
  Compute compute;
};

// Owns every app-wide provider instance for its own lifetime. Instances are created on first
// read, kept until the container dies and destroyed in reverse order of creation, so an instance
// never outlives what it was built from. Scoped instances are owned by their holders (above).
class ProviderContainer {
 public:
  ProviderContainer() = default;
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;
  ~ProviderContainer() { disposeAll(); }

  template <class T>
  T& read(const Provider<T>& provider) {
    const void* key = &provider;
    if (auto it = instances_.find(key); it != instances_.end()) return *static_cast<T*>(it->second);
    CreationGuard guard(*this, key, provider.name);
    std::shared_ptr<T> instance;
    if (auto ov = overrides_.find(key); ov != overrides_.end()) {
      instance = std::static_pointer_cast<T>((ov->second)(*this));
    } else {
      instance = provider.create(*this);
    }
    if (!instance) throw std::logic_error(std::string("provider produced nothing: ") + provider.name);
    T* raw = instance.get();
    instances_[key] = raw;
    order_.push_back({key, std::move(instance)});
    return *raw;
  }

  // The instance as shared ownership, for collaborators that keep it beside other owners (a
  // store every service copy shares). Still owned by the container for its whole life.
  template <class T>
  std::shared_ptr<T> readShared(const Provider<T>& provider) {
    read(provider);
    for (const Created& created : order_)
      if (created.key == &provider) return std::static_pointer_cast<T>(created.instance);
    throw std::logic_error(std::string("provider not created: ") + provider.name);
  }

  template <class T, class Arg>
  T& read(const FamilyProvider<T, Arg>& family, const Arg& arg) {
    const void* familyKey = &family;
    auto& members = familyMembers<T, Arg>(familyKey);
    if (auto it = members.find(arg); it != members.end()) return *it->second;
    std::shared_ptr<T> instance;
    if (auto ov = familyOverrides_.find(familyKey); ov != familyOverrides_.end()) {
      instance = std::static_pointer_cast<T>(
          (*static_cast<const typename FamilyProvider<T, Arg>::Factory*>(ov->second.get()))(*this, arg));
    } else {
      instance = family.create(*this, arg);
    }
    if (!instance) throw std::logic_error(std::string("provider produced nothing: ") + family.name);
    T* raw = instance.get();
    members.emplace(arg, raw);
    order_.push_back({familyKey, std::move(instance)});
    return *raw;
  }

  // The instance held now by someone else, or a new one (through the override when there is one).
  template <class T>
  std::shared_ptr<T> read(const ScopedProvider<T>& provider) {
    const void* key = &provider;
    if (auto it = scoped_.find(key); it != scoped_.end()) {
      if (auto shared = it->second.lock()) return std::static_pointer_cast<T>(shared);
    }
    std::shared_ptr<T> instance = makeScoped<T>(key, provider.name, [&] {
      auto ov = overrides_.find(key);
      return ov != overrides_.end() ? std::static_pointer_cast<T>((ov->second)(*this)) : provider.create(*this);
    });
    scoped_[key] = instance;
    return instance;
  }

  template <class T, class Arg>
  std::shared_ptr<T> read(const ScopedFamilyProvider<T, Arg>& family, const Arg& arg) {
    const void* familyKey = &family;
    auto& members = scopedMembers<T, Arg>(familyKey);
    if (auto it = members.find(arg); it != members.end()) {
      if (auto shared = it->second.lock()) return shared;
    }
    std::shared_ptr<T> instance = makeScoped<T>(familyKey, family.name, [&] {
      auto ov = familyOverrides_.find(familyKey);
      return ov != familyOverrides_.end()
                 ? (*static_cast<const typename ScopedFamilyProvider<T, Arg>::Factory*>(ov->second.get()))(*this, arg)
                 : family.create(*this, arg);
    });
    // Members nobody holds any more are forgotten here, so the map keeps only the living.
    std::erase_if(members, [](const auto& member) { return member.second.expired(); });
    members[arg] = instance;
    return instance;
  }

  // Whether someone holds the scoped instance now.
  template <class T>
  bool isHeld(const ScopedProvider<T>& provider) const {
    auto it = scoped_.find(&provider);
    return it != scoped_.end() && !it->second.expired();
  }

  template <class T, class Arg>
  bool isHeld(const ScopedFamilyProvider<T, Arg>& family, const Arg& arg) const {
    auto it = scopedFamilies_.find(&family);
    if (it == scopedFamilies_.end()) return false;
    const auto& members = *static_cast<const std::map<Arg, std::weak_ptr<T>>*>(it->second.get());
    auto member = members.find(arg);
    return member != members.end() && !member->second.expired();
  }

  template <class T>
  ValueNotifier<T>& read(const DerivedProvider<T>& provider);

  // Convenience for derived values: the current value.
  template <class T>
  const T& value(const DerivedProvider<T>& provider) {
    return read(provider).value();
  }

  // Replaces a provider's factory. Must happen before the provider's first read.
  template <class T>
  void overrideProvider(const Provider<T>& provider, typename Provider<T>::Factory factory) {
    ensureNotCreated(&provider, provider.name);
    overrides_[&provider] = [factory = std::move(factory)](ProviderContainer& c) -> std::shared_ptr<void> {
      return factory(c);
    };
  }

  template <class T>
  void overrideWithValue(const Provider<T>& provider, std::shared_ptr<T> value) {
    overrideProvider(provider, [value](ProviderContainer&) { return value; });
  }

  template <class T, class Arg>
  void overrideFamily(const FamilyProvider<T, Arg>& family, typename FamilyProvider<T, Arg>::Factory factory) {
    ensureNotCreated(&family, family.name);
    familyOverrides_[&family] = std::make_shared<typename FamilyProvider<T, Arg>::Factory>(std::move(factory));
  }

  // Replaces a scoped provider's factory; every instance made afterwards comes from it. Must
  // happen before the provider's first read.
  template <class T>
  void overrideProvider(const ScopedProvider<T>& provider, typename ScopedProvider<T>::Factory factory) {
    ensureNotCreated(&provider, provider.name);
    overrides_[&provider] = [factory = std::move(factory)](ProviderContainer& c) -> std::shared_ptr<void> {
      return factory(c);
    };
  }

  template <class T, class Arg>
  void overrideFamily(const ScopedFamilyProvider<T, Arg>& family,
                      typename ScopedFamilyProvider<T, Arg>::Factory factory) {
    ensureNotCreated(&family, family.name);
    familyOverrides_[&family] = std::make_shared<typename ScopedFamilyProvider<T, Arg>::Factory>(std::move(factory));
  }

  template <class P>
  bool isCreated(const P& provider) const {
    return instances_.count(&provider) || families_.count(&provider);
  }

  // Drops the container's instance of `provider` (nothing when there is none); the next read
  // makes a new one, through the override when there is one. The instance dies now unless a
  // readShared holder keeps it: never call this from inside the instance's own call stack.
  template <class T>
  void invalidate(const Provider<T>& provider) {
    const void* key = &provider;
    if (!instances_.erase(key)) return;
    std::shared_ptr<void> dropped;
    for (auto it = order_.begin(); it != order_.end(); ++it) {
      if (it->key != key) continue;
      dropped = std::move(it->instance);
      order_.erase(it);
      break;
    }
  }

 private:
  friend class DeriveContext;

  struct Created {
    const void* key;
    std::shared_ptr<void> instance;
  };

  // Detects a provider that reads itself, directly or through others, while being created.
  class CreationGuard {
   public:
    CreationGuard(ProviderContainer& c, const void* key, const char* name) : c_(c), key_(key) {
      if (!c_.creating_.insert(key).second) throw std::logic_error(std::string("provider depends on itself: ") + name);
    }
    ~CreationGuard() { c_.creating_.erase(key_); }

   private:
    ProviderContainer& c_;
    const void* key_;
  };

  template <class T, class Arg>
  std::map<Arg, T*>& familyMembers(const void* familyKey) {
    auto it = families_.find(familyKey);
    if (it == families_.end()) {
      it = families_.emplace(familyKey, std::make_shared<std::map<Arg, T*>>()).first;
    }
    return *static_cast<std::map<Arg, T*>*>(it->second.get());
  }

  template <class T, class Make>
  std::shared_ptr<T> makeScoped(const void* key, const char* name, Make make) {
    CreationGuard guard(*this, key, name);
    std::shared_ptr<T> instance = make();
    if (!instance) throw std::logic_error(std::string("provider produced nothing: ") + name);
    return instance;
  }

  template <class T, class Arg>
  std::map<Arg, std::weak_ptr<T>>& scopedMembers(const void* familyKey) {
    auto it = scopedFamilies_.find(familyKey);
    if (it == scopedFamilies_.end()) {
      it = scopedFamilies_.emplace(familyKey, std::make_shared<std::map<Arg, std::weak_ptr<T>>>()).first;
    }
    return *static_cast<std::map<Arg, std::weak_ptr<T>>*>(it->second.get());
  }

  void ensureNotCreated(const void* key, const char* name) {
    if (instances_.count(key) || families_.count(key) || scoped_.count(key) || scopedFamilies_.count(key))
      throw std::logic_error(std::string("override after first read: ") + name);
  }

  void disposeAll() {
    // Reverse creation order: dependants go before what they were built from.
    while (!order_.empty()) {
      auto last = std::move(order_.back());
      order_.pop_back();
      instances_.erase(last.key);
      last.instance.reset();
    }
    families_.clear();
  }

  std::unordered_map<const void*, void*> instances_;
  std::unordered_map<const void*, std::shared_ptr<void>> families_;
  std::unordered_map<const void*, std::function<std::shared_ptr<void>(ProviderContainer&)>> overrides_;
  std::unordered_map<const void*, std::shared_ptr<void>> familyOverrides_;
  std::unordered_set<const void*> creating_;
  std::vector<Created> order_;
  // Scoped instances: weak references only, so a holder's release never reaches the container.
  std::unordered_map<const void*, std::weak_ptr<void>> scoped_;
  std::unordered_map<const void*, std::shared_ptr<void>> scopedFamilies_;  // std::map<Arg, weak_ptr<T>>
};

// Passed to a derived provider's computation: `watch` reads a source and recomputes the
// derived value whenever that source publishes a change; `read` reads without watching.
class DeriveContext {
 public:
  DeriveContext(ProviderContainer& container, std::function<void(NotifierBase&)> onWatch)
      : container_(container), onWatch_(std::move(onWatch)) {}

  template <class S>
  S& watch(const Provider<S>& source) {
    static_assert(std::is_base_of_v<NotifierBase, S>, "only notifiers can be watched");
    S& s = container_.read(source);
    onWatch_(s);
    return s;
  }

  template <class S, class Arg>
  S& watch(const FamilyProvider<S, Arg>& source, const Arg& arg) {
    static_assert(std::is_base_of_v<NotifierBase, S>, "only notifiers can be watched");
    S& s = container_.read(source, arg);
    onWatch_(s);
    return s;
  }

  template <class S>
  const S& watch(const DerivedProvider<S>& source) {
    auto& n = container_.read(source);
    onWatch_(n);
    return n.value();
  }

  template <class P>
  auto& read(const P& source) {
    return container_.read(source);
  }

  ProviderContainer& container() { return container_; }

 private:
  ProviderContainer& container_;
  std::function<void(NotifierBase&)> onWatch_;
};

template <class T>
ValueNotifier<T>& ProviderContainer::read(const DerivedProvider<T>& provider) {
  const void* key = &provider;
  if (auto it = instances_.find(key); it != instances_.end()) return *static_cast<ValueNotifier<T>*>(it->second);
  CreationGuard guard(*this, key, provider.name);

  auto holder = std::make_shared<ValueNotifier<T>>();
  ValueNotifier<T>* raw = holder.get();
  auto watched = std::make_shared<std::unordered_set<NotifierBase*>>();
  // Connections live as long as the holder (the context object): a destroyed holder never
  // receives a late change.
  auto recompute = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weakRecompute = recompute;
  auto onWatch = [raw, watched, weakRecompute](NotifierBase& source) {
    if (!watched->insert(&source).second) return;
    auto strong = weakRecompute.lock();
    if (!strong) return;
    QObject::connect(&source, &NotifierBase::changed, raw, [strong] { (*strong)(); });
  };
  *recompute = [this, raw, onWatch, compute = provider.compute] {
    DeriveContext ctx(*this, onWatch);
    raw->setValue(compute(ctx));
  };
  (*recompute)();
  instances_[key] = raw;
  order_.push_back({key, std::move(holder)});
  return *raw;
}

// Calls `onChange` whenever `notifier` publishes, for as long as `context` lives. Widgets pass
// themselves as the context, so a closed screen is never called back.
template <class N, class F>
QMetaObject::Connection watchNotifier(N& notifier, QObject* context, F&& onChange) {
  static_assert(std::is_base_of_v<NotifierBase, N>, "only notifiers can be watched");
  return QObject::connect(&notifier, &NotifierBase::changed, context, std::forward<F>(onChange));
}
