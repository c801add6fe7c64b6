/*
 * Sends a branch create through sendWithRetryKey, keyed by its request body, and awaits the answer
 * tied to this creator through owned.
 */
#include "providers/branch_creator.h"

#include "platform/owned.h"

#include <functional>
#include <utility>

QCoro::Task<Branch> BranchCreator::create(QString name, QString code, QString location) {
  // A local copy for the lambda, so each send holds the service without going through this
  // creator.
  std::shared_ptr<BranchService> service = service_;
  const QByteArray fingerprint = BranchService::branchBody(name, code, location).toJson();
  std::function<ServerCall<Branch>(QString)> send = [service, name, code, location](QString key) {
    return service->createBranch(name, code, location, std::move(key));
  };
  auto creating = sendWithRetryKey<Branch>(keys_, fingerprint, std::move(send));
  co_return co_await owned(this, std::move(creating));
}
