#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

#include "models/accounting_models.h"
#include "screens/accounting/payment_recorder.h"
#include "widgets/app_bottom_sheet_content.h"

class FormSubmitButton;
class MethodChip;
class NumberField;

// The sheet that records a payment against a credit sale's invoice: the amount (proposed as the
// balance), the method, and the submit button. The amount is not compared with the balance: the
// server decides. Which idempotency key a payment goes out with is the recorder's (the order
// detail keeps one per payment the cashier means, across sheets); a payment that may already be
// recorded is sent again only once the cashier has confirmed it.
class RecordCreditPaymentSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  RecordCreditPaymentSheet(QString invoiceId, double proposedAmount, PaymentRecorder recorder,
                           QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; true once a payment was recorded.
  static QCoro::Task<bool> show(QWidget* context, QString invoiceId, double proposedAmount, PaymentRecorder recorder);
  using QWidget::show;

  // The proposed amount as the field shows it: rounded to cents, written with two decimals when
  // it has cents ("1500.60", "0.30") and without when it has none ("4000"), so the whole balance
  // can always be paid.
  static QString proposedText(double amount);
  QString method() const { return method_; }

 private:
  void submit();
  void choose(const QString& method);

  QString invoiceId_;
  PaymentRecorder recorder_;
  QString method_ = QStringLiteral("cash");
  NumberField* amount_;
  QList<MethodChip*> chips_;
  FormSubmitButton* submit_;
};
