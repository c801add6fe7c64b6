/*
 * Fetches and records payments under one path, each call making one request through the shared
 * ApiClient. Each answer goes through answer::expect with the status it must carry and a failure
 * text. The body is then read into one Payment or a list of them.
 */
#include "services/payment_service.h"

#include <QJsonArray>

#include "services/expected_answer.h"
#include "services/retry_keys.h"
#include "utils/json_reader.h"

namespace {

const QString kPaymentsPath = QStringLiteral("/accounting/payments");

}  // namespace

PaymentService::PaymentService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<QList<Payment>> PaymentService::getPayments(QString invoiceId) {
  // Only the invoice's first 50 payments are asked for, and no later page is requested.
  const QueryParams query{{QStringLiteral("skip"), QStringLiteral("0")},
                          {QStringLiteral("limit"), QStringLiteral("50")},
                          {QStringLiteral("invoice_id"), invoiceId}};
  auto request = answer::expect(client_->get(kPaymentsPath, query), 200, QStringLiteral("Failed to fetch payments"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::itemsOf<Payment>(body, "Payment list");
}

ServerCall<Payment> PaymentService::recordPayment(OrderedJsonObject body, std::optional<QString> idempotencyKey) {
  // A missing or empty key adds no header, so the POST then carries only the body. The answer must
  // be 201, not 200.
  auto request =
      answer::expect(client_->request(QStringLiteral("POST"), kPaymentsPath, body, idempotencyKeyHeader(idempotencyKey)),
                     201, QStringLiteral("Failed to record payment"));
  const QJsonValue data = co_await std::move(request);
  co_return answer::recordOf<Payment>(data, "Payment");
}
