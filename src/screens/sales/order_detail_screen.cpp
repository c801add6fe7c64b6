/*
 * Shows one sale order by its id: title-bar Pay and Cancel actions over a scrollable body of cards
 * for the balance, order info, items, totals and notes. On first show it reads the order's detail
 * notifier and the auth notifier, and it re-renders on a change in either. render chooses between
 * loading, error and the body, and rebuilds the whole body each time while keeping the scroll
 * position. Cancel and Pay run as coroutines guarded by busy_ and a QPointer to the page; both
 * share the detail notifier, so it outlives the page while a request runs.
 */
#include "screens/sales/order_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/sales_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/sales/record_credit_payment_sheet.h"
#include "screens/sales/sales_texts.h"
#include "screens/sales/tint_button.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/detail_parts.h"
#include "utils/formatters.h"
#include "widgets/app_icons.h"
#include "widgets/load_states.h"
#include "widgets/app_toast.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/responsive_body.h"
#include "widgets/run_action.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/status_badge.h"
#include "widgets/text_label.h"

namespace {

// Width cap of the body column, passed to ResponsiveContent.
constexpr int kMaxContentWidth = 840;

QLabel* plainLabel(const QString& text, QWidget* parent, const char* style = "bodyMedium") {
  return makeLabel(parent, style, text);
}

// A label at the left in a muted colour and a value at the right that may wrap.
// A label and its value on one line: a text value that wraps keeps the label on its first line, a
// control (the badges, the invoice link) stands centred on the label's line.
QWidget* infoRow(const QString& label, QWidget* value, QWidget* parent, Qt::Alignment labelAlignment = Qt::AlignVCenter) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(16);
  auto* name = plainLabel(label, row);
  setTextTone(name, "muted");
  // The label's alignment in its cell: top for wrapping text values, the vertical centre for
  // controls.
  layout->addWidget(name, 0, labelAlignment);
  // The value takes all the stretch, so a long value wraps rather than squeezing the label.
  layout->addWidget(value, 1);
  return row;
}

QWidget* infoRow(const QString& label, const QString& value, const char* objectName, QWidget* parent) {
  // Created without a parent; adding it to the row's layout reparents it.
  auto* text = plainLabel(value, nullptr);
  text->setObjectName(QLatin1String(objectName));
  text->setWordWrap(true);
  // Right and top alignment, so a wrapped value reads downward from the label's line.
  text->setAlignment(Qt::AlignRight | Qt::AlignTop);
  return infoRow(label, text, parent, Qt::AlignTop);
}

// A label and an amount; the total is emphasised.
QWidget* summaryRow(const QString& label, double amount, const char* objectName, bool emphasised, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 4);
  auto* name = plainLabel(label, row, emphasised ? "titleMedium" : "bodyMedium");
  if (!emphasised) setTextTone(name, "muted");
  auto* value = plainLabel(formatTzs(amount), row, emphasised ? "titleMedium" : "bodyMedium");
  value->setObjectName(QLatin1String(objectName));
  // Only the total's amount gets the primary tone.
  if (emphasised) setTextTone(value, "primary");
  layout->addWidget(name, 1);
  layout->addWidget(value);
  return row;
}

// The sale type as a pill: credit in the warning colours, anything else as cash.
class SaleTypeBadge : public QWidget {
 public:
  // Any sale type other than exactly "credit", an empty one included, shows as cash.
  SaleTypeBadge(const QString& saleType, const AppLocalizations& l, QWidget* parent)
      : QWidget(parent),
        credit_(saleType == QLatin1String("credit")),
        label_(credit_ ? l.text(QStringLiteral("Credit"), QStringLiteral("Mkopo"))
                       : l.text(QStringLiteral("Cash"), QStringLiteral("Taslimu"))) {
    setObjectName(QStringLiteral("saleTypeBadge"));
    setAccessibleName(label_);
    setFont(AppTypography::labelMedium().withWeight(600).font());
  }
  QString label() const { return label_; }
  // The text width plus 10 pixels each side, at a fixed height of 24. minimumSizeHint returns the
  // same size, so a layout never squeezes the pill.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(label_) + 20, 24}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = semanticColors(this);
    QPainterPath pill;
    // A radius of half the height gives fully round ends.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(pill, credit_ ? s.warningContainer : s.successContainer);
    p.setPen(readableOn(credit_ ? s.warning : s.success, credit_ ? s.warningContainer : s.successContainer));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, label_);
  }

 private:
  bool credit_;
  QString label_;
};

