#include "services/payment_service.h"

#include <QJsonArray>

#include "services/service_error.h"
#include "utils/json_reader.h"

namespace {

const QString kPaymentsPath = QStringLiteral("/accounting/payments");

// The answer's body when it came with `expected`. A client error fails with the server's text
// ("detail" included); another success status with the fixed `failure`.
QCoro::Task<QJsonValue> expect(QCoro::Task<ApiResponse> request, int expected, QString failure) {
  ApiResponse answer;
  try {
    answer = co_await std::move(request);
  } catch (const ApiException& e) {
    throw ServiceException(serviceErrorText(e, true), e);
  }
  if (answer.statusCode != expected) throw ServiceException(failure);
  co_return answer.data;
}

}  // namespace

PaymentService::PaymentService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<QList<Payment>> PaymentService::getPayments(QString invoiceId) {
  const QueryParams query{{QStringLiteral("skip"), QStringLiteral("0")},
                          {QStringLiteral("limit"), QStringLiteral("50")},
                          {QStringLiteral("invoice_id"), invoiceId}};
  auto answer = expect(client_->get(kPaymentsPath, query), 200, QStringLiteral("Failed to fetch payments"));
  const QJsonValue body = co_await std::move(answer);
  constexpr const char* where = "Payment list";
  QList<Payment> payments;
  for (const auto& element : json::requireArray(json::asObject(body, where), QStringLiteral("items"), where))
    payments << Payment::fromJson(json::objectElement(element, where));
  co_return payments;
}

QCoro::Task<Payment> PaymentService::recordPayment(OrderedJsonObject body, std::optional<QString> idempotencyKey) {
  ExtraHeaders headers;
  if (idempotencyKey) headers.append({QByteArrayLiteral("X-Idempotency-Key"), idempotencyKey->toUtf8()});
  auto answer = expect(client_->request(QStringLiteral("POST"), kPaymentsPath, body, headers), 201,
                       QStringLiteral("Failed to record payment"));
  const QJsonValue data = co_await std::move(answer);
  co_return Payment::fromJson(json::asObject(data, "Payment"));
}
