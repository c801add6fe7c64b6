/*
 * Tracks payment posts per invoice so that a post that got no answer is not stored twice. record
 * counts the posts in flight, sends through sendWithRetryKey with keys_ and the payment's
 * fingerprint, and files an unanswered post in lost_ together with the payment ids seen before it.
 * serverPayments later checks a fresh listing of the invoice against those ids to mark each lost
 * post as shown or not stored. setAccount drops everything for a new account, and awaitingChanged
 * fires whenever an invoice's in-flight or unsettled status may have changed.
 */
#include "providers/payment_keys.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>

#include "services/service_error.h"
#include "utils/formatters.h"

namespace {
// Amounts are compared in whole cents after roundMoney; for example, an amount that rounds to
// 12.50 gives 1250.
qint64 cents(double amount) { return qint64(std::llround(roundMoney(amount) * 100)); }
}  // namespace

QByteArray PaymentRequest::fingerprint() const {
  // Compact JSON of invoice, method, reference (null when absent) and cents, so two requests that
  // differ only below a cent share a fingerprint.
  const QJsonArray parts{invoiceId, method, mobileRef ? QJsonValue(*mobileRef) : QJsonValue(), cents(amount)};
  return QJsonDocument(parts).toJson(QJsonDocument::Compact);
}

bool PaymentRequest::matches(const Payment& stored) const {
  // A stored payment with no reference, or an empty one, matches any requested reference;
  // otherwise the two references must be equal.
  const bool sameRef = !stored.mobileRef || stored.mobileRef->isEmpty() || stored.mobileRef == mobileRef;
  return stored.invoiceId == invoiceId && stored.method == method && cents(stored.amount) == cents(amount) && sameRef;
}

OrderedJsonObject PaymentRequest::body() const {
  OrderedJsonObject body;
  body.insert(QStringLiteral("invoice_id"), invoiceId);
  body.insert(QStringLiteral("amount"), amount);
  body.insert(QStringLiteral("method"), method);
  // The reference key is left out when there is none, rather than sent as null.
  if (mobileRef) body.insert(QStringLiteral("mobile_ref"), *mobileRef);
  return body;
}

SeenPayments seenPayments(const QList<Payment>& payments) {
  QSet<QString> ids;
  for (const Payment& p : payments) ids.insert(p.id);
  return ids;
}

PaymentKeys::PaymentKeys(QObject* parent) : QObject(parent) {}