// One line of the order: its name over quantity and unit price, the line total at the right.
QWidget* itemRow(const SaleOrderItem& line, const AppLocalizations& l, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("orderItemRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = plainLabel(sales_texts::lineName(line, l), row, "bodyLarge");
  name->setObjectName(QStringLiteral("orderItemName"));
  name->setWordWrap(true);
  // The detail reads as the quantity, then a space and the unit when one is set and not empty,
  // then " × " and the formatted unit price.
  QString detail = sales_texts::quantity(line.quantity);
  if (line.productUnit && !line.productUnit->isEmpty()) detail += QLatin1Char(' ') + *line.productUnit;
  detail += QStringLiteral(" × ") + formatTzs(line.unitPrice);
  auto* sub = plainLabel(detail, row, "bodySmall");
  sub->setObjectName(QStringLiteral("orderItemDetail"));
  setTextTone(sub, "muted");
  texts->addWidget(name);
  texts->addWidget(sub);
  auto* total = plainLabel(formatTzs(line.lineTotal), row, "titleSmall");
  total->setObjectName(QStringLiteral("orderItemTotal"));
  layout->addLayout(texts, 1);
  // Top alignment keeps the total on the name's first line when the name wraps.
  layout->addWidget(total, 0, Qt::AlignTop);
  return row;
}

// What is still owed. Whole shillings as everywhere, except a balance under one shilling, which
// shows its cents: "TZS 0.30" rather than a "TZS 0" beside a Pay button.
QString balanceText(double balance) {
  // Only balances strictly between 0 and 1 take this path; 0, 1 and negative balances go to
  // formatTzs.
  if (balance > 0 && balance < 1) return QStringLiteral("TZS ") + QString::number(balance, 'f', 2);
  return formatTzs(balance);
}

}  // namespace

