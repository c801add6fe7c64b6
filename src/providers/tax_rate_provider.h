#pragma once

// The tax-rate screen's state: the active rates stored locally, refreshed from the server, and
// the server's create and update.
//
//   auto rates = container.read(taxRateProvider);  // held by the screen
//   co_await rates->load();                        // local rows first, then the server's
//   co_await rates->save(std::nullopt, body);      // throws the failure; then load again

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/account_retry_keys.h"
#include "repositories/accounting_repository.h"
#include "services/tax_rate_service.h"
#include "utils/ordered_json.h"

struct TaxRateState {
  QList<TaxRate> taxRates;  // the active ones, in stored order
  bool loading = false;     // nothing to show while the server's list is fetched
  std::optional<QString> errorText;
};

class TaxRateNotifier : public StateNotifier<TaxRateState> {
  Q_OBJECT
 public:
  TaxRateNotifier(AccountingRepository& repository, std::shared_ptr<TaxRateService> service,
                  std::shared_ptr<RetryKeys> createKeys, QObject* parent = nullptr);

  // Never fails: a failure shows as the error text only while no rate is shown.
  QCoro::Task<> load();
  // The sheet's body ("name", "rate", "is_default", "is_active"): created without an id, updated
  // with one. Throws the failure; the caller loads again after a success. A create of the body of
  // one whose answer was lost carries that one's key, so the server makes the rate once.
  QCoro::Task<TaxRate> save(std::optional<QString> id, OrderedJsonObject body);
  bool hasRunningLoads() const { return runningLoads_ > 0; }

 private:
  AccountingRepository& repository_;
  std::shared_ptr<TaxRateService> service_;
  std::shared_ptr<RetryKeys> createKeys_;
  int runningLoads_ = 0;
};

// The keys of tax-rate creates whose answer was lost, for the signed-in account: they outlive the
// screen, so a rate added again from a new one is made once.
inline const Provider<RetryKeys> taxRateCreateKeysProvider{"taxRateCreateKeysProvider", makeAccountRetryKeys};

std::shared_ptr<TaxRateNotifier> makeTaxRateNotifier(ProviderContainer& c);

inline const ScopedProvider<TaxRateNotifier> taxRateProvider{"taxRateProvider", makeTaxRateNotifier};
