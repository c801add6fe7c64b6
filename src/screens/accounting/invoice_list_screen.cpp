/*
 * Shows the invoice notifier's state as a row of checkable status chips over a paged card list.
 * The list sits inside pull-to-refresh and a load-state switcher that shows a shimmer, an empty
 * message or an error with a retry. A chip toggle goes to the notifier's selectStatus, and every
 * notifier change comes back through watchNotifier into render. Render re-checks the chips from
 * the state's filter, words the empty message and hands the rows to the model. The first show
 * starts the first load; a pull awaits a load, while retry and chip choices run theirs detached.
 */
#include "screens/accounting/invoice_list_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/detach.h"
#include "providers/invoice_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/accounting/invoice_list_view.h"
#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/read_ahead.h"
#include "widgets/shimmer.h"
#include "widgets/text_label.h"

namespace {

// label is the chip's text; value is the status sent to the notifier and compared with the state's
// statusFilter in render.
struct Chip {
  const char* label;
  const char* value;
};
// render pairs chips_[i] with kChips[i] by index, so the constructor loop must fill chips_ in this
// same order.
constexpr Chip kChips[] = {
    {"All", "all"}, {"Draft", "draft"}, {"Issued", "issued"}, {"Paid", "paid"}, {"Cancelled", "cancelled"}};

}  // namespace

InvoiceListScreen::InvoiceListScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("invoiceList"), .maxWidth = 1100, .scrolls = false}, parent),
      list_(container.read(invoiceListProvider)) {
  setTitle(QStringLiteral("Invoices"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 0);
  column->setSpacing(12);

  auto* chipScroll = new QScrollArea(content);
  chipScroll->setObjectName(QStringLiteral("invoiceStatusChips"));
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setFixedHeight(48);
  auto* chipRow = new QWidget(chipScroll);
  chipRow->setAutoFillBackground(false);
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(0, 4, 0, 4);
  chipLayout->setSpacing(8);
  for (const Chip& chip : kChips) {
    auto* button = new QPushButton(QLatin1String(chip.label), chipRow);
    // Each chip is named after its value, for example invoiceChip_paid.
    button->setObjectName(QStringLiteral("invoiceChip_") + QLatin1String(chip.value));
    button->setAccessibleName(button->text());
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    setVariant(button, Variant::chip);
    const QString value = QLatin1String(chip.value);
    // Every road to a chip (click, key, an assistive tool's toggle) flips its check: the flip
    // chooses the chip, also the one already chosen, and a chosen chip never turns off.
    connect(button, &QPushButton::toggled, this, [this, value](bool) { selectStatus(value); });
    // chips_ grows in kChips order, keeping the index pairing render depends on.
    chips_ << button;
    chipLayout->addWidget(button);
  }
  chipLayout->addStretch(1);
  chipScroll->setWidget(chipRow);
  chipScroll->viewport()->setAutoFillBackground(false);
  column->addWidget(chipScroll);

  listView_ = new InvoiceListView;
  listView_->setSpacing(2);
  // The model learns whether more pages remain from the notifier's hasMore and asks for the next
  // one through loadMore; both lambdas read list_, which outlives the view.
  listView_->invoiceModel()->setSource([this] { return list_->state().hasMore; }, [this] { list_->loadMore(); });
  // The next page is asked for a screenful before the end comes into sight.
  new ReadAhead(listView_, 600);
  // The pull area awaits refresh, so its indicator stays up until the load finishes.
  pull_ = new PullToRefreshArea(listView_, [this] { return refresh(); });
  pull_->setObjectName(QStringLiteral("invoicePull"));
  auto* loading = new ShimmerListBody(8);
  loading->setObjectName(QStringLiteral("invoiceLoading"));
  // The empty view's text is left unset here because render words it for the current filter.
  body_ = new LoadStates({.name = QStringLiteral("invoiceBody"),
                          .loading = loading,
                          .empty = MessageView::Options{.name = QStringLiteral("invoiceEmpty"),
                                                        .icon = QStringLiteral("receipt_long"),
                                                        .title = QStringLiteral("No invoices found"),
                                                        .hasAction = false,
                                                        .textName = QStringLiteral("invoiceEmptyDetail")},
                          .error = MessageView::Options{.name = QStringLiteral("invoiceError"),
                                                        .icon = QStringLiteral("error_outline"),
                                                        .error = true,
                                                        .title = QStringLiteral("Failed to load invoices"),
                                                        .actionName = QStringLiteral("invoiceRetry")}},
                         pull_, content);
  // Retry on the error view starts a detached load, the same as the first show.
  connect(body_, &LoadStates::retryPressed, this, &InvoiceListScreen::reload);
  // A card's id, from a click or a key, goes to openInvoice.
  connect(listView_, &InvoiceListView::opened, this, &InvoiceListScreen::openInvoice);
  column->addWidget(body_, 1);
  setContent(content);

  // Every notifier change redraws the whole screen through render.
  watchNotifier(*list_, this, [this] { render(); });
  // A theme change only repaints the viewport, because the delegate reads its colors each time it
  // paints.
  followTheme(this, [this] { listView_->viewport()->update(); });
  // Rendering now shows the notifier's current state before the first show triggers a load.
  render();
}

InvoiceListScreen::~InvoiceListScreen() = default;

// The first load waits until the page is shown, not until it is built.
void InvoiceListScreen::onFirstShow() { reload(); }

// The load runs without being awaited; the label names the task given to detach.
void InvoiceListScreen::reload() { detach(list_->load(), QStringLiteral("invoice list")); }

// Completes only once the load does, which is what the pull area waits on.
QCoro::Task<> InvoiceListScreen::refresh() {
  auto loading = list_->load();
  co_await std::move(loading);
}

void InvoiceListScreen::selectStatus(const QString& status) {
  detach(list_->selectStatus(status), QStringLiteral("invoice status chip"));
}

void InvoiceListScreen::openInvoice(const QString& id) {
  // A row without an id opens nothing.
  if (id.isEmpty()) return;
  container().read(routerProvider).pushDetached(Routes::invoice(id));
}

void InvoiceListScreen::render() {
  const InvoiceListState& s = list_->state();
  // Exactly the chip whose value equals statusFilter ends up checked. The blocker keeps setChecked
  // from emitting toggled, which would call selectStatus again and feed back through the notifier.
  for (int i = 0; i < chips_.size(); ++i) {
    const QSignalBlocker quiet(chips_[i]);
    chips_[i]->setChecked(s.statusFilter == QLatin1String(kChips[i].value));
  }
  // With the filter "paid", the empty message reads "No paid invoices found."
  if (s.statusFilter == QLatin1String("all"))
    body_->emptyView()->setText(QStringLiteral("Invoices will appear here once created."));
  else
    body_->emptyView()->setText(QStringLiteral("No ") + s.statusFilter + QStringLiteral(" invoices found."));
  // Another chip's rows start the list over from its top; the same chip's move only what changed.
  if (s.rowsFilter != shownFilter_) {
    // shownFilter_ starts as "all" and records which filter's rows the model now holds.
    shownFilter_ = s.rowsFilter;
    listView_->invoiceModel()->resetRows(s.invoices);
  } else {
    // setRows keeps the rows that the model's look comparison finds unchanged, so a next page or a
    // refresh leaves the scroll where it was.
    listView_->invoiceModel()->setRows(s.invoices);
  }
  // empty is judged on the state's rows, so a filter with no matches shows the filter-worded
  // message set above.
  body_->showLoad({.loading = s.loading, .error = s.errorText, .empty = s.invoices.isEmpty()});
}