// The page itself does not scroll: scroll_ is the content view inside LoadStates.
OrderDetailScreen::OrderDetailScreen(ProviderContainer& container, QString orderId, QWidget* parent)
    // The states fill the page; the order's body keeps its column inside its own scroll area.
    : Page(container, {.name = QStringLiteral("orderDetail"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false}, parent),
      container_(container),
      orderId_(std::move(orderId)) {
  // The title actions are created hidden; only render shows them.
  buildTitleBar();

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("orderDetailBody"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A transparent viewport lets the page background show through.
  scroll_->viewport()->setAutoFillBackground(false);
  auto* loading = new ShimmerDetailBody;
  loading->setObjectName(QStringLiteral("orderDetailLoading"));
  // LoadStates switches between the shimmer, the error message with its retry button, and scroll_.
  states_ = new LoadStates({.name = QStringLiteral("orderDetailStates"),
                            .loading = loading,
                            .error = MessageView::Options{.name = QStringLiteral("orderDetailError"),
                                                          .icon = QStringLiteral("error_outline"),
                                                          .error = true,
                                                          .title = QStringLiteral("Failed to load order"),
                                                          .outlinedAction = true,
                                                          .actionName = QStringLiteral("orderDetailRetry")}},
                           scroll_);
  connect(states_, &LoadStates::retryPressed, this, [this] {
    // Retry does nothing until onFirstShow has read the notifier.
    if (detail_) detach(detail_->reload(), QStringLiteral("order retry"));
  });
  setContent(states_);
  // render sets every visible text, so a language change rebuilds the title, the actions and the
  // body.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { render(); });
}

void OrderDetailScreen::buildTitleBar() {
  payAction_ = new SuccessButton(SuccessButton::Kind::text, QStringLiteral("payment"));
  payAction_->setObjectName(QStringLiteral("orderPayAction"));
  payAction_->hide();
  connect(payAction_, &QAbstractButton::clicked, this,
          [this] { detach(showRecordPayment(), QStringLiteral("record payment")); });
  addAction(payAction_);
  cancelAction_ = new QToolButton;
  cancelAction_->setObjectName(QStringLiteral("orderCancelAction"));
  cancelAction_->setAutoRaise(true);
  cancelAction_->setCursor(Qt::PointingHandCursor);
  cancelAction_->setIconSize(QSize(24, 24));
  cancelAction_->hide();
  // The icon is rebuilt on each theme change so it follows the error colour.
  followTheme(cancelAction_,
              [this] { cancelAction_->setIcon(AppIcons::icon(QStringLiteral("cancel"), colors(this).error)); });
  connect(cancelAction_, &QToolButton::clicked, this,
          [this] { detach(cancelOrder(), QStringLiteral("cancel order")); });
  addAction(cancelAction_);
}

void OrderDetailScreen::onFirstShow() {
  // Checked before read, so it reports whether another page already held this order's notifier.
  const bool shared = container_.isHeld(orderDetailProvider, orderId_);
  detail_ = container_.read(orderDetailProvider, orderId_);
  // Both notifiers trigger a full render. Auth matters because Pay and Cancel depend on the
  // sales:record permission.
  watchNotifier(*detail_, this, [this] { render(); });
  watchNotifier(container_.read(authProvider), this, [this] { render(); });
  // Another page holds the order: its copy shows while the order is read again. A new notifier
  // reads it by itself.
  if (shared && !detail_->state().isLoading) detach(detail_->reload(), QStringLiteral("order detail"));
  render();
}

bool OrderDetailScreen::canRecord() const {
  // Read on each call, so a permission change shows at the next render.
  return container_.read(authProvider).state().hasPermission(QStringLiteral("sales:record"));
}

bool OrderDetailScreen::offersPay(const SaleOrder& order) const {
  // Not while a payment or cancel awaits the server's word: the balance shown may be stale.
  return canRecord() && order.saleType == QLatin1String("credit") && order.isPending() && order.invoiceId &&
         !detail_->state().awaitingServer && detail_->state().outstandingBalance() > 0;
}

QString OrderDetailScreen::shownNumber(const SaleOrder& order) const {
  return sales_texts::detailNumber(order, orderId_);
}

void OrderDetailScreen::render() {
  const auto& l = AppLocalizations::of(this);
  // The title-bar and error-view texts are set on every render, whatever the state.
  payAction_->setText(l.text(QStringLiteral("Pay"), QStringLiteral("Lipa")));
  payAction_->setAccessibleName(payAction_->text());
  cancelAction_->setToolTip(l.text(QStringLiteral("Cancel Order"), QStringLiteral("Ghairi Oda")));
  cancelAction_->setAccessibleName(cancelAction_->toolTip());
  MessageView* error = states_->errorView();
  error->setTitle(l.text(QStringLiteral("Failed to load order"), QStringLiteral("Imeshindwa kupakia oda")));
  error->actionButton()->setText(l.text(QStringLiteral("Retry"), QStringLiteral("Jaribu tena")));
  error->actionButton()->setAccessibleName(error->actionButton()->text());
  const QString plainTitle = l.text(QStringLiteral("Order Details"), QStringLiteral("Maelezo ya Oda"));
  // Before onFirstShow there is no notifier yet, so the loading view shows.
  if (!detail_) {
    setTitle(plainTitle);
    states_->showLoad({.loading = true});
    return;
  }
  const OrderDetailState& s = detail_->state();
  // An order in hand shows the body, even while a reload runs.
  if (s.value) {
    const SaleOrder& order = *s.value;
    setTitle(l.text(QStringLiteral("Order #"), QStringLiteral("Oda #")) + shownNumber(order));
    payAction_->setVisible(offersPay(order));
    cancelAction_->setVisible(canRecord() && order.isPending());
    renderBody(order, s);
    // With neither loading nor error set, LoadStates shows scroll_.
    states_->showLoad({});
  } else {
    setTitle(plainTitle);
    payAction_->hide();
    cancelAction_->hide();
    // A reload keeps the error shown until its answer.
    if (s.error || states_->shown() != LoadStates::Shown::error)
      states_->showLoad({.loading = !s.error, .error = s.error});
  }
  // While a cancel or payment runs, the actions stay visible but are disabled.
  payAction_->setEnabled(!busy_);
  cancelAction_->setEnabled(!busy_);
}

// Builds a fresh content widget on every call; setWidget on the scroll area deletes the previous
// one.
void OrderDetailScreen::renderBody(const SaleOrder& order, const OrderDetailState& state) {
  const auto& l = AppLocalizations::of(this);
  // The scroll position is read before the rebuild (0 on the first build) and restored afterwards.
  const int scrollY = scroll_->widget() ? scroll_->verticalScrollBar()->value() : 0;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("orderDetailContent"));
  auto* page = new QVBoxLayout(content);
  page->setContentsMargins(16, 16, 16, 16);
  page->setSpacing(16);

  // What is still owed on a pending credit sale.
  if (order.saleType == QLatin1String("credit") && order.isPending()) {
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("outstandingBalanceCard"));
    setVariant(card, Variant::card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    auto* texts = new QVBoxLayout;
    auto* caption =
        plainLabel(l.text(QStringLiteral("Outstanding Balance"), QStringLiteral("Salio la Deni")), card, "labelLarge");
    setTextTone(caption, "muted");
    // balanceText shows cents only for a balance under one shilling.
    auto* amount = plainLabel(balanceText(state.outstandingBalance()), card, "headlineSmall");
    amount->setObjectName(QStringLiteral("outstandingBalanceAmount"));
    setTextTone(amount, "warning");
    texts->addWidget(caption);
    texts->addWidget(amount);
    // Why no Pay is offered: the balance may not count a payment whose answer is still unknown.
    if (state.awaitingServer) {
      auto* waiting = plainLabel(l.text(QStringLiteral("Waiting for the server to confirm the balance"),
                                        QStringLiteral("Inasubiri seva ithibitishe salio")),
                                 card, "bodySmall");
      waiting->setObjectName(QStringLiteral("outstandingBalanceWaiting"));
      waiting->setWordWrap(true);
      setTextTone(waiting, "muted");
      texts->addWidget(waiting);
    }
    row->addLayout(texts, 1);
    // The inline Pay follows the same rule as the title-bar action.
    if (offersPay(order)) {
      auto* pay = new SuccessButton(SuccessButton::Kind::filled, QStringLiteral("payment"), card);
      pay->setObjectName(QStringLiteral("outstandingBalancePay"));
      pay->setText(l.text(QStringLiteral("Pay"), QStringLiteral("Lipa")));
      pay->setAccessibleName(pay->text());
      pay->setEnabled(!busy_);
      connect(pay, &QAbstractButton::clicked, this,
              [this] { detach(showRecordPayment(), QStringLiteral("record payment")); });
      row->addWidget(pay, 0, Qt::AlignVCenter);
    }
    page->addWidget(card);
  }

  // Order info.
  QVBoxLayout* info = nullptr;
  QWidget* infoBox = detailColumn(content, &info);
  auto* badges = new QWidget(infoBox);
  auto* badgeRow = new QHBoxLayout(badges);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  badgeRow->setSpacing(8);
  // The stretch pushes both badges to the right end of the value cell.
  badgeRow->addStretch(1);
  auto* status = new StatusBadge(order.status, badges);
  status->setObjectName(QStringLiteral("orderStatusBadge"));
  badgeRow->addWidget(status);
  badgeRow->addWidget(new SaleTypeBadge(order.saleType, l, badges));
  info->addWidget(infoRow(l.text(QStringLiteral("Status"), QStringLiteral("Hali")), badges, infoBox));
  info->addWidget(infoRow(l.text(QStringLiteral("Customer"), QStringLiteral("Mteja")),
                          order.customerName.value_or(l.text(QStringLiteral("Walk-in"), QStringLiteral("N/A"))),
                          "orderCustomerValue", infoBox));
  info->addWidget(infoRow(l.text(QStringLiteral("Date"), QStringLiteral("Tarehe")),
                          sales_texts::detailDate(order.orderedAt ? order.orderedAt : order.createdAt),
                          "orderDateValue", infoBox));
  // The payment method is listed only for sales that are not credit.
  if (order.saleType != QLatin1String("credit"))
    info->addWidget(infoRow(l.text(QStringLiteral("Payment"), QStringLiteral("Malipo")),
                            sales_texts::paymentMethod(order.paymentMethod, l), "orderPaymentValue", infoBox));
  if (const std::optional<QString> invoiceId = detail_->creditInvoice()) {
    auto* open = new QPushButton(l.text(QStringLiteral("View Invoice"), QStringLiteral("Angalia Ankara")));
    open->setObjectName(QStringLiteral("orderInvoiceLink"));
    open->setAccessibleName(open->text());
    setVariant(open, Variant::link);  // a link on the label's line, not a button's height
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, this,
            [this, id = *invoiceId] { container_.read(routerProvider).pushDetached(Routes::invoice(id)); });
    auto* holder = new QWidget;
    auto* right = new QHBoxLayout(holder);
    right->setContentsMargins(0, 0, 0, 0);
    right->addStretch(1);
    right->addWidget(open);
    info->addWidget(infoRow(l.text(QStringLiteral("Invoice"), QStringLiteral("Ankara")), holder, infoBox));
  }
  auto* infoCard = new SectionCard(l.text(QStringLiteral("Order Info"), QStringLiteral("Maelezo ya Oda")), infoBox,
                                   std::nullopt, content);
  infoCard->setObjectName(QStringLiteral("orderInfoSection"));
  page->addWidget(infoCard);

  // Lines.
  QVBoxLayout* items = nullptr;
  QWidget* itemsBox = detailColumn(content, &items);
  // A missing item list is treated as empty and shows "No items".
  const QList<SaleOrderItem> lines = order.items.value_or(QList<SaleOrderItem>{});
  if (lines.isEmpty()) {
    auto* none = plainLabel(l.text(QStringLiteral("No items"), QStringLiteral("Hakuna vitu")), itemsBox);
    none->setObjectName(QStringLiteral("orderNoItems"));
    setTextTone(none, "muted");
    items->addWidget(none);
  }
  for (int i = 0; i < lines.size(); ++i) {
    // Dividers go between rows, never before the first.
    if (i > 0) items->addWidget(detailDivider(itemsBox));
    items->addWidget(itemRow(lines[i], l, itemsBox));
  }
  auto* itemsCard =
      new SectionCard(l.text(QStringLiteral("Items"), QStringLiteral("Vitu")), itemsBox, std::nullopt, content);
  itemsCard->setObjectName(QStringLiteral("orderItemsSection"));
  page->addWidget(itemsCard);

  // Totals.
  QVBoxLayout* summary = nullptr;
  QWidget* summaryBox = detailColumn(content, &summary);
  summary->addWidget(summaryRow(l.text(QStringLiteral("Subtotal"), QStringLiteral("Jumla ndogo")),
                                order.subtotal.value_or(order.totalAmount), "orderSubtotalValue", false, summaryBox));
  summary->addWidget(summaryRow(l.text(QStringLiteral("Tax"), QStringLiteral("Kodi")), order.taxAmount.value_or(0.0),
                                "orderTaxValue", false, summaryBox));
  summary->addWidget(detailDivider(summaryBox));
  summary->addWidget(summaryRow(l.text(QStringLiteral("Total"), QStringLiteral("Jumla")), order.totalAmount,
                                "orderTotalValue", true, summaryBox));
  auto* summaryCard = new SectionCard(l.text(QStringLiteral("Summary"), QStringLiteral("Muhtasari")), summaryBox,
                                      std::nullopt, content);
  summaryCard->setObjectName(QStringLiteral("orderSummarySection"));
  page->addWidget(summaryCard);

  // The notes card appears only for notes that are present and not empty.
  if (order.notes && !order.notes->isEmpty()) {
    auto* notes = plainLabel(*order.notes, content);
    notes->setObjectName(QStringLiteral("orderNotesValue"));
    notes->setWordWrap(true);
    auto* notesCard =
        new SectionCard(l.text(QStringLiteral("Notes"), QStringLiteral("Maelezo")), notes, std::nullopt, content);
    notesCard->setObjectName(QStringLiteral("orderNotesSection"));
    page->addWidget(notesCard);
  }
  page->addStretch(1);

  auto* responsive = new ResponsiveContent(content, kMaxContentWidth);
  responsive->setAutoFillBackground(false);
  scroll_->setWidget(responsive);
  // Restored on the next event-loop turn, after layout has set the new scroll range; setting it at
  // once could be clamped. Using scroll_ as the context drops the call if the area is gone.
  QTimer::singleShot(0, scroll_, [scroll = scroll_, scrollY] { scroll->verticalScrollBar()->setValue(scrollY); });
}

