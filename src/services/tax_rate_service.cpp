/*
 * Sends the list, create and update requests for tax rates to "/accounting/tax-rates".
 * answer::expect checks each request against one expected status, with that call's fallback text,
 * and reads the reply into TaxRate records.
 */
#include "services/tax_rate_service.h"

#include "services/expected_answer.h"
#include "services/retry_keys.h"
#include "utils/path_segment.h"

namespace {
const QString kTaxRates = QStringLiteral("/accounting/tax-rates");
}  // namespace

TaxRateService::TaxRateService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<QList<TaxRate>> TaxRateService::getTaxRates() {
  auto request = answer::expect(client_->get(kTaxRates), 200, QStringLiteral("Failed to fetch tax rates"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::itemsOf<TaxRate>(body, "Tax rate list");
}

// The key, when given, goes out as a header through idempotencyKeyHeader; the body is sent in the
// order the form built it.
ServerCall<TaxRate> TaxRateService::createTaxRate(OrderedJsonObject body, std::optional<QString> idempotencyKey) {
  auto request = answer::expect(
      client_->request(QStringLiteral("POST"), kTaxRates, body, idempotencyKeyHeader(idempotencyKey)), 201,
      QStringLiteral("Failed to create tax rate"));
  const QJsonValue reply = co_await std::move(request);
  co_return answer::recordOf<TaxRate>(reply, "TaxRate");
}

ServerCall<TaxRate> TaxRateService::updateTaxRate(QString id, OrderedJsonObject body) {
  // The id goes through pathSegment before it is appended after a '/' to the collection path.
  auto request = answer::expect(client_->put(kTaxRates + QLatin1Char('/') + pathSegment(id), body), 200,
                                QStringLiteral("Failed to update tax rate"));
  const QJsonValue reply = co_await std::move(request);
  co_return answer::recordOf<TaxRate>(reply, "TaxRate");
}
