/*
 * Wraps another SecureStore with a per-key cache. Every write and remove first bumps that key's
 * generation counter, and each coroutine caches its result only if the counter is unchanged once
 * its inner call returns.
 */
#include "platform/caching_secure_store.h"

CachingSecureStore::CachingSecureStore(std::shared_ptr<SecureStore> inner) : inner_(std::move(inner)) {}

// Dropping the entry first sends any read made during the change to the store behind.
quint64 CachingSecureStore::beginChange(const QString& key) {
  cache_.remove(key);
  return ++generation_[key];
}

QCoro::Task<std::optional<QString>> CachingSecureStore::read(QString key) {
  if (auto it = cache_.constFind(key); it != cache_.constEnd()) co_return *it;
  // The store lives as long as its users hold it; `inner` keeps the store behind alive too.
  const std::shared_ptr<SecureStore> inner = inner_;
  const quint64 generation = generation_.value(key);
  auto load = inner->read(key);
  std::optional<QString> value = co_await std::move(load);
  // For example, a read captures generation 2, a write begins and makes it 3, and the read then
  // returns its answer without caching it.
  if (generation_.value(key) == generation) cache_.insert(key, value);
  co_return value;
}

QCoro::Task<> CachingSecureStore::write(QString key, QString value) {
  const std::shared_ptr<SecureStore> inner = inner_;
  const quint64 generation = beginChange(key);
  auto store = inner->write(key, value);
  co_await std::move(store);  // a failure leaves the entry dropped
  if (generation_.value(key) == generation) cache_.insert(key, value);
}

QCoro::Task<> CachingSecureStore::remove(QString key) {
  const std::shared_ptr<SecureStore> inner = inner_;
  const quint64 generation = beginChange(key);
  auto erase = inner->remove(key);
  co_await std::move(erase);
  // Remembers the key as absent, so later reads skip the store behind.
  if (generation_.value(key) == generation) cache_.insert(key, std::nullopt);
}