// Each busy change re-renders, rebuilding the body so its inline Pay button follows busy_ as well.
void OrderDetailScreen::setWorking(bool busy) {
  busy_ = busy;
  render();
}

QCoro::Task<> OrderDetailScreen::cancelOrder() {
  // Does nothing while another action runs or before an order is loaded.
  if (busy_ || !detail_ || !detail_->state().value) co_return;
  // Detects the page being destroyed while the confirmation sheet is open.
  QPointer<OrderDetailScreen> self(this);
  // A copy, because the notifier's state may change while the sheet is open.
  const SaleOrder order = *detail_->state().value;
  const QString number = shownNumber(order);
  const auto& l = AppLocalizations::of(this);
  ConfirmationSheetOptions options{
      .title = l.text(QStringLiteral("Cancel Order"), QStringLiteral("Ghairi Oda")),
      .message =
          l.text(QStringLiteral("Are you sure you want to cancel order #%1? This action cannot be undone.").arg(number),
                 QStringLiteral("Una uhakika unataka kughairi oda #%1? Hatua hii haiwezi kutenduliwa.").arg(number)),
      .confirmLabel = l.text(QStringLiteral("Cancel Order"), QStringLiteral("Ghairi Oda")),
      .isDestructive = true};
  auto asking = ConfirmationSheet::show(this, std::move(options));
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed) co_return;
  // The action holds the detail, and the app-wide sales notifier outlives the page.
  SalesNotifier* sales = &container_.read(salesProvider);
  std::shared_ptr<OrderDetailNotifier> detail = detail_;
  QPointer<OrderDetailScreen> page(this);
  // setWorking receives the busy changes. The toast callback checks page first, so a closed page
  // shows no toast.
  runAction(
      this, ActionBusy::calling([this](bool busy) { setWorking(busy); }),
      [sales, detail, id = order.id] { return cancelAndReread(sales, detail, id); },
      [page] {
        if (!page) return;
        const auto& l = AppLocalizations::of(page);
        showAppToast(page, l.text(QStringLiteral("Order cancelled"), QStringLiteral("Oda imeghairiwa")));
      });
}

