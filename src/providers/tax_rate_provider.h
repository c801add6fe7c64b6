#pragma once

// The tax-rate screen's state: the active rates stored locally, refreshed from the server, and
// the server's create and update.
//
//   auto rates = makeTaxRateNotifier(container);   // one per screen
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
                  QObject* parent = nullptr);

  // Never fails: a failure shows as the error text only while no rate is shown.
  QCoro::Task<> load();
  // The sheet's body ("name", "rate", "is_default", "is_active"): created without an id, updated
  // with one. Throws the failure; the caller loads again after a success.
  QCoro::Task<TaxRate> save(std::optional<QString> id, OrderedJsonObject body);
  bool hasRunningLoads() const { return runningLoads_ > 0; }

 private:
  AccountingRepository& repository_;
  std::shared_ptr<TaxRateService> service_;
  int runningLoads_ = 0;
};

std::shared_ptr<TaxRateNotifier> makeTaxRateNotifier(ProviderContainer& c);
