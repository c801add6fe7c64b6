#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "models/accounting_models.h"
#include "services/api_client.h"
#include "utils/ordered_json.h"

// The server's tax rates, one request per call. Failures are ServiceException with a user text; a
// reply that does not read fails with JsonTypeError.
class TaxRateService {
 public:
  explicit TaxRateService(std::shared_ptr<ApiClient> client);

  ServerCall<QList<TaxRate>> getTaxRates();
  // The tax-rate form's "name", "rate", "is_default", "is_active". A create expects 201, an
  // update 200. A create sent with `idempotencyKey` carries it as "X-Idempotency-Key", so a rate
  // saved again after a lost answer is made once.
  ServerCall<TaxRate> createTaxRate(OrderedJsonObject body, std::optional<QString> idempotencyKey = std::nullopt);
  ServerCall<TaxRate> updateTaxRate(QString id, OrderedJsonObject body);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<TaxRateService> taxRateServiceProvider{
    "taxRateServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<TaxRateService>(c.readShared(apiClientProvider)); }};