QCoro::Task<> OrderDetailScreen::cancelAndReread(SalesNotifier* sales, std::shared_ptr<OrderDetailNotifier> detail,
                                                 QString id) {
  // The cancel's failure is held rather than thrown at once, so the order is re-read in either
  // case.
  std::exception_ptr failure;
  try {
    auto cancelling = sales->cancelOrder(std::move(id));
    co_await std::move(cancelling);
  } catch (...) {
    failure = std::current_exception();
  }
  // A cancel refused (the order is no longer pending there) or unanswered (it may have been
  // applied all the same): the page shows the server's status once it answers.
  auto reloading = failure ? detail->settleWithServer() : detail->reload();
  co_await std::move(reloading);
  // The server shows the order cancelled: the cancel was stored, whatever its answer said.
  const std::optional<SaleOrder>& shown = detail->state().value;
  // The status is compared case-insensitively. After a timeout, a re-read showing "Cancelled"
  // drops the failure and the cancel counts as done; a re-read still showing "pending" rethrows
  // it.
  if (failure && !(shown && shown->status.compare(QLatin1String("cancelled"), Qt::CaseInsensitive) == 0))
    std::rethrow_exception(failure);
}

QCoro::Task<> OrderDetailScreen::showRecordPayment() {
  // Needs an invoice id as well as a loaded order.
  if (busy_ || !detail_ || !detail_->state().value || !detail_->state().value->invoiceId) co_return;
  QPointer<OrderDetailScreen> self(this);
  // Held by the sheet's recorder too; the payment's key is the account's (PaymentKeys).
  std::shared_ptr<OrderDetailNotifier> detail = detail_;
  const QString invoiceId = *detail_->state().value->invoiceId;
  // A new payment: one the page has shown stored is not asked about again.
  detail->startNewPayment();
  // The callbacks capture the shared detail, so they stay valid for as long as the sheet holds
  // them.
  PaymentRecorder recorder{
      .mayAlreadyBeRecorded = [detail](const PaymentRequest& p) { return detail->mayAlreadyBeRecorded(p); },
      .record = [detail](PaymentRequest p, bool another) { return detail->recordPayment(std::move(p), another); }};
  auto sheet =
      RecordCreditPaymentSheet::show(this, invoiceId, detail_->state().outstandingBalance(), std::move(recorder));
  const bool recorded = co_await std::move(sheet);
  // A dismissed sheet or a destroyed page ends without a toast.
  if (!self || !recorded) co_return;
  const auto& l = AppLocalizations::of(this);
  showAppToast(this, l.text(QStringLiteral("Payment recorded"), QStringLiteral("Malipo yamerekodiwa")));
}
