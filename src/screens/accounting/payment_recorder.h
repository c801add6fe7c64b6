#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/accounting_models.h"
#include "providers/payment_keys.h"

// What a payment sheet records through: its page's notifier (the order's or the invoice's
// detail), whose PaymentKeys keep the payment's key across sheets and pages.
struct PaymentRecorder {
  std::function<bool(const PaymentRequest&)> mayAlreadyBeRecorded;
  // Sends the payment; `another` when the person chose to record it again as a new one.
  std::function<QCoro::Task<Payment>(PaymentRequest, bool another)> record;
};

// Records `payment`. When an earlier submission of the same payment may have been stored (its
// answer was lost), first asks over the window of `context` "A payment of TZS N may already be
// recorded. Record another?" (in Swahili too where the page is bilingual): confirmed, it goes
// out as another payment; declined, nothing is sent and the answer is none. Fails with the
// recorder's failure.
QCoro::Task<std::optional<Payment>> recordPaymentAskingFirst(QPointer<QWidget> context, PaymentRecorder recorder,
                                                             PaymentRequest payment, bool bilingual);
