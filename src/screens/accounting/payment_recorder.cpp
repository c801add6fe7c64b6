/*
 * Sends a payment through the given recorder, first asking whether to record it again when the
 * recorder says an earlier attempt may already be stored.
 */
#include "screens/accounting/payment_recorder.h"

#include "l10n/app_localizations.h"
#include "utils/formatters.h"
#include "widgets/confirmation_sheet.h"

namespace {

ConfirmationSheetOptions recordAnotherQuestion(const QWidget* context, double amount, bool bilingual) {
  // When the page is not bilingual, the C locale's localizations are used in place of the context
  // widget's.
  const AppLocalizations& l = bilingual ? AppLocalizations::of(context) : AppLocalizations::forLocale(QLocale::c());
  const QString shown = formatTzs(amount);
  return {.title = l.text(QStringLiteral("Record Payment"), QStringLiteral("Rekodi Malipo")),
          .message = l.text(QStringLiteral("A payment of %1 may already be recorded. Record another?").arg(shown),
                            QStringLiteral("Malipo ya %1 huenda yamesharekodiwa. Rekodi mengine?").arg(shown)),
          .confirmLabel = l.text(QStringLiteral("Record another"), QStringLiteral("Rekodi mengine")),
          .cancelLabel = l.text(QStringLiteral("Cancel"), QStringLiteral("Ghairi"))};
}

}  // namespace

QCoro::Task<std::optional<Payment>> recordPaymentAskingFirst(QPointer<QWidget> context, PaymentRecorder recorder,
                                                             PaymentRequest payment, bool bilingual) {
  bool another = false;
  // When this check is false, no question is shown and the payment goes out with another left
  // false.
  if (recorder.mayAlreadyBeRecorded(payment)) {
    // If the asking widget is already gone, nothing is sent and the answer is none.
    if (!context) co_return std::nullopt;
    auto asking = ConfirmationSheet::show(context, recordAnotherQuestion(context, payment.amount, bilingual));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed) co_return std::nullopt;
    // The confirmed repeat is sent flagged as another payment, not as a retry of the earlier one.
    another = true;
  }
  // A failure from record propagates through the awaited task to the caller.
  auto recording = recorder.record(std::move(payment), another);
  co_return co_await std::move(recording);
}
