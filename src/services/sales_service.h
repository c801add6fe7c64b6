#pragma once

#include <QCoroTask>
#include <QList>

#include <memory>

#include "platform/server_call.h"
#include "models/sales_models.h"
#include "platform/provider_container.h"
#include "services/api_client.h"

// The server's sale orders and customers. Failures are ServiceException with a user text
// (serviceErrorText without "detail"); a malformed record fails with the reader's JsonTypeError.
// Ids go into paths as one percent-encoded segment.
class SalesService {
 public:
  explicit SalesService(std::shared_ptr<ApiClient> client);

  // The newest `limit` orders ("skip" 0), in the server's order.
  ServerCall<QList<SaleOrder>> getOrders(int limit);
  ServerCall<SaleOrder> getOrder(QString id);
  // "skip" 0, "limit", and "search" only when not empty.
  ServerCall<QList<Customer>> getCustomers(int limit, QString search = {});
  // PATCH ".../cancel" without a body; the updated order.
  ServerCall<SaleOrder> cancelOrder(QString id);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<SalesService> salesServiceProvider{
    "salesServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<SalesService>(c.readShared(apiClientProvider)); }};
