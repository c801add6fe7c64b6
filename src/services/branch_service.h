#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

#include "models/auth_models.h"
#include "services/api_client.h"

// The answer of a branch list: the business's branches in the server's order.
struct BranchListResult {
  QList<Branch> items;
};

// The business's branches on the server. A failed request throws std::runtime_error with its user
// text (the call's fallback when the failure has none); a reply that does not read fails with
// JsonTypeError.
class BranchService {
 public:
  explicit BranchService(std::shared_ptr<ApiClient> client);

  QCoro::Task<BranchListResult> listBranches();
  // "location" is sent only when not empty.
  QCoro::Task<Branch> createBranch(QString name, QString code, QString location);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<BranchService> branchServiceProvider{
    "branchServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<BranchService>(c.readShared(apiClientProvider)); }};
