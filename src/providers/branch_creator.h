#pragma once

// Adds a branch to the business on the server. A branch whose create got no answer may be
// stored: adding the same name, code and location again carries the same idempotency key, so the
// server makes it once.
//
//   BranchCreator& branches = container.read(branchCreatorProvider);
//   Branch made = co_await branches.create(name, code, location);   // throws with its user text

#include <QCoroTask>
#include <QString>

#include <memory>

#include "models/auth_models.h"
#include "platform/owned.h"
#include "platform/provider_container.h"
#include "providers/account_retry_keys.h"
#include "services/branch_service.h"

class BranchCreator : public LifeTracked {
 public:
  BranchCreator(std::shared_ptr<BranchService> service, std::shared_ptr<RetryKeys> keys)
      : service_(std::move(service)), keys_(std::move(keys)) {}

  QCoro::Task<Branch> create(QString name, QString code, QString location);

 private:
  std::shared_ptr<BranchService> service_;
  std::shared_ptr<RetryKeys> keys_;
};

inline const Provider<BranchCreator> branchCreatorProvider{
    "branchCreatorProvider", [](ProviderContainer& c) {
      return std::make_shared<BranchCreator>(c.readShared(branchServiceProvider), makeAccountRetryKeys(c));
    }};
