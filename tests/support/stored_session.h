#pragma once

// What a reader of the secure store sees of the session, by the key names of its values
// ("access_token", "refresh_token", "active_branch", "tenant_id", ...): read through the session
// store itself, since the tokens and branch are kept together in one item. Empty when absent.
//
//   QCOMPARE(storedSessionValue(world.store, "access_token"), QString("access-1"));

#include <QString>

#include <memory>
#include <optional>

#include "platform/secure_storage_service.h"
#include "support/await_task.h"

inline QString storedSessionValue(std::shared_ptr<SecureStore> store, const QString& key) {
  SecureStorageService storage(std::move(store));
  const std::optional<QString> value = key == SecureKeys::refreshToken
                                           ? awaitTask(storage.getRefreshToken())
                                           : awaitTask(storage.getAllAuthData()).value(key);
  return value.value_or(QString());
}
