/*
 * Keeps idempotency keys, matched by fingerprint, for creates whose answer never came, and builds
 * the header that carries a key. begin reuses a kept key or makes a fresh UUID. settle keeps the
 * key only after a failure without an answer. The era stamp lets clear orphan any attempt still
 * out.
 */
#include "services/retry_keys.h"

#include <QUuid>

#include <algorithm>

#include "services/service_error.h"

RetryKeys::Attempt RetryKeys::begin(const QByteArray& fingerprint) const {
  const auto kept = std::find_if(kept_.cbegin(), kept_.cend(),
                                 [&](const Attempt& a) { return a.fingerprint == fingerprint; });
  // The repeated press reuses the key that the server may already have stored.
  if (kept != kept_.cend()) return *kept;
  return {fingerprint, QUuid::createUuid().toString(QUuid::WithoutBraces), era_};
}

bool RetryKeys::settle(const Attempt& attempt, std::exception_ptr failure) {
  // Another press may have settled the same create while this one was out: look again.
  if (attempt.era != era_) return false;
  // The earlier key for this fingerprint is dropped first, so at most one kept attempt exists per
  // fingerprint.
  release(attempt.fingerprint);
  if (!failedWithoutAnswer(failure)) return false;
  kept_.append(attempt);
  return true;
}

bool RetryKeys::isKept(const QByteArray& fingerprint) const {
  return std::any_of(kept_.cbegin(), kept_.cend(), [&](const Attempt& a) { return a.fingerprint == fingerprint; });
}

void RetryKeys::release(const QByteArray& fingerprint) {
  kept_.removeIf([&](const Attempt& a) { return a.fingerprint == fingerprint; });
}

ExtraHeaders idempotencyKeyHeader(const std::optional<QString>& key) {
  // An empty key sends no header at all.
  if (!key || key->isEmpty()) return {};
  return {{QByteArrayLiteral("X-Idempotency-Key"), key->toUtf8()}};
}
