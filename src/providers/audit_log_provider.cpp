/*
 * Keeps the audit log as a filtered list that grows a page at a time, and also loads single
 * entries, publishing each as state through setState. Every fetch records a generation number and
 * a QPointer before it awaits. Its answer is applied only when the notifier still exists and no
 * later call has bumped the generation. refresh fetches from offset 0 and moves shownFilters_ and
 * pages_ to the query it asked with. loadMore asks under shownFilters_ at pages_.nextSkip(), so
 * appended rows always continue the query the shown rows came from.
 */
#include "providers/audit_log_provider.h"

#include "platform/owned.h"

#include <QPointer>

#include <exception>

#include "platform/detach.h"
#include "utils/api_error.h"

// Starts from a full copy, so every field left out of Changes keeps its value; errorMessage is
// applied whenever it is given, even as nullopt.
AuditLogState AuditLogState::copyWith(Changes c) const {
  AuditLogState next = *this;
  if (c.items) next.items = std::move(*c.items);
  if (c.filters) next.filters = std::move(*c.filters);
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.isLoadingMore) next.isLoadingMore = *c.isLoadingMore;
  if (c.hasMore) next.hasMore = *c.hasMore;
  if (c.errorMessage.given) next.errorMessage = std::move(c.errorMessage.value);
  return next;
}

AuditLogNotifier::AuditLogNotifier(std::shared_ptr<AuditLogService> service, QObject* parent)
    : StateNotifier<AuditLogState>(AuditLogState{}, parent), service_(std::move(service)) {}

void AuditLogNotifier::setAccount(const QString& accountKey) {
  // An unchanged account keeps the list as it is. Otherwise the bumped generation drops every
  // answer still out, and needsFirstPage_ leaves the fetch to the next open.
  if (!account_.changesTo(accountKey)) return;
  ++generation_;
  shownFilters_ = {};
  pages_ = ServerPages(AuditLogService::pageSize);
  needsFirstPage_ = true;
  setState(AuditLogState{});
}

void AuditLogNotifier::open() {
  // Fetches at most once after each account change, and never for a signed-out account.
  if (!needsFirstPage_ || account_.isSignedOut()) return;
  detach(refresh(), QStringLiteral("audit log refresh"));
}

bool AuditLogNotifier::continues(const AuditLogPage& page, qsizetype shown) const {
  // A server may miscount its total: a page shorter than asked, or empty, or one of entries
  // shown already is the last one whatever the total says, so paging never asks again for what
  // is not there.
  return pages_.continues() && shown < page.total;
}

QCoro::Task<> AuditLogNotifier::refresh() {
  if (account_.isSignedOut()) co_return;
  QPointer<AuditLogNotifier> self(this);
  const std::shared_ptr<AuditLogService> service = service_;
  // Bumping here makes any earlier refresh still awaiting its answer stale.
  const quint64 generation = ++generation_;
  // Read from state, where setFilters has already written the new filters before calling refresh.
  const AuditLogFilters filters = state().filters;
  needsFirstPage_ = false;
  // A further page still under way belongs to the older generation: it will be dropped.
  setState(state().copyWith({.isLoading = true, .isLoadingMore = false, .errorMessage = std::nullopt}));
  std::exception_ptr failure;
  try {
    auto request = service->list(filters.action, filters.startDate, filters.endDate, 0);
    AuditLogPage page = co_await owned(this, std::move(request));
    if (!self || !isCurrent(generation)) co_return;
    // Only a successful answer moves the shown query; after a failure, shownFilters_ and pages_
    // still describe the rows on screen.
    shownFilters_ = filters;
    pages_ = ServerPages(AuditLogService::pageSize);
    // The page goes through pages_ so that continues can judge it together with the number of rows
    // now shown.
    QList<AuditLog> items = pages_.take(std::move(page.items));
    const bool more = continues(page, items.size());
    setState(state().copyWith(
        {.items = std::move(items), .isLoading = false, .hasMore = more, .errorMessage = std::nullopt}));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !isCurrent(generation)) co_return;
  const QString text = ApiError::message(failure);
  // The same query failed again, for example a retry: the rows, hasMore and the offset stay valid.
  if (filters == shownFilters_) {
    setState(state().copyWith({.isLoading = false, .errorMessage = text}));
    co_return;
  }
  // The rows are another query's: under these filters they would be wrong, and a further page
  // would be fetched at their offset.
  shownFilters_ = filters;
  pages_ = ServerPages(AuditLogService::pageSize);
  setState(state().copyWith({.items = QList<AuditLog>{}, .isLoading = false, .hasMore = false, .errorMessage = text}));
}

