#pragma once

#include <QCoroTask>
#include <QList>

#include <memory>

#include "models/sales_models.h"
#include "services/api_client.h"

// The server's sale orders. Failures are ServiceException with a user text.
class SalesService {
 public:
  explicit SalesService(std::shared_ptr<ApiClient> client);

  // The newest `limit` orders ("skip" 0), in the server's order.
  QCoro::Task<QList<SaleOrder>> getOrders(int limit);

 private:
  std::shared_ptr<ApiClient> client_;
};
