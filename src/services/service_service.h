#pragma once

#include <QCoroTask>
#include <QList>

#include <memory>

#include "platform/server_call.h"
#include "models/service_models.h"
#include "platform/provider_container.h"
#include "services/api_client.h"

// The server's active services, one page at a time. Any answer the client accepts counts: no
// status is checked. A client error becomes a ServiceException with its user text ("Network
// error" when it has none); a malformed answer fails with the reader's JsonTypeError.
class ServiceService {
 public:
  static constexpr int pageSize = 100;

  explicit ServiceService(std::shared_ptr<ApiClient> client);

  // "skip" `skip`, "limit" 100, "is_active" true; the items in the server's order.
  ServerCall<QList<Service>> getServices(int skip = 0);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<ServiceService> serviceServiceProvider{
    "serviceServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<ServiceService>(c.readShared(apiClientProvider)); }};
