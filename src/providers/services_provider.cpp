#include "providers/services_provider.h"

#include <QPointer>

#include <functional>

#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/account_scope.h"
#include "providers/search_rules.h"
#include "repositories/database_providers.h"
#include "utils/api_error.h"

ServicesState ServicesState::copyWith(Changes c) const {
  ServicesState next = *this;
  if (c.services) next.services = std::move(*c.services);
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.searchQuery) next.searchQuery = std::move(*c.searchQuery);
  next.errorMessage = std::move(c.errorMessage);
  return next;
}

QList<Service> ServicesState::filtered() const {
  if (searchQuery.isEmpty()) return services;
  QList<Service> out;
  for (const Service& s : services)
    if (serviceMatches(s, searchQuery)) out << s;
  return out;
}

ServicesNotifier::ServicesNotifier(ServicesRepository& repository, QObject* parent)
    : StateNotifier(ServicesState{}, parent), repository_(repository) {
  subscribe();
}

void ServicesNotifier::subscribe() {
  watch_ = repository_.watchActiveServices();
  Watch<std::vector<LocalService>>* watch = watch_.get();
  connect(watch, &WatchBase::changed, this, [this, watch] {
    if (disposed_) return;
    if (watch->error()) {
      setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(*watch->error())}));
    } else if (watch->hasValue()) {
      onList(watch->value());
    }
  });
}

void ServicesNotifier::onList(const std::vector<LocalService>& rows) {
  setState(state().copyWith({.services = ServicesRepository::map(rows), .isLoading = false}));
  if (seedStarted_) return;
  seedStarted_ = true;
  detach(seedFromServer(), QStringLiteral("services seed"));
}

QCoro::Task<> ServicesNotifier::seedFromServer() {
  QPointer<ServicesNotifier> self(this);
  const quint64 generation = generation_;
  std::function<bool()> stillWanted = [self, generation] { return self && self->isCurrent(generation); };
  auto seeding = failureOf(repository_.seedFromService(std::move(stillWanted)));
  const std::exception_ptr failure = co_await std::move(seeding);
  if (!failure || !self || !isCurrent(generation)) co_return;
  if (state().services.isEmpty()) setState(state().copyWith({.errorMessage = ApiError::message(failure)}));
}

QCoro::Task<Service> ServicesNotifier::createService(OrderedJsonObject map) {
  auto write = repository_.createService(std::move(map));
  co_return co_await std::move(write);
}

QCoro::Task<Service> ServicesNotifier::updateService(QString id, OrderedJsonObject map) {
  auto write = repository_.updateService(std::move(id), std::move(map));
  co_return co_await std::move(write);
}

QCoro::Task<> ServicesNotifier::archiveService(QString id) {
  auto write = repository_.archiveService(std::move(id));
  co_await std::move(write);
}

void ServicesNotifier::setSearchQuery(const QString& text) { setState(state().copyWith({.searchQuery = text})); }

void ServicesNotifier::clearError() { setState(state().copyWith({})); }

void ServicesNotifier::setAccount(const QString& accountKey) {
  if (!account_.changesTo(accountKey) || disposed_) return;
  ++generation_;
  watch_.reset();
  seedStarted_ = false;
  setState(ServicesState{});
  if (!accountKey.isEmpty()) subscribe();
}

void ServicesNotifier::dispose() {
  watch_.reset();
  disposed_ = true;
}

std::shared_ptr<ServicesRepository> makeServicesRepository(ProviderContainer& c) {
  return std::make_shared<ServicesRepository>(c.read(servicesDaoProvider), c.read(syncDaoProvider),
                                              c.read(secureStorageProvider), c.readShared(serviceServiceProvider));
}

std::shared_ptr<ServicesNotifier> makeServicesNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<ServicesNotifier>(c.read(servicesRepositoryProvider));
  followSignedInAccount(c, notifier.get());
  return notifier;
}