ServerCall<Payment> PaymentKeys::record(std::shared_ptr<PaymentKeys> keys, std::shared_ptr<PaymentService> service,
                                         PaymentRequest payment, SeenPayments seenBefore, bool another) {
  // A payment declared as another one drops the earlier lost record and key for the same
  // fingerprint, so they are not carried into this post.
  if (another) keys->recordAnother(payment);
  const QString invoiceId = payment.invoiceId;
  // Captured before the await to detect a change of account while the post runs.
  const quint64 account = keys->accountGeneration_;
  // Counts posts in flight per invoice; two concurrent posts on one invoice give 2.
  ++keys->out_[invoiceId];
  emit keys->awaitingChanged(invoiceId);
  const OrderedJsonObject body = payment.body();
  std::function<ServerCall<Payment>(QString)> post = [service, body](QString key) {
    return service->recordPayment(body, key);
  };
  auto sending = sendWithRetryKey<Payment>(keys->keys_, payment.fingerprint(), std::move(post));
  std::optional<Payment> recorded;
  std::exception_ptr failure;
  try {
    recorded = co_await std::move(sending).unguarded();  // unowned: `keys` is held by this frame, and outlives the page
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure that still got a server reply counts as answered; only a failure with no reply
  // leaves the payment possibly stored.
  const bool answered = !failedWithoutAnswer(failure);
  // Removed at zero, so out_ only lists invoices that have posts in flight.
  if (--keys->out_[invoiceId] <= 0) keys->out_.remove(invoiceId);
  if (account != keys->accountGeneration_) {
    // Sent for the account before: nothing of it is kept for this one.
    keys->keys_->release(payment.fingerprint());
  } else {
    keys->sent(payment, std::move(seenBefore), answered);
    // Stored, or perhaps stored: the server's copy of the invoice comes before another payment.
    if (recorded || !answered) keys->unsettled_.insert(invoiceId);
  }
  emit keys->awaitingChanged(invoiceId);
  // Emitted before any failure is rethrown, so listeners learn that the post ended either way.
  emit keys->paymentEnded(invoiceId, answered);
  if (failure) std::rethrow_exception(failure);
  // Reached only with a recorded payment, because every failure has been rethrown above.
  co_return std::move(*recorded);
}

const PaymentKeys::Lost* PaymentKeys::find(const QByteArray& fingerprint) const {
  const auto it = std::find_if(lost_.cbegin(), lost_.cend(), [&](const Lost& l) { return l.fingerprint == fingerprint; });
  return it == lost_.cend() ? nullptr : &*it;
}

void PaymentKeys::forget(const QByteArray& fingerprint) {
  lost_.removeIf([&](const Lost& l) { return l.fingerprint == fingerprint; });
  keys_->release(fingerprint);
}

bool PaymentKeys::mayAlreadyBeRecorded(const PaymentRequest& payment) const {
  const Lost* lost = find(payment.fingerprint());
  // True while the post is lost and not yet shown to be absent: both nothing and shown answer
  // true.
  return lost && lost->known != Known::notStored;
}

void PaymentKeys::recordAnother(const PaymentRequest& payment) { forget(payment.fingerprint()); }

void PaymentKeys::sent(const PaymentRequest& payment, SeenPayments seenBefore, bool answered) {
  const QByteArray fingerprint = payment.fingerprint();
  // Any earlier entry for the same fingerprint is dropped first, so lost_ holds at most one entry
  // per fingerprint.
  lost_.removeIf([&](const Lost& l) { return l.fingerprint == fingerprint; });
  if (!answered) lost_.append({payment, fingerprint, std::move(seenBefore)});
}

void PaymentKeys::serverPayments(const QString& invoiceId, const QList<Payment>& payments) {
  for (Lost& lost : lost_) {
    if (lost.payment.invoiceId != invoiceId) continue;
    // Records that the invoice was read after the loss; startNewPayment uses this for entries that
    // have no earlier listing.
    lost.readSince = true;
    // Without the payments of before, a matching one may be an earlier instalment: only the
    // person can tell (startNewPayment).
    if (!lost.seenBefore) continue;
    const bool listed = std::any_of(payments.cbegin(), payments.cend(), [&](const Payment& p) {
      // Only a payment missing from the earlier listing counts, so an older, identical instalment
      // is not taken for this post.
      return !lost.seenBefore->contains(p.id) && lost.payment.matches(p);
    });
    if (listed) {
      lost.known = Known::shown;
      keys_->release(lost.fingerprint);
    } else if (lost.known == Known::nothing) {
      lost.known = Known::notStored;
    }
  }
  // Any listing of the invoice clears the unsettled mark that record set after a post.
  settle(invoiceId);
}

void PaymentKeys::startNewPayment(const QString& invoiceId) {
  QList<QByteArray> settled;
  for (const Lost& lost : lost_)
    if (lost.payment.invoiceId == invoiceId && (lost.known == Known::shown || (!lost.seenBefore && lost.readSince)))
      settled << lost.fingerprint;
  // Collected first and forgotten afterwards, because forget removes entries from lost_.
  for (const QByteArray& fingerprint : settled) forget(fingerprint);
}

void PaymentKeys::settle(const QString& invoiceId) {
  // Emits only when the invoice really was unsettled.
  if (unsettled_.remove(invoiceId)) emit awaitingChanged(invoiceId);
}

void PaymentKeys::setAccount(const QString& key) {
  // An empty key, or the key already in force, leaves everything as it is.
  if (key.isEmpty() || !account_.changesTo(key)) return;
  // Nothing of the last account's payments is replayed, or asked about, for this one.
  ++accountGeneration_;
  lost_.clear();
  keys_->clear();
  // Gathered before clearing, so each invoice that was in flight or unsettled hears that its
  // status changed; posts still in flight see the new generation when they end and release their
  // keys.
  const QSet<QString> waited = unsettled_ + QSet<QString>(out_.keyBegin(), out_.keyEnd());
  unsettled_.clear();
  for (const QString& invoiceId : waited) emit awaitingChanged(invoiceId);
}

std::shared_ptr<PaymentKeys> makePaymentKeys(ProviderContainer& c) {
  auto keys = std::make_shared<PaymentKeys>();
  followSignedInAccount(c, keys.get(), AccountScope::business);
  return keys;
}
