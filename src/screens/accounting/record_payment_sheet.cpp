/*
 * Builds the payment form inside a bottom sheet and turns its fields into a PaymentRequest for
 * recordPaymentAskingFirst. The amount starts at the rounded balance. The method box carries the
 * value sent to the server as item data, and a change of method shows the reference field only for
 * mobile money. Enter moves from the amount to the method, then to the reference or straight to
 * recording; an event filter handles the method box, which has no returnPressed. submit validates
 * the fields, runs the send with the button busy, and closes the sheet with true only when a
 * payment comes back.
 */
#include "screens/accounting/record_payment_sheet.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "utils/formatters.h"
#include "utils/number_reader.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"

namespace {
struct Method {
  const char* value;
  const char* label;
};
// value is the item data sent as the method, label is the text shown. This order is the drop-down
// order, so Cash is chosen at first.
constexpr Method kMethods[] = {
    {"cash", "Cash"}, {"mobile_money", "Mobile Money"}, {"bank_transfer", "Bank Transfer"}, {"card", "Card"}};
}  // namespace

RecordPaymentSheet::RecordPaymentSheet(QString invoiceId, double balanceDue, PaymentRecorder recorder, QWidget* parent)
    : AppBottomSheetContent(QStringLiteral("Record Payment"), new QWidget, {}, parent),
      invoiceId_(std::move(invoiceId)),
      recorder_(std::move(recorder)) {
  setObjectName(QStringLiteral("recordInvoicePaymentSheet"));
  QWidget* body = child();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  amount_ = new NumberField(QStringLiteral("invoicePaymentAmount"), body);
  amount_->setCaption(QStringLiteral("Amount (TZS)"));
  amount_->reserveErrorLine(true);
  // A balance of 1500 shows as "1500.00"; a balance of 0 or below leaves the field empty.
  amount_->setText(initialAmount(balanceDue));

  QLabel* methodCaption = makeLabel(body, "labelLarge", QStringLiteral("Payment Method"));
  method_ = new QComboBox(body);
  method_->setObjectName(QStringLiteral("invoicePaymentMethod"));
  method_->setAccessibleName(methodCaption->text());
  for (const Method& m : kMethods) method_->addItem(QLatin1String(m.label), QLatin1String(m.value));
  methodCaption->setBuddy(method_);

  reference_ = FormField::line(QStringLiteral("invoicePaymentReference"), body);
  reference_->setCaption(QStringLiteral("Mobile Reference (optional)"));
  // Hidden at first because the first method is not mobile money.
  reference_->hide();

  button_ = new FormSubmitButton({.label = QStringLiteral("Record Payment")}, body);
  button_->setObjectName(QStringLiteral("invoicePaymentSubmit"));
  button_->setAccessibleName(button_->label());

  column->addWidget(amount_);
  column->addWidget(methodCaption);
  column->addWidget(method_);
  column->addSpacing(8);
  column->addWidget(reference_);
  column->addSpacing(8);
  column->addWidget(button_);

  // updateGeometry lets the sheet resize as the reference field appears or disappears.
  connect(method_, &QComboBox::currentIndexChanged, this, [this] {
    reference_->setVisible(method() == QLatin1String("mobile_money"));
    updateGeometry();
  });
  connect(button_, &QPushButton::clicked, this, &RecordPaymentSheet::submit);
  // Enter steps on to the next field; in the last one shown it records.
  connect(amount_->lineEdit(), &QLineEdit::returnPressed, this, [this] { method_->setFocus(Qt::TabFocusReason); });
  // Enter in the reference records only if that field is the last one shown, which is the case for
  // mobile money.
  connect(reference_->lineEdit(), &QLineEdit::returnPressed, this, &RecordPaymentSheet::submit);
  // The filter catches Enter on the method box, which has no returnPressed of its own.
  method_->installEventFilter(this);
  setTabOrder(amount_->lineEdit(), method_);
  setTabOrder(method_, reference_->lineEdit());
  setTabOrder(reference_->lineEdit(), button_);
  addCloseButton();
  ensurePolished();
}

void RecordPaymentSheet::showEvent(QShowEvent* event) {
  AppBottomSheetContent::showEvent(event);
  // The zero-delay timer moves focus once the sheet is actually showing. Selecting all lets typing
  // replace the proposed balance, and using the field as the timer's context drops the call if the
  // field is gone.
  QTimer::singleShot(0, amount_, [field = amount_] {
    field->lineEdit()->setFocus(Qt::OtherFocusReason);
    field->lineEdit()->selectAll();
  });
}

bool RecordPaymentSheet::eventFilter(QObject* watched, QEvent* event) {
  // Enter on the closed drop-down: on to the reference for mobile money, else record.
  if (watched == method_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (reference_->isVisible())
        reference_->lineEdit()->setFocus(Qt::TabFocusReason);
      else
        submit();
      // The key is consumed so the method box never handles this Enter itself.
      return true;
    }
  }
  return AppBottomSheetContent::eventFilter(watched, event);
}

QString RecordPaymentSheet::initialAmount(double balanceDue) {
  const double balance = roundMoney(balanceDue);
  // The balance is rounded first, so one that rounds to 0 gives an empty field rather than "0.00".
  return balance > 0 ? QString::number(balance, 'f', 2) : QString();
}

QString RecordPaymentSheet::amountError(const QString& text) {
  const QString trimmed = text.trimmed();
  // Text made only of whitespace counts as empty.
  if (trimmed.isEmpty()) return QStringLiteral("Amount is required");
  const std::optional<double> amount = readDecimal(trimmed);
  // Writing !(x > 0) also rejects NaN. "0", "-5" and text that readDecimal cannot read all give
  // "Enter a valid amount".
  if (!amount || !(*amount > 0)) return QStringLiteral("Enter a valid amount");
  return {};
}

// Returns the value sent to the server, for example "mobile_money", not the label.
QString RecordPaymentSheet::method() const { return method_->currentData().toString(); }

void RecordPaymentSheet::chooseMethod(const QString& method) {
  const int index = method_->findData(method);
  // An unknown method leaves the current choice as it was.
  if (index >= 0) method_->setCurrentIndex(index);
}

std::optional<PaymentRequest> RecordPaymentSheet::validatedPayment() {
  // Setting the error on every call also clears the message left by an earlier failed attempt.
  amount_->setError(amountError(amount_->text()));
  if (amount_->hasError()) return std::nullopt;
  // readDecimal has just succeeded on this same trimmed text inside amountError, so the optional
  // holds a value.
  PaymentRequest payment{.invoiceId = invoiceId_, .amount = *readDecimal(amount_->text().trimmed()), .method = method()};
  const QString reference = reference_->text().trimmed();
  // A reference typed while mobile money was chosen stays in the hidden field, but it is sent only
  // with mobile money.
  if (payment.method == QLatin1String("mobile_money") && !reference.isEmpty()) payment.mobileRef = reference;
  return payment;
}

void RecordPaymentSheet::submit() {
  // A second click or Enter while a send is running is ignored.
  if (button_->isLoading()) return;
  std::optional<PaymentRequest> payment = validatedPayment();
  if (!payment) return;
  // A payment the person chose not to record again leaves the sheet open.
  runAction<std::optional<Payment>>(
      this, ActionBusy::of(button_),
      [context = QPointer<QWidget>(this), recorder = recorder_, p = *payment] {
        return recordPaymentAskingFirst(context, recorder, p, false);
      },
      [this](const std::optional<Payment>& recorded) {
        if (recorded) closeAppBottomSheet(this, true);
      });
}
