#pragma once

// The active local services and the services list's search text.
//
//   auto& services = container.read(servicesProvider);
//   services.state().filtered();                       // by name, lower-cased
//   OrderedJsonObject map{{"name", "Delivery"}, {"price", 2000.0}, {"is_active", true}};
//   Service made = co_await services.createService(std::move(map));   // throws on failure
//
// The notifier watches the local table and, after the first list of its life, fills it from the
// server (the seed) without touching rows with an unconfirmed local change. The state belongs to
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
#include "repositories/services_repository.h"
#include "services/service_service.h"

struct ServicesState {
  QList<Service> services;  // active, ordered by name
  bool isLoading = true;
  std::optional<QString> errorMessage;
  QString searchQuery;

  // Absent arguments keep the current value, except the error text: a copy without one clears it.
  struct Changes {
    std::optional<QList<Service>> services{};
    std::optional<bool> isLoading{};
    std::optional<QString> errorMessage{};
    std::optional<QString> searchQuery{};
  };
  ServicesState copyWith(Changes changes) const;

  // The services whose lower-cased name contains the lower-cased search text (all when empty).
  QList<Service> filtered() const;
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
  void setSearchQuery(const QString& text);
  void clearError();
  // Seeds the local table through the repository. Never fails: a failure is shown only while
  // there is nothing to show.
  QCoro::Task<> seedFromServer();

  // Called with a key of the signed-in account (see accountKey), empty when signed out.
  // The first call only records it; a different key resets the notifier.
  void setAccount(const QString& accountKey);

  // Stops watching the table; lists and seeds that end later are dropped.
  void dispose();

 private:
  void subscribe();
  void onList(const std::vector<LocalService>& rows);
  // False once the notifier was disposed or reset since `generation` was taken.
  bool isCurrent(quint64 generation) const { return !disposed_ && generation == generation_; }

  ServicesRepository& repository_;
  std::unique_ptr<Watch<std::vector<LocalService>>> watch_;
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
