/*
 * Lists and creates branches through the "/branches" endpoint. Each call wraps its request with
 * answer::orFail and that call's fallback text, awaits the reply, then reads it with
 * answer::itemsOf or answer::recordOf. Request bodies are built by branchBody in a fixed key
 * order.
 */
#include "services/branch_service.h"

#include "services/expected_answer.h"
#include "services/retry_keys.h"

namespace {
const QString kBranches = QStringLiteral("/branches");
}  // namespace

BranchService::BranchService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<BranchListResult> BranchService::listBranches() {
  auto request = answer::orFail(client_->get(kBranches), QStringLiteral("Could not load branches"));
  const ApiResponse reply = co_await std::move(request);
  // The reply is read as a list of Branch records, labelled "Branch list" for errors.
  co_return BranchListResult{answer::itemsOf<Branch>(reply.data, "Branch list")};
}

// Name and code are always sent, even when empty; an empty location is left out.
OrderedJsonObject BranchService::branchBody(const QString& name, const QString& code, const QString& location) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), name);
  body.insert(QStringLiteral("code"), code);
  if (!location.isEmpty()) body.insert(QStringLiteral("location"), location);
  return body;
}

ServerCall<Branch> BranchService::createBranch(QString name, QString code, QString location,
                                                std::optional<QString> idempotencyKey) {
  // The optional idempotency key goes through idempotencyKeyHeader, so a retried create can carry
  // the same key.
  auto request = answer::orFail(client_->request(QStringLiteral("POST"), kBranches, branchBody(name, code, location),
                                                 idempotencyKeyHeader(idempotencyKey)),
                                QStringLiteral("Could not create branch"));
  const ApiResponse reply = co_await std::move(request);
  co_return answer::recordOf<Branch>(reply.data, "Branch");
}
