#include "services/service_service.h"

#include <QJsonArray>

#include "services/service_error.h"
#include "utils/api_error.h"
#include "utils/api_exception.h"
#include "utils/json_reader.h"

ServiceService::ServiceService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<QList<Service>> ServiceService::getServices(int skip) {
  QueryParams params;
  params.append({QStringLiteral("skip"), QString::number(skip)});
  params.append({QStringLiteral("limit"), QString::number(pageSize)});
  params.append({QStringLiteral("is_active"), QStringLiteral("true")});
  ApiResponse answer;
  try {
    auto request = client_->get(QStringLiteral("/services"), params);
    answer = co_await std::move(request);
  } catch (const ApiException& e) {
    throw ServiceException(ApiError::message(e, QStringLiteral("Network error")), e);
  }
  const QJsonArray items =
      json::requireArray(json::asObject(answer.data, "Service list"), QStringLiteral("items"), "Service list");
  QList<Service> services;
  services.reserve(items.size());
  for (const auto& element : items) services << Service::fromJson(json::objectElement(element, "Service list"));
  co_return services;
}
