#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "models/auth_models.h"
#include "services/api_client.h"
#include "utils/ordered_json.h"

// The answer of a branch list: the business's branches in the server's order.
struct BranchListResult {
  QList<Branch> items;
};

// The business's branches on the server. A failed request throws a ServiceException with its
// user text (the call's fallback when the failure has none) that tells whether the server
// answered; a reply that does not read fails with JsonTypeError.
class BranchService {
 public:
  explicit BranchService(std::shared_ptr<ApiClient> client);

  ServerCall<BranchListResult> listBranches();
  // The new branch's body: "name", "code", and "location" only when not empty.
  static OrderedJsonObject branchBody(const QString& name, const QString& code, const QString& location);
  // Sends branchBody; `idempotencyKey`, when given, goes as "X-Idempotency-Key" so that a branch
  // added again after a lost answer is made once.
  ServerCall<Branch> createBranch(QString name, QString code, QString location,
                                   std::optional<QString> idempotencyKey = std::nullopt);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<BranchService> branchServiceProvider{
    "branchServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<BranchService>(c.readShared(apiClientProvider)); }};
