#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

#include "models/accounting_models.h"
#include "providers/payment_keys.h"
#include "screens/accounting/payment_recorder.h"
#include "widgets/app_bottom_sheet_content.h"

class FormField;
class FormSubmitButton;
class NumberField;
class QComboBox;

// Records a payment against an invoice: the amount (proposed as the balance due when there is
// one), the method and, for mobile money only, the transaction reference. The amount is not
// compared with the balance: the server decides. Closes with true once recorded; a failure shows
// as an error toast and keeps the sheet open with what was entered. English only.
class RecordPaymentSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  // `recorder` sends the payment (the keeper of its idempotency key is the page's); a payment
  // that may already be recorded is sent again only once the person has confirmed it.
  RecordPaymentSheet(QString invoiceId, double balanceDue, PaymentRecorder recorder, QWidget* parent = nullptr);

  // The amount field's first text: the balance with two decimals when above 0, else empty.
  static QString initialAmount(double balanceDue);
  // The message under the amount field for `text`, empty when it passes.
  static QString amountError(const QString& text);
  // The payment the fields describe; none while the amount fails (its message shows).
  std::optional<PaymentRequest> validatedPayment();
  void chooseMethod(const QString& method);
  QString method() const;
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString invoiceId_;
  PaymentRecorder recorder_;
  NumberField* amount_;
  QComboBox* method_;
  FormField* reference_;
  FormSubmitButton* button_;
};
