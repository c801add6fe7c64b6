#pragma once

// The services list's rows: the active local services whose name holds the search text, by
// name, read a keyset page at a time from the local table.
//
//   auto& services = container.read(servicesProvider);
//   services.setSearchQuery("pasi");                   // the first page of the search, in SQL
//   services.loadMore();                               // the page after the last row shown
//   OrderedJsonObject map{{"name", "Delivery"}, {"price", 2000.0}, {"is_active", true}};
//   Service made = co_await services.createService(std::move(map));   // throws on failure
//
// The notifier watches the rows it shows (a write, a seed or another search reads them again, as
// many as are shown, never the whole table) and, after the first rows of its life, fills the
// table from the server (the seed) without touching rows with an unconfirmed local change. The state belongs to
// one account: a change of signed-in user or business, and sign-out, return it to its initial
// state, drop what is still running for the old account and (when signed in) start over.

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "models/service_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/account_scope.h"
#include "providers/keyset_pager.h"
#include "repositories/services_repository.h"
#include "services/service_service.h"

struct ServicesState {
  // The active services whose name holds the search (any case), by name, as far as read.
  QList<Service> services;
  bool hasMore = false;    // more services match than have been read
  bool anyStored = false;  // an active service is stored, whatever the search finds
  bool isLoading = true;
  std::optional<QString> errorMessage;
  QString searchQuery;

  // Absent arguments keep the current value, except the error text: a copy without one clears it.
  struct Changes {
    std::optional<QList<Service>> services{};
    std::optional<bool> hasMore{};
    std::optional<bool> anyStored{};
    std::optional<bool> isLoading{};
    std::optional<QString> errorMessage{};
    std::optional<QString> searchQuery{};
  };
  ServicesState copyWith(Changes changes) const;
};

class ServicesNotifier : public StateNotifier<ServicesState> {
  Q_OBJECT
 public:
  explicit ServicesNotifier(ServicesRepository& repository, QObject* parent = nullptr);

  // Write on the device and queue for the server; a failure throws (the state keeps no text of
  // it: `errorMessage` is the list's).
  QCoro::Task<Service> createService(OrderedJsonObject map);
  QCoro::Task<Service> updateService(QString id, OrderedJsonObject map);
  QCoro::Task<> archiveService(QString id);
  // Searched in SQL; the rows shown stay until the search's first page is read.
  void setSearchQuery(const QString& text);
  // Reads the next page after the last service shown (once at a time; nothing when none follows).
  void loadMore();
  // The first active services by name whose name holds `query` (the new sale's picker), whatever
  // the list's own search; read from the table, not from the rows shown.
  QCoro::Task<QList<Service>> searchServices(QString query, int limit);
  void clearError();
  // Seeds the local table through the repository. Never fails: a failure is shown only while
  // there is nothing to show.
  QCoro::Task<> seedFromServer();

  // Called with a key of the signed-in account (see accountKey), empty when signed out.
  // The first call only records it; a different key resets the notifier.
  void setAccount(const QString& accountKey);

  // Stops watching the table; lists and seeds that end later are dropped.
  void dispose();

  // Services read at once, and by every further page.
  static constexpr int kPageSize = 100;

 private:
  void subscribe();
  void onWindow();
  // False once the notifier was disposed or reset since `generation` was taken.
  bool isCurrent(quint64 generation) const { return !disposed_ && generation == generation_; }

  ServicesRepository& repository_;
  // The list reads the first rows of the search again after every write, as many as it shows.
  std::shared_ptr<ServicesRepository::ServiceWindow> window_;
  std::unique_ptr<Watch<ServicesRepository::ServicePage>> watch_;
  // Reads the pages after the first rows; rows read again from the top drop a page under way.
  KeysetPager pager_;
  bool seedStarted_ = false;
  bool disposed_ = false;
  quint64 generation_ = 0;
  AccountMark account_;
};

std::shared_ptr<ServicesRepository> makeServicesRepository(ProviderContainer& c);
std::shared_ptr<ServicesNotifier> makeServicesNotifier(ProviderContainer& c);

inline const Provider<ServicesRepository> servicesRepositoryProvider{"servicesRepositoryProvider",
                                                                     makeServicesRepository};
inline const Provider<ServicesNotifier> servicesProvider{"servicesProvider", makeServicesNotifier};
