/*
 * Keeps the services list's rows in step with the local table for the current search. A shared
 * window (search and row count) drives a repository watch. Each answer of the watch replaces the
 * rows through onWindow, and the first answer starts a single server seed. Later pages go through
 * the keyset pager, which widens the window so that re-reads cover every row shown. A generation
 * counter and the disposed flag stop late seeds, and a change of account tears the watch down and
 * subscribes again.
 */
#include "providers/services_provider.h"

#include <QPointer>

#include <functional>

#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/account_scope.h"
#include "repositories/database_providers.h"
#include "utils/api_error.h"

ServicesState ServicesState::copyWith(Changes c) const {
  ServicesState next = *this;
  if (c.services) next.services = std::move(*c.services);
  if (c.hasMore) next.hasMore = *c.hasMore;
  if (c.anyStored) next.anyStored = *c.anyStored;
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.searchQuery) next.searchQuery = std::move(*c.searchQuery);
  // This is set whether or not a value was given, so every copy without an error text clears it: a
  // fresh page, a new search and clearError all drop the message.
  next.errorMessage = std::move(c.errorMessage);
  return next;
}

ServicesNotifier::ServicesNotifier(ServicesRepository& repository, QObject* parent)
    : StateNotifier(ServicesState{}, parent), repository_(repository) {
  // The first window is the empty search, one page long, so a new notifier shows the first
  // kPageSize services by name.
  subscribe();
}

void ServicesNotifier::subscribe() {
  window_ = std::make_shared<ServicesRepository::ServiceWindow>(state().searchQuery, kPageSize);
  watch_ = repository_.watchServiceWindow(window_);
  // Each change the repository reports goes to onWindow, which reads the watch's current value or
  // error.
  connect(watch_.get(), &WatchBase::changed, this, &ServicesNotifier::onWindow);
}

void ServicesNotifier::onWindow() {
  // The watch is gone after dispose or while signed out, so a late signal does nothing.
  if (disposed_ || !watch_) return;
  if (watch_->error()) {
    // The rows shown are kept and only loading ends, so a failed re-read leaves the last good list
    // on screen.
    setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(*watch_->error())}));
    return;
  }
  if (!watch_->hasValue()) return;
  const ServicesRepository::ServicePage& page = watch_->value();
  // Read for a search typed over since: the read for the new one follows.
  if (page.search != state().searchQuery) return;
  // The top rows were read again, so a next page still being read would join onto rows that are
  // gone.
  pager_.rowsReplaced();
  setState(state().copyWith(
      {.services = page.services, .hasMore = page.hasMore, .anyStored = page.anyStored, .isLoading = false}));
  // seedStarted_ is reset only by setAccount, so the seed runs once per account, after the first
  // rows arrive.
  if (seedStarted_) return;
  seedStarted_ = true;
  detach(seedFromServer(), QStringLiteral("services seed"));
}

void ServicesNotifier::loadMore() {
  if (disposed_ || !window_) return;
  using Page = ServicesRepository::ServicePage;
  // Taken now, so both the page read and the window update use the search in force when the page
  // was asked for.
  const QString search = state().searchQuery;
  pager_.appendNext(
      this, &ServicesNotifier::setState, &ServicesState::services, &Page::services,
      [this, search](const Service& last) {
        // Keyset paging: the page starts after the key of the last row shown, not at an offset.
        return repository_.servicePage(search, ServicesRepository::serviceKey(last), kPageSize);
      },
      // A later write reads every row shown again.
      [this, search](ServicesState& next, const Page&) {
        // After the page is added, the window grows to cover all the rows now shown, so a later
        // re-read returns all of them and not just the first page.
        window_->set(search, KeysetPager::windowFor(next.services.size(), kPageSize));
      },
      QStringLiteral("services page"));
}

QCoro::Task<QList<Service>> ServicesNotifier::searchServices(QString query, int limit) {
  auto reading = repository_.firstMatches(std::move(query), limit);
  co_return co_await std::move(reading);
}

QCoro::Task<> ServicesNotifier::seedFromServer() {
  QPointer<ServicesNotifier> self(this);
  const quint64 generation = generation_;
  std::function<bool()> stillWanted = [self, generation] { return self && self->isCurrent(generation); };
  // failureOf turns a thrown error into an exception_ptr, so this task itself never throws.
  // stillWanted lets the repository stop once the notifier is destroyed, disposed or reset for
  // another account.
  auto seeding = failureOf(repository_.seedFromService(std::move(stillWanted)));
  const std::exception_ptr failure = co_await std::move(seeding);
  // The result is dropped if the seed worked, or if the notifier was destroyed, disposed or moved
  // to another account meanwhile.
  if (!failure || !self || !isCurrent(generation)) co_return;
  // Shown only while there is nothing to show, whatever the search finds.
  if (!state().anyStored) setState(state().copyWith({.errorMessage = ApiError::message(failure)}));
}

QCoro::Task<Service> ServicesNotifier::createService(OrderedJsonObject map) {
  auto write = repository_.createService(std::move(map));
  // A failed write reaches the caller through the task, and the state stays as it was.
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

void ServicesNotifier::setSearchQuery(const QString& text) {
  const bool changed = text != state().searchQuery;
  // The query is stored, and any error cleared, even when the text is unchanged or no window
  // exists, as when signed out.
  setState(state().copyWith({.searchQuery = text}));
  if (!changed || !window_ || !watch_) return;
  // A page still being read for the old search is dropped.
  pager_.rowsReplaced();
  // The window shrinks back to one page of the new search, and the refresh reads it at once.
  window_->set(text, kPageSize);
  watch_->refresh();
}

void ServicesNotifier::clearError() { setState(state().copyWith({})); }

void ServicesNotifier::setAccount(const QString& accountKey) {
  if (!account_.changesTo(accountKey) || disposed_) return;
  // Seeds started for the old account now fail isCurrent, so their errors are not shown.
  ++generation_;
  watch_.reset();
  window_.reset();
  pager_.reset();
  seedStarted_ = false;
  // The initial state has isLoading true, so the list shows loading until the new account's first
  // rows arrive.
  setState(ServicesState{});
  // An empty key means signed out: no watch or window is made, and loadMore and setSearchQuery
  // only touch the state.
  if (!accountKey.isEmpty()) subscribe();
}

void ServicesNotifier::dispose() {
  watch_.reset();
  // window_ is kept, but disposed_ stops onWindow and loadMore and makes every generation stale.
  pager_.reset();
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
