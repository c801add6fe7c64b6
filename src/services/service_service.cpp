/*
 * Fetches one page of active services through the shared client, turning a client failure into its
 * user text and the body into a list of Service records.
 */
#include "services/service_service.h"

#include "services/expected_answer.h"

ServiceService::ServiceService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<QList<Service>> ServiceService::getServices(int skip) {
  QueryParams params;
  params.append({QStringLiteral("skip"), QString::number(skip)});
  // The limit is always pageSize, so the next page asks for skip 100, then 200.
  params.append({QStringLiteral("limit"), QString::number(pageSize)});
  params.append({QStringLiteral("is_active"), QStringLiteral("true")});
  // Any success status reads as the list.
  auto request = answer::expect(
      client_->get(QStringLiteral("/services"), params),
      answer::Expected{.refusal = answer::Refusal::apiMessage, .fallback = QStringLiteral("Network error")});
  const QJsonValue body = co_await std::move(request);
  co_return answer::itemsOf<Service>(body, "Service list");
}
