#pragma once

// The kept keys of one kind of direct create, for the signed-in account: when another user or
// business signs in they are dropped, so a create that went out for one business is never
// answered, by a replay, to another. Signing out and in again as the same account keeps them.
//
//   inline const Provider<RetryKeys> branchCreateKeysProvider{"branchCreateKeysProvider", makeAccountRetryKeys};
//   std::shared_ptr<RetryKeys> keys = c.readShared(branchCreateKeysProvider);

#include <memory>

#include "platform/provider_container.h"
#include "services/retry_keys.h"

std::shared_ptr<RetryKeys> makeAccountRetryKeys(ProviderContainer& c);
