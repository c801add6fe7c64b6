/*
 * Shows one invoice with its details, payment summary and payments, and offers actions by status:
 * issuing a draft, or recording a payment on or cancelling an issued invoice. The notifier for the
 * id is read on first show. Each change of it, of the auth state or of the theme rebuilds the
 * whole body through render, which lets LoadStates pick loading, error, blank or content. Actions
 * run through runAction, with setWorking toggling busy_ and re-rendering so the buttons disable.
 * After a recorded payment the page leaves and a fresh invoice list is pushed.
 */
#include "screens/accounting/invoice_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/detach.h"
#include "providers/auth_provider.h"
#include "providers/invoice_provider.h"
#include "router/navigator_stack.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/accounting/invoice_list_screen.h"
#include "screens/accounting/record_payment_sheet.h"
#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/detail_parts.h"
#include "utils/formatters.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icons.h"
#include "widgets/load_states.h"
#include "widgets/app_toast.h"
#include "widgets/busy_button.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/run_action.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/status_badge.h"
#include "widgets/text_label.h"

namespace {

// A label at the left, a value at the right.
QWidget* detailRow(const QString& label, QWidget* value, QWidget* parent) {
  // The value is reparented into the row, so deleting the row frees it. The label takes the
  // stretch, which pushes the value to the right edge.
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->addWidget(makeLabel(row, "bodyMedium", label, "muted"), 1);
  value->setParent(row);
  layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

QWidget* detailRow(const QString& label, const QString& value, const char* objectName, QWidget* parent,
                   const char* style = "bodyMedium", const char* tone = nullptr) {
  // Created without a parent; the other overload reparents it into the row.
  QLabel* text = makeLabel(nullptr, style, value, tone);
  text->setObjectName(QLatin1String(objectName));
  text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return detailRow(label, text, parent);
}

}  // namespace

// Built with scrolls off: the screen makes its own QScrollArea as the content of the load states,
// so renderBody can swap the body and keep the scroll offset.
InvoiceDetailScreen::InvoiceDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : Page(container, {.name = QStringLiteral("invoiceDetail"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false}, parent),
      id_(std::move(id)) {
  setTitle(QStringLiteral("Invoice"));
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("invoiceDetailBody"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without auto fill the viewport paints no background of its own.
  scroll_->viewport()->setAutoFillBackground(false);
  auto* loading = new ShimmerDetailBody;
  loading->setObjectName(QStringLiteral("invoiceDetailLoading"));
  // Without an invoice (and without a failure) the page stays blank.
  states_ = new LoadStates({.name = QStringLiteral("invoiceDetailStates"),
                            .loading = loading,
                            .error = MessageView::Options{.name = QStringLiteral("invoiceDetailError"),
                                                          .icon = QStringLiteral("error_outline"),
                                                          .error = true,
                                                          .textName = QStringLiteral("invoiceDetailErrorText"),
                                                          .actionName = QStringLiteral("invoiceDetailRetry")}},
                           scroll_);
  // Retry does nothing until onFirstShow has created the notifier.
  connect(states_, &LoadStates::retryPressed, this, [this] {
    if (detail_) detach(detail_->loadData(), QStringLiteral("invoice retry"));
  });
  setContent(states_);
}

void InvoiceDetailScreen::onFirstShow() {
  // The notifier is read here, not in the constructor, so nothing loads until the page is first
  // shown.
  detail_ = container().read(invoiceDetailProvider, id_);
  watchNotifier(*detail_, this, [this] { render(); });
  // Rights are read again as they change, and once more at every tap.
  watchNotifier(container().read(authProvider), this, [this] { render(); });
  followTheme(this, [this] { render(); });
  // The load is detached: the render below runs at once with the state the notifier already holds,
  // and again on each notification.
  detach(detail_->loadData(), QStringLiteral("invoice detail"));
  render();
}

bool InvoiceDetailScreen::canRecord() const {
  // Read from the auth provider on every call, never cached, so each tap sees the current rights.
  return container().read(authProvider).state().hasPermission(QStringLiteral("sales:record"));
}

// Only the date part is used, with day and month zero-padded to two digits: day 5 of month 3 gives
// "05/03/" followed by the four-digit year.
QString InvoiceDetailScreen::formatDate(const QDateTime& date) {
  const QDate day = date.date();
  return QStringLiteral("%1/%2/%3")
      .arg(day.day(), 2, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.year());
}

// Known method codes get display names; any other code is shown as stored.
QString InvoiceDetailScreen::humanizeMethod(const QString& method) {
  if (method == QLatin1String("cash")) return QStringLiteral("Cash");
  if (method == QLatin1String("mobile_money")) return QStringLiteral("Mobile Money");
  if (method == QLatin1String("bank_transfer")) return QStringLiteral("Bank Transfer");
  if (method == QLatin1String("card")) return QStringLiteral("Card");
  return method;
}

void InvoiceDetailScreen::render() {
  // Before onFirstShow there is no notifier, so only the loading state can be shown.
  if (!detail_) {
    states_->showLoad({.loading = true});
    return;
  }
  const InvoiceDetailState& s = detail_->state();
  // Without an invoice number the title uses the id's first 8 characters: id "abcdef123456" gives
  // "Invoice #abcdef12".
  if (s.invoice)
    setTitle(QStringLiteral("Invoice ") +
             (s.invoice->invoiceNumber ? QStringLiteral("#") + *s.invoice->invoiceNumber
                                       : QStringLiteral("#") + id_.left(8)));
  else
    setTitle(QStringLiteral("Invoice"));
  // renderBody dereferences s.invoice, so it is reached only through the content branch, which
  // LoadStates chooses with empty set to !s.invoice.
  states_->showLoad({.loading = s.loading, .error = s.errorText, .empty = !s.invoice});
  if (states_->shown() == LoadStates::Shown::content) renderBody();
}

void InvoiceDetailScreen::renderBody() {
  const InvoiceDetailState& s = detail_->state();
  const Invoice& invoice = *s.invoice;
  // The offset is read before the body is replaced and restored at the end, so a re-render from a
  // notifier or theme change does not jump to the top.
  const int scrolled = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(16, 16, 16, 16);
  QVBoxLayout* layout = nullptr;
  QWidget* body = detailColumn(page, &layout);
  // The column is capped at 840 pixels, with a stretch on each side to centre it in wide windows.
  body->setMaximumWidth(840);
  layout->setSpacing(16);
  outer->addStretch(0);
  outer->addWidget(body, 1);
  outer->addStretch(0);

  // Actions by status, only for a user who may record sales.
  if (canRecord()) {
    // Only "draft" and "issued" get buttons; any other status shows none.
    if (invoice.status == QLatin1String("draft")) {
      auto* issue = new BusyButton(body);
      issue->setObjectName(QStringLiteral("invoiceIssueButton"));
      issue->setLabel(QStringLiteral("Issue Invoice"));
      issue->setAccessibleName(QStringLiteral("Issue Invoice"));
      // Mirrors busy_, which setWorking sets while an action runs.
      issue->setBusy(busy_);
      connect(issue, &QPushButton::clicked, this, &InvoiceDetailScreen::issueInvoice);
      layout->addWidget(issue);
    } else if (invoice.status == QLatin1String("issued")) {
      auto* row = new QWidget(body);
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(0, 0, 0, 0);
      rowLayout->setSpacing(12);
      auto* pay = new QPushButton(QStringLiteral("Record Payment"), row);
      pay->setObjectName(QStringLiteral("invoiceRecordPaymentButton"));
      pay->setAccessibleName(pay->text());
      pay->setCursor(Qt::PointingHandCursor);
      setVariant(pay, Variant::outlined);
      // Not while a payment awaits the server's word: the balance shown may be stale.
      pay->setEnabled(!busy_ && !s.awaitingServer);
      connect(pay, &QPushButton::clicked, this, &InvoiceDetailScreen::openRecordPayment);
      auto* cancel = new QPushButton(QStringLiteral("Cancel"), row);
      cancel->setObjectName(QStringLiteral("invoiceCancelButton"));
      cancel->setAccessibleName(QStringLiteral("Cancel invoice"));
      cancel->setCursor(Qt::PointingHandCursor);
      setVariant(cancel, Variant::sheetActionDestructive);
      // Cancel is blocked only by busy_, not by a payment awaiting the server.
      cancel->setEnabled(!busy_);
      connect(cancel, &QPushButton::clicked, this, &InvoiceDetailScreen::cancelInvoice);
      rowLayout->addWidget(pay, 1);
      rowLayout->addWidget(cancel);
      layout->addWidget(row);
    }
  }

  // Details.
  QVBoxLayout* details = nullptr;
  QWidget* detailsBox = detailColumn(nullptr, &details);
  // A missing customer name shows as a dash.
  details->addWidget(detailRow(QStringLiteral("Customer"), invoice.customerName.value_or(QStringLiteral("—")),
                               "invoiceCustomerValue", detailsBox));
  auto* badge = new StatusBadge(invoice.status);
  badge->setObjectName(QStringLiteral("invoiceStatusBadge"));
  details->addWidget(detailRow(QStringLiteral("Status"), badge, detailsBox));
  if (invoice.issuedAt)
    details->addWidget(
        detailRow(QStringLiteral("Issued"), formatDate(*invoice.issuedAt), "invoiceIssuedValue", detailsBox));
  if (invoice.dueAt)
    details->addWidget(detailRow(QStringLiteral("Due"), formatDate(*invoice.dueAt), "invoiceDueValue", detailsBox));
  if (invoice.createdAt)
    details->addWidget(
        detailRow(QStringLiteral("Created"), formatDate(*invoice.createdAt), "invoiceCreatedValue", detailsBox));
  auto* detailsCard = new SectionCard(QStringLiteral("Invoice Details"), detailsBox, std::nullopt, body);
  detailsCard->setObjectName(QStringLiteral("invoiceDetailsCard"));
  layout->addWidget(detailsCard);

  // Payment summary.
  QVBoxLayout* summary = nullptr;
  QWidget* summaryBox = detailColumn(nullptr, &summary);
  summary->addWidget(
      detailRow(QStringLiteral("Amount Due"), formatTzs(invoice.amountDue), "invoiceAmountDueValue", summaryBox));
  summary->addWidget(
      detailRow(QStringLiteral("Amount Paid"), formatTzs(invoice.amountPaid), "invoiceAmountPaidValue", summaryBox));
  summary->addWidget(detailDivider(summaryBox));
  // The balance comes from the state's balanceDue; a positive value is shown in the error tone,
  // and zero or less in the success tone.
  const double balance = s.balanceDue();
  summary->addWidget(detailRow(QStringLiteral("Balance Due"), formatTzs(balance), "invoiceBalanceValue", summaryBox,
                               "titleMedium", balance > 0 ? "error" : "success"));
  auto* summaryCard = new SectionCard(QStringLiteral("Payment Summary"), summaryBox, std::nullopt, body);
  summaryCard->setObjectName(QStringLiteral("invoiceSummaryCard"));
  layout->addWidget(summaryCard);

  // Payments, in the order received.
  if (!s.payments.isEmpty()) {
    QVBoxLayout* list = nullptr;
    QWidget* listBox = detailColumn(nullptr, &list);
    // Dividers go only between rows, so three payments get two dividers.
    for (int i = 0; i < s.payments.size(); ++i) {
      const Payment& p = s.payments[i];
      if (i > 0) list->addWidget(detailDivider(listBox));
      auto* row = new QWidget(listBox);
      row->setObjectName(QStringLiteral("invoicePaymentRow"));
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(0, 8, 0, 8);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      QLabel* date = makeLabel(row, "bodyMedium", formatDate(p.paidAt));
      date->setObjectName(QStringLiteral("invoicePaymentDate"));
      QLabel* method = makeLabel(row, "bodySmall", humanizeMethod(p.method), "muted");
      method->setObjectName(QStringLiteral("invoicePaymentMethodText"));
      texts->addWidget(date);
      texts->addWidget(method);
      // The reference line appears only when the payment carries a mobile reference.
      if (p.mobileRef) {
        QLabel* ref = makeLabel(row, "bodySmall", QStringLiteral("Ref: ") + *p.mobileRef, "muted");
        ref->setObjectName(QStringLiteral("invoicePaymentRef"));
        texts->addWidget(ref);
      }
      QLabel* amount = makeLabel(row, "titleSmall", formatTzs(p.amount), "success");
      amount->setObjectName(QStringLiteral("invoicePaymentAmountText"));
      rowLayout->addLayout(texts, 1);
      rowLayout->addWidget(amount, 0, Qt::AlignRight | Qt::AlignVCenter);
      list->addWidget(row);
    }
    auto* paymentsCard = new SectionCard(QStringLiteral("Payments"), listBox, std::nullopt, body);
    paymentsCard->setObjectName(QStringLiteral("invoicePaymentsCard"));
    layout->addWidget(paymentsCard);
  }
  layout->addStretch(1);

  // The old body is taken out before the new one is set, because setWidget would delete a previous
  // widget at once, possibly while its button's click is still being handled.
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(page);
  if (old) {
    old->hide();  // gone now, freed once a click inside it has returned
    old->deleteLater();
  }
  // Puts back the offset read at the start.
  scroll_->verticalScrollBar()->setValue(scrolled);
}

void InvoiceDetailScreen::setWorking(bool busy) {
  // setBusy marks the whole page busy, and render redraws the buttons with the new busy_ value.
  busy_ = busy;
  setBusy(busy);
  render();
}

void InvoiceDetailScreen::issueInvoice() {
  // The right is read at the tap: it may have gone since the button was drawn.
  if (busy_ || !detail_ || !canRecord()) return;
  // The action's lambda holds its own shared pointer to the notifier rather than reaching it
  // through this.
  std::shared_ptr<InvoiceDetailNotifier> detail = detail_;
  runAction(this, ActionBusy::calling([this](bool busy) { setWorking(busy); }),
            [detail] { return detail->issueInvoice(); });
}

void InvoiceDetailScreen::cancelInvoice() {
  if (busy_ || !detail_ || !canRecord()) return;
  // Runs as a detached coroutine, so the click handler returns at once while the sheet is open.
  detach(confirmCancel(), QStringLiteral("cancel invoice"));
}

QCoro::Task<> InvoiceDetailScreen::confirmCancel() {
  // self turns null if the page is deleted while the sheet is open; this is used after the await
  // only once self is checked.
  QPointer self(this);
  ConfirmationSheetOptions options{
      .title = QStringLiteral("Cancel Invoice"),
      .message = QStringLiteral("Are you sure you want to cancel this invoice? This action cannot be undone."),
      .confirmLabel = QStringLiteral("Cancel Invoice"),
      .isDestructive = true};
  auto asking = ConfirmationSheet::show(this, std::move(options));
  const bool confirmed = co_await std::move(asking);
  // The right is checked again after the answer, since it may have changed while the sheet was
  // open.
  if (!self || !confirmed || !canRecord()) co_return;
  std::shared_ptr<InvoiceDetailNotifier> detail = detail_;
  runAction(this, ActionBusy::calling([this](bool busy) { setWorking(busy); }),
            [detail] { return detail->cancelInvoice(); });
}

void InvoiceDetailScreen::openRecordPayment() {
  // Applies the same conditions that disable the button: no recording while busy, without an
  // invoice, or while a payment awaits the server.
  if (busy_ || !detail_ || !detail_->state().invoice || detail_->state().awaitingServer || !canRecord()) return;
  detach(recordPayment(), QStringLiteral("record invoice payment"));
}

QCoro::Task<> InvoiceDetailScreen::recordPayment() {
  QPointer self(this);
  // Held by the sheet's recorder too, while a payment is asked about or sent. The payment's key
  // is the account's (PaymentKeys): it outlives both.
  std::shared_ptr<InvoiceDetailNotifier> detail = detail_;
  // A new payment: one the page has shown stored is not asked about again.
  detail->startNewPayment();
  PaymentRecorder recorder{
      .mayAlreadyBeRecorded = [detail](const PaymentRequest& p) { return detail->mayAlreadyBeRecorded(p); },
      .record = [detail](PaymentRequest p, bool another) { return detail->recordPayment(std::move(p), another); }};
  // The sheet starts from the current balance due and reaches the notifier only through the
  // recorder's two functions.
  auto* sheet = new RecordPaymentSheet(id_, detail_->state().balanceDue(), std::move(recorder));
  auto opening = showAppBottomSheet<bool>(this, sheet);
  const std::optional<bool> recorded = co_await std::move(opening);
  // Stops when the page is gone or the sheet's result is missing or false.
  if (!self || !recorded.value_or(false)) co_return;
  showFreshList();
}

void InvoiceDetailScreen::showFreshList() {
  // When isStillShown is false nothing is navigated.
  if (!isStillShown()) return;
  AppRouter& router = container().read(routerProvider);
  // The window is taken before leave(), so the toast below still shows over the window the page
  // was in.
  QWidget* window = this->window();
  leave();
  // The list this detail was opened from goes too: the fresh one shows the new status.
  if (router.canPop())
    if (const NavigatorStack::Entry* top = router.navigator()->top();
        top && qobject_cast<InvoiceListScreen*>(top->page.data()))
      router.pop();
  // The fresh list is pushed last: a stack of home, list and detail ends as home and a new list.
  router.pushDetached(Routes::invoices());
  showAppToast(window, QStringLiteral("Payment recorded successfully"));
}
