#pragma once

// A write-through cache in front of another secure store, so the values read on every queued
// write and every navigation (token, user, business, branch) cost one trip to the system
// keychain per process instead of one per read:
//
//   auto store = std::make_shared<CachingSecureStore>(std::make_shared<KeychainSecureStore>());
//
// The store behind stays the single truth: every write and remove goes to it first, and the
// cached entry is replaced only once it succeeded (dropped when it failed). Absent keys are
// remembered too. A read that was running while a write or remove of its key began never
// fills the cache with its older answer.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include "platform/secure_store.h"

class CachingSecureStore : public SecureStore {
 public:
  explicit CachingSecureStore(std::shared_ptr<SecureStore> inner);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

 private:
  // Counts the writes and removes begun per key, so an answer knows whether it is still the newest.
  quint64 beginChange(const QString& key);

  std::shared_ptr<SecureStore> inner_;
  QHash<QString, std::optional<QString>> cache_;
  QHash<QString, quint64> generation_;
};
