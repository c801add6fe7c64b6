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

// The server's payments against invoices. Failures are ServiceException with a user text
// (serviceErrorText with "detail"); a malformed record fails with the reader's JsonTypeError.
class PaymentService {
 public:
  explicit PaymentService(std::shared_ptr<ApiClient> client);

  // "skip" 0, "limit" 50, "invoice_id"; a 200 answer without an "items" list fails.
  ServerCall<QList<Payment>> getPayments(QString invoiceId);
  // POST of the caller's map; `idempotencyKey`, when given, goes out as "X-Idempotency-Key" so a
  // payment sent again after a lost answer is stored once.
  ServerCall<Payment> recordPayment(OrderedJsonObject body, std::optional<QString> idempotencyKey = std::nullopt);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<PaymentService> paymentServiceProvider{
    "paymentServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<PaymentService>(c.readShared(apiClientProvider)); }};