QCoro::Task<> AuditLogNotifier::loadMore() {
  const AuditLogState& now = state();
  // While a first page is loading, no further page is fetched, because that first page will
  // replace the rows.
  if (now.isLoadingMore || !now.hasMore || now.isLoading || account_.isSignedOut()) co_return;
  QPointer<AuditLogNotifier> self(this);
  const std::shared_ptr<AuditLogService> service = service_;
  // Captured but not bumped, so a running loadMore never cancels a refresh; a refresh started
  // meanwhile bumps it, and this page is then dropped.
  const quint64 generation = generation_;
  const AuditLogFilters filters = shownFilters_;
  const int skip = pages_.nextSkip();
  setState(now.copyWith({.isLoadingMore = true}));
  std::exception_ptr failure;
  try {
    auto request = service->list(filters.action, filters.startDate, filters.endDate, skip);
    AuditLogPage page = co_await owned(this, std::move(request));
    if (!self || !isCurrent(generation)) co_return;
    // Read again after the await and appended to, because the rows may have changed while the
    // request was out.
    QList<AuditLog> items = state().items;
    items.append(pages_.take(std::move(page.items)));
    const bool more = continues(page, items.size());
    setState(state().copyWith({.items = std::move(items), .isLoadingMore = false, .hasMore = more}));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !isCurrent(generation)) co_return;
  // hasMore is left as it was, so the next trigger asks for the same skip again.
  setState(state().copyWith({.isLoadingMore = false, .errorMessage = ApiError::message(failure)}));
}

void AuditLogNotifier::setFilters(AuditLogFilters filters) {
  // The filters go into state first, because refresh takes its query from there.
  setState(state().copyWith({.filters = std::move(filters)}));
  detach(refresh(), QStringLiteral("audit log refresh"));
}

void AuditLogNotifier::clearFilters() { setFilters(AuditLogFilters{}); }

void AuditLogNotifier::clearError() {
  if (!state().errorMessage) return;
  setState(state().copyWith({.errorMessage = std::nullopt}));
}

std::shared_ptr<AuditLogNotifier> makeAuditLogNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<AuditLogNotifier>(c.readShared(auditLogServiceProvider));
  // A branch switch keeps the list: the log is the business's.
  followSignedInAccount(c, notifier.get(), AccountScope::business);
  // The first page is fetched as soon as the notifier is built; refresh returns early when signed
  // out.
  detach(notifier->refresh(), QStringLiteral("audit log refresh"));
  return notifier;
}

AuditEntryNotifier::AuditEntryNotifier(std::shared_ptr<AuditLogService> service, QObject* parent)
    : StateNotifier<AuditEntryState>(AuditEntryState{}, parent), service_(std::move(service)) {}

QCoro::Task<> AuditEntryNotifier::load(QString id) {
  QPointer<AuditEntryNotifier> self(this);
  const std::shared_ptr<AuditLogService> service = service_;
  // A newer load bumps the generation, so an older answer that arrives later is ignored.
  const quint64 generation = ++generation_;
  // The previous entry stays in the state while the new load runs.
  AuditEntryState loading = state();
  loading.isLoading = true;
  loading.errorMessage.reset();
  setState(std::move(loading));
  std::exception_ptr failure;
  try {
    auto request = service->get(id);
    AuditLog entry = co_await owned(this, std::move(request));
    if (!self || generation != generation_) co_return;
    setState(AuditEntryState{.entry = std::move(entry), .isLoading = false, .errorMessage = std::nullopt});
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || generation != generation_) co_return;
  AuditEntryState failed = state();
  failed.isLoading = false;
  failed.errorMessage = ApiError::message(failure);
  setState(std::move(failed));
}

std::shared_ptr<AuditEntryNotifier> makeAuditEntryNotifier(ProviderContainer& c) {
  return std::make_shared<AuditEntryNotifier>(c.readShared(auditLogServiceProvider));
}
