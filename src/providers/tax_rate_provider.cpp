/*
 * Holds the tax-rate screen's list: load shows the stored active rates, seeds them from the server
 * and then shows them read back. save creates or updates a rate on the server and stores the
 * answer. runningLoads_ counts loads begun and not yet ended; a load lowers it only while the
 * notifier still exists. Creates share retry keys matched by the body's JSON, so a resent create
 * reuses its key.
 */
#include "providers/tax_rate_provider.h"

#include "platform/owned.h"

#include <QPointer>

#include <exception>
#include <optional>

#include "repositories/store_created.h"
#include "utils/api_error.h"

TaxRateNotifier::TaxRateNotifier(AccountingRepository& repository, std::shared_ptr<TaxRateService> service,
                                 std::shared_ptr<RetryKeys> createKeys, QObject* parent)
    : StateNotifier<TaxRateState>(TaxRateState{}, parent),
      repository_(repository),
      service_(std::move(service)),
      createKeys_(std::move(createKeys)) {}

QCoro::Task<> TaxRateNotifier::load() {
  QPointer self(this);
  ++runningLoads_;
  // A local reference, so the seeding call reads no member of a notifier that may be gone by then.
  AccountingRepository& repository = repository_;
  std::exception_ptr failure;
  try {
    auto local = repository.getTaxRates();
    QList<TaxRate> stored = co_await std::move(local);
    if (self) {
      TaxRateState next = state();
      // Loading only when nothing is stored; a successful local read also clears an earlier error
      // text.
      next.loading = stored.isEmpty();
      next.errorText.reset();
      next.taxRates = std::move(stored);
      setState(std::move(next));
    }
    auto seeding = repository.seedTaxRatesFromService();
    co_await std::move(seeding);
    // A notifier gone here returns without the decrement, since the counter went with it.
    if (!self) co_return;
    auto reread = repository.getTaxRates();
    QList<TaxRate> fresh = co_await std::move(reread);
    if (self) {
      TaxRateState next = state();
      next.taxRates = std::move(fresh);
      next.loading = false;
      setState(std::move(next));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && failure) {
    TaxRateState next = state();
    next.loading = false;
    // Rates already shown stay without an error text.
    if (next.taxRates.isEmpty()) next.errorText = ApiError::message(failure);
    setState(std::move(next));
  }
  if (self) --runningLoads_;
}

QCoro::Task<TaxRate> TaxRateNotifier::save(std::optional<QString> id, OrderedJsonObject body) {
  std::shared_ptr<TaxRateService> service = service_;
  const SessionTicket asked = repository_.session();
  std::optional<TaxRate> saved;
  if (id) {
    auto updating = service->updateTaxRate(*id, std::move(body));
    saved = co_await owned(this, &repository_, std::move(updating));
  } else {
    // Identical bodies give identical fingerprints, so a create resent after a lost answer carries
    // the first one's key.
    const QByteArray fingerprint = body.toJson();
    std::function<ServerCall<TaxRate>(QString)> send = [service, body](QString key) {
      return service->createTaxRate(body, std::move(key));
    };
    auto creating = sendWithRetryKey<TaxRate>(createKeys_, fingerprint, std::move(send));
    saved = co_await owned(this, &repository_, std::move(creating));
  }
  // The device's copy takes the server's answer at once, before the list's next read.
  auto storing = repository_.upsertTaxRatesFromApi(asked, {*saved});
  auto stored = storeCreated(std::move(storing), QStringLiteral("tax rate ") + saved->id);
  co_await std::move(stored);
  co_return std::move(*saved);
}

std::shared_ptr<TaxRateNotifier> makeTaxRateNotifier(ProviderContainer& c) {
  return std::make_shared<TaxRateNotifier>(c.read(accountingRepositoryProvider), c.readShared(taxRateServiceProvider),
                                           c.readShared(taxRateCreateKeysProvider));
}
