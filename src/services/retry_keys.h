#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/server_call.h"
#include "services/api_client.h"

// The "X-Idempotency-Key" of a direct create that a person can press again (a payment, a
// category, a staff invitation, a branch, a tax rate, a registration). When such a create gets no
// answer the server may have stored it all the same, so the next press of the same create goes
// out with the same key and the server stores it once. "The same create" is its fingerprint: the
// request as the person means it (usually the body's JSON text).
//
// A key is kept only while its create's fate is unknown: an answer with a status (success or
// refusal) drops it, and so does `release` when a re-read shows the create stored (a genuine
// second create of the same values must not be replayed as the first). One key never goes out
// with two different fingerprints.
//
//   auto keys = std::make_shared<RetryKeys>();        // one per keeper (a notifier, a flow)
//   std::function<ServerCall<Branch>(QString)> send = [service, body](QString key) {
//     return service->createBranch(body, key);
//   };
//   auto creating = sendWithRetryKey<Branch>(keys, body.toJson(), std::move(send));
//   Branch b = co_await owned(this, std::move(creating));   // named first: g++ 12 mishandles temporaries in co_await
class RetryKeys {
 public:
  struct Attempt {
    QByteArray fingerprint;
    QString key;
    quint64 era = 0;  // the keys' era it began in (see clear)
  };

  // The key kept for `fingerprint`, or a new one.
  Attempt begin(const QByteArray& fingerprint) const;
  // How the attempt ended (`failure` none on success): its key is kept when no answer came and
  // dropped otherwise; an attempt begun before the last `clear` keeps nothing. Answers whether
  // it is kept.
  bool settle(const Attempt& attempt, std::exception_ptr failure);
  // Whether a create of `fingerprint` went out and its answer is unknown.
  bool isKept(const QByteArray& fingerprint) const;
  // The create is known to be stored (or the person chose to make another): the next press of
  // the same values is a new create with a new key.
  void release(const QByteArray& fingerprint);
  // Drops every key (another account signed in). An attempt still out settles into nothing: its
  // key would otherwise come back and be sent again for the next account's create.
  void clear() {
    kept_.clear();
    ++era_;
  }
  bool isEmpty() const { return kept_.isEmpty(); }

 private:
  QList<Attempt> kept_;
  quint64 era_ = 0;
};

// The header that carries `key`, or none.
ExtraHeaders idempotencyKeyHeader(const std::optional<QString>& key);

// Sends `send(key)` with the key `keys` keeps for `fingerprint` and settles it with the outcome,
// which it then passes on. `keys` is shared so that the keeper may go while the request is out.
template <class T>
ServerCall<T> sendWithRetryKey(std::shared_ptr<RetryKeys> keys, QByteArray fingerprint,
                               std::function<ServerCall<T>(QString key)> send) {
  const RetryKeys::Attempt attempt = keys->begin(fingerprint);
  std::optional<T> answer;
  std::exception_ptr failure;
  try {
    auto sending = std::move(send(attempt.key)).unguarded();  // unowned: touches only its locals and the shared keys
    answer.emplace(co_await std::move(sending));
  } catch (...) {
    failure = std::current_exception();
  }
  keys->settle(attempt, failure);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*answer);
}
