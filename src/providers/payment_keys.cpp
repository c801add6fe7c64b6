#include "providers/payment_keys.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

#include "utils/formatters.h"

namespace {
qint64 cents(double amount) { return qint64(std::llround(roundMoney(amount) * 100)); }
}  // namespace

QByteArray PaymentRequest::fingerprint() const {
  const QJsonArray parts{invoiceId, method, mobileRef ? QJsonValue(*mobileRef) : QJsonValue(), cents(amount)};
  return QJsonDocument(parts).toJson(QJsonDocument::Compact);
}

bool PaymentRequest::matches(const Payment& stored) const {
  const bool sameRef = !stored.mobileRef || stored.mobileRef->isEmpty() || stored.mobileRef == mobileRef;
  return stored.invoiceId == invoiceId && stored.method == method && cents(stored.amount) == cents(amount) && sameRef;
}

OrderedJsonObject PaymentRequest::body() const {
  OrderedJsonObject body;
  body.insert(QStringLiteral("invoice_id"), invoiceId);
  body.insert(QStringLiteral("amount"), amount);
  body.insert(QStringLiteral("method"), method);
  if (mobileRef) body.insert(QStringLiteral("mobile_ref"), *mobileRef);
  return body;
}

SeenPayments seenPayments(const QList<Payment>& payments) {
  QSet<QString> ids;
  for (const Payment& p : payments) ids.insert(p.id);
  return ids;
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
  return lost && lost->known != Known::notStored;
}

void PaymentKeys::recordAnother(const PaymentRequest& payment) { forget(payment.fingerprint()); }

void PaymentKeys::sent(const PaymentRequest& payment, SeenPayments seenBefore, bool answered) {
  const QByteArray fingerprint = payment.fingerprint();
  lost_.removeIf([&](const Lost& l) { return l.fingerprint == fingerprint; });
  if (!answered) lost_.append({payment, fingerprint, std::move(seenBefore)});
}

void PaymentKeys::serverPayments(const QString& invoiceId, const QList<Payment>& payments) {
  for (Lost& lost : lost_) {
    if (lost.payment.invoiceId != invoiceId) continue;
    lost.readSince = true;
    // Without the payments of before, a matching one may be an earlier instalment: only the
    // person can tell (startNewPayment).
    if (!lost.seenBefore) continue;
    const bool listed = std::any_of(payments.cbegin(), payments.cend(), [&](const Payment& p) {
      return !lost.seenBefore->contains(p.id) && lost.payment.matches(p);
    });
    if (listed) {
      lost.known = Known::shown;
      keys_->release(lost.fingerprint);
    } else if (lost.known == Known::nothing) {
      lost.known = Known::notStored;
    }
  }
}

void PaymentKeys::startNewPayment() {
  QList<QByteArray> settled;
  for (const Lost& lost : lost_)
    if (lost.known == Known::shown || (!lost.seenBefore && lost.readSince)) settled << lost.fingerprint;
  for (const QByteArray& fingerprint : settled) forget(fingerprint);
}
