#pragma once

// The owner's audit log as a filtered list that grows a page at a time.
//
//   AuditLogNotifier& log = container.read(auditLogProvider);   // the first read fetches page one
//   log.setFilters(log.state().filters.copyWith({.action = QStringLiteral("delete")}));
//   co_await log.loadMore();                                     // the next 50, when there are more
//
// Every request carries the query's generation, bumped by setFilters, clearFilters, refresh and a
// change of account; an answer of an older generation is dropped, so one query's rows never land
// under another's filters. A page is not fetched further while a first page is under way: that
// page replaces the rows.
//
// The state belongs to the signed-in account (user and business): a change of either, or the
// end of the session, gives the initial state in place, and the next `open` fetches page one.

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/audit_log.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/account_scope.h"
#include "services/audit_log_service.h"
#include "services/server_pages.h"

struct AuditLogState {
  QList<AuditLog> items;
  AuditLogFilters filters;
  bool isLoading = true;
  bool isLoadingMore = false;
  bool hasMore = false;
  std::optional<QString> errorMessage;

  // Left out keeps a field; `errorMessage` given as absent (std::nullopt) clears it.
  struct Changes {
    std::optional<QList<AuditLog>> items{};
    std::optional<AuditLogFilters> filters{};
    std::optional<bool> isLoading{};
    std::optional<bool> isLoadingMore{};
    std::optional<bool> hasMore{};
    AuditLogFilters::Arg<QString> errorMessage{};
  };
  AuditLogState copyWith(Changes changes) const;
};

class AuditLogNotifier : public StateNotifier<AuditLogState> {
  Q_OBJECT
 public:
  explicit AuditLogNotifier(std::shared_ptr<AuditLogService> service, QObject* parent = nullptr);

  // Page one of the current filters; replaces the rows. A failure keeps the rows when they are of
  // these filters, and clears them (no more to load) when they are another query's.
  QCoro::Task<> refresh();
  // The next page of the shown rows' query, appended. Nothing while a page is under way or when
  // there is no more; a failure keeps `hasMore`, so the next trigger asks again.
  QCoro::Task<> loadMore();
  void setFilters(AuditLogFilters filters);
  void clearFilters();
  void clearError();

  // The list was opened: fetches page one when the account has none yet (after a change of
  // account). Otherwise the list stays as it was left.
  void open();

  // Called with the account key (AccountScope::business) now and after every session change.
  void setAccount(const QString& accountKey);

 private:
  bool isCurrent(quint64 generation) const { return generation == generation_; }
  // Whether another page follows the one just taken into pages_, with `shown` entries shown.
  bool continues(const AuditLogPage& page, qsizetype shown) const;

  std::shared_ptr<AuditLogService> service_;
  AccountMark account_;
  quint64 generation_ = 0;
  AuditLogFilters shownFilters_;  // the query the rows belong to
  ServerPages pages_{AuditLogService::pageSize};  // the pages of the rows shown
  bool needsFirstPage_ = false;
};

std::shared_ptr<AuditLogNotifier> makeAuditLogNotifier(ProviderContainer& c);

// One entry as the detail screen shows it: loading, loaded, or failed with its user text.
struct AuditEntryState {
  std::optional<AuditLog> entry;
  bool isLoading = true;
  std::optional<QString> errorMessage;
};

// Loads one entry for the detail screens of one id, which hold it; each opening loads anew.
class AuditEntryNotifier : public StateNotifier<AuditEntryState> {
  Q_OBJECT
 public:
  explicit AuditEntryNotifier(std::shared_ptr<AuditLogService> service, QObject* parent = nullptr);

  // Clears the error and loads the entry; a failure ends in the state. Of overlapping loads the
  // last one started sets the state.
  QCoro::Task<> load(QString id);

 private:
  std::shared_ptr<AuditLogService> service_;
  quint64 generation_ = 0;
};

// A notifier over the container's audit log service, for the detail screens of one entry.
std::shared_ptr<AuditEntryNotifier> makeAuditEntryNotifier(ProviderContainer& c);

// Keyed by the entry's id, so two detail pages of different entries never share one.
inline const ScopedFamilyProvider<AuditEntryNotifier, QString> auditEntryProvider{
    "auditEntryProvider", [](ProviderContainer& c, const QString&) { return makeAuditEntryNotifier(c); }};

inline const Provider<AuditLogNotifier> auditLogProvider{"auditLogProvider", makeAuditLogNotifier};
