/*
 * Builds a bottom sheet with an amount field filled from the proposed amount, one chip per entry
 * of kMethods and a submit button. choose keeps method_ and the chips' checked look in step.
 * submit checks the amount and runs the recorder through runAction, closing the sheet with true
 * once a payment comes back. show opens the sheet and turns a sheet closed without a result into
 * false.
 */
#include "screens/sales/record_credit_payment_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "screens/sales/sales_texts.h"
#include "screens/sales/tint_button.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_toast.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"

namespace {
// The chip loop, choose and the relabel callback all index by position, so chips_[i] stands for
// kMethods[i]; a method added here gets its chip, label and check from that order.
const char* const kMethods[] = {"cash", "mobile_money", "card", "bank_transfer"};
}

RecordCreditPaymentSheet::RecordCreditPaymentSheet(QString invoiceId, double proposedAmount, PaymentRecorder recorder,
                                                   QWidget* parent)
    // The title is there from the start: the sheet takes its height when it opens.
    : AppBottomSheetContent(AppLocalizations::forLocale(QLocale()).text(QStringLiteral("Record Payment"),
                                                                        QStringLiteral("Rekodi Malipo")),
                            new QWidget, {}, parent),
      invoiceId_(std::move(invoiceId)),
      recorder_(std::move(recorder)) {
  setObjectName(QStringLiteral("recordPaymentSheet"));
  QWidget* body = child();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  amount_ = new NumberField(QStringLiteral("paymentAmountField"), body);
  amount_->setText(proposedText(proposedAmount));
  // Enter in the amount field submits exactly as the button does.
  connect(amount_->lineEdit(), &QLineEdit::returnPressed, this, &RecordCreditPaymentSheet::submit);
  auto* methodLabel = makeLabel(body, "labelLarge");
  auto* chipRow = new QHBoxLayout;
  chipRow->setSpacing(8);
  for (const char* method : kMethods) {
    auto* chip = new MethodChip(body);
    chip->setObjectName(QStringLiteral("paymentMethod_") + QLatin1String(method));
    // The lambda captures a pointer to a string literal, which outlives the sheet, so the captured
    // method stays valid.
    connect(chip, &ModelCheckedButton::requested, this, [this, method] { choose(QLatin1String(method)); });
    chips_ << chip;
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  submit_ = new FormSubmitButton({.label = QString(), .color = semanticColors(this).success}, body);
  submit_->setObjectName(QStringLiteral("paymentSubmitButton"));
  connect(submit_, &QPushButton::clicked, this, &RecordCreditPaymentSheet::submit);
  column->addWidget(amount_);
  column->addSpacing(8);
  column->addWidget(methodLabel);
  column->addLayout(chipRow);
  column->addSpacing(16);
  column->addWidget(submit_);
  // Applies the default method so its chip shows checked before the sheet first paints.
  choose(method_);

  // Every visible text is set here, so a language switch rewrites the title, caption, chip names
  // and button label. updateGeometry lets the sheet re-measure for the new text widths.
  relabelOnLanguageChange(this, [this, methodLabel](const AppLocalizations& l) {
    setTitle(l.text(QStringLiteral("Record Payment"), QStringLiteral("Rekodi Malipo")));
    amount_->setCaption(l.text(QStringLiteral("Amount"), QStringLiteral("Kiasi")));
    methodLabel->setText(l.text(QStringLiteral("Method"), QStringLiteral("Njia")));
    for (int i = 0; i < chips_.size(); ++i) {
      chips_[i]->setText(sales_texts::paymentMethod(QString::fromLatin1(kMethods[i]), l));
      chips_[i]->setAccessibleName(chips_[i]->text());
    }
    submit_->setLabel(l.text(QStringLiteral("Record Payment"), QStringLiteral("Rekodi Malipo")));
    submit_->setAccessibleName(submit_->label());
    updateGeometry();
  });
  // Styled now, so the sheet's height counts the fields' and chips' padding.
  ensurePolished();
}

QString RecordCreditPaymentSheet::proposedText(double amount) {
  const double cents = roundMoney(amount);
  // 12.5 differs from its truncation 12 and becomes "12.50"; 300 equals its truncation and becomes
  // "300".
  if (cents == std::trunc(cents)) return QString::number(cents, 'f', 0);
  return QString::number(cents, 'f', 2);
}

void RecordCreditPaymentSheet::choose(const QString& method) {
  method_ = method;
  // Only the chip whose method equals `method` looks checked; a method not in kMethods leaves
  // every chip unchecked.
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->showChecked(QLatin1String(kMethods[i]) == method);
}

void RecordCreditPaymentSheet::submit() {
  const std::optional<double> amount = amount_->value();
  // An empty or unreadable field gives no value; zero and negative amounts are refused as well. In
  // each of these cases only the toast shows and nothing is sent.
  if (!amount || *amount <= 0) {
    const auto& l = AppLocalizations::of(this);
    showAppToast(this, l.text(QStringLiteral("Enter a valid amount"), QStringLiteral("Ingiza kiasi halali")), true);
    return;
  }
  // A failure shows its text and leaves the sheet open, to send again; so does a payment the
  // cashier chose not to record again.
  const PaymentRequest payment{.invoiceId = invoiceId_, .amount = *amount, .method = method_};
  // The request holds a QPointer to the sheet plus its own copies of the recorder and payment,
  // rather than relying on a raw `this`.
  runAction<std::optional<Payment>>(
      this, ActionBusy::of(submit_),
      [context = QPointer<QWidget>(this), recorder = recorder_, payment] {
        return recordPaymentAskingFirst(context, recorder, payment, true);
      },
      [this](const std::optional<Payment>& recorded) {
        // The true passed here is the result that show's co_await receives.
        if (recorded) closeAppBottomSheet(this, true);
      });
}

QCoro::Task<bool> RecordCreditPaymentSheet::show(QWidget* context, QString invoiceId, double proposedAmount,
                                                 PaymentRecorder recorder) {
  std::function<QWidget*()> builder = [invoiceId, proposedAmount, recorder] {
    return new RecordCreditPaymentSheet(invoiceId, proposedAmount, recorder);
  };
  // A sheet dismissed without a result yields an empty optional, which value_or turns into false.
  auto sheet = showAppBottomSheet<bool>(context, std::move(builder));
  const std::optional<bool> recorded = co_await std::move(sheet);
  co_return recorded.value_or(false);
}
