#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

#include "models/accounting_models.h"
#include "widgets/app_bottom_sheet_content.h"

class FormSubmitButton;
class MethodChip;
class QLineEdit;

// The sheet that records a payment against a credit sale's invoice: the amount (proposed as the
// balance in whole shillings), the method, and the submit button. It makes one idempotency key
// when it opens and sends it with every attempt, so a retry after an answer was lost never stores
// the payment twice. The amount is not compared with the balance: the server decides.
class RecordCreditPaymentSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  // Records the payment (amount, method, idempotency key); fails with the user's text.
  using Record = std::function<QCoro::Task<Payment>(double, QString, QString)>;

  RecordCreditPaymentSheet(double proposedAmount, Record record, QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; true once a payment was recorded.
  static QCoro::Task<bool> show(QWidget* context, double proposedAmount, Record record);
  using QWidget::show;

  // The proposed amount as the field shows it: rounded to whole shillings as formatTzs rounds.
  static QString proposedText(double amount);
  const QString& idempotencyKey() const { return key_; }
  QString method() const { return method_; }

 private:
  QCoro::Task<> submit();
  void choose(const QString& method);
  void setSubmitting(bool submitting);

  Record record_;
  QString key_;
  QString method_ = QStringLiteral("cash");
  bool submitting_ = false;
  QLineEdit* amount_;
  QList<MethodChip*> chips_;
  FormSubmitButton* submit_;
};
