#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

#include "models/inventory_models.h"
#include "services/api_client.h"

// The server's products. Failures are ServiceException with a user text; a malformed record
// fails with the reader's JsonTypeError.
class InventoryService {
 public:
  explicit InventoryService(std::shared_ptr<ApiClient> client);

  // "skip" 0 and "limit"; "search" only when not empty.
  QCoro::Task<QList<Product>> getProducts(int limit, QString search = {});

 private:
  std::shared_ptr<ApiClient> client_;
};
