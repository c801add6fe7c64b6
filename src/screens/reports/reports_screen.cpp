/*
 * Shows sales and profit-and-loss reports for a chosen date range in two tabs. states_ stacks a
 * shimmer, an error view and tabPages_, and render picks among them from the reports notifier's
 * state; when loaded it rebuilds both tab columns from scratch. Three segments choose the range:
 * this month and last month set range_ and load at once, while custom opens a date-range dialog
 * and loads only after a pick. Export copies the three reports and runs shareReportPdf as an
 * action whose busy flag swaps the export button for a spinner. The first load waits for
 * onFirstShow, and each notifier change re-renders while the screen is still shown.
 */
#include "screens/reports/reports_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "l10n/app_localizations.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "providers/auth_provider.h"
#include "providers/reports_provider.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "utils/pdf_report.h"
#include "widgets/app_icon.h"
#include "widgets/message_view.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive_body.h"
#include "widgets/run_action.h"
#include "widgets/save_dialog_share_service.h"
#include "widgets/shimmer.h"
#include "widgets/text_label.h"

namespace {

// Indexes into states_; they hold only because the constructor adds the shimmer, the error view
// and the tab pages in this order.
enum StatePage { loadingPage = 0, errorPage = 1, tabsPage = 2 };

// A rounded card with its own fill and border; the caller lays out what it holds.
class ReportCard : public QWidget {
 public:
  ReportCard(const QString& name, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(name);
    // Style sheets do not paint this widget's background; paintEvent draws the card itself.
    setAttribute(Qt::WA_StyledBackground, false);
  }
  void setLook(QColor fill, QColor border, qreal borderWidth) {
    fill_ = fill;
    border_ = border;
    borderWidth_ = borderWidth;
    update();
  }
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is inset by half its width so it stays inside the widget: a 2-pixel border moves
    // each edge in by 1.
    const qreal inset = borderWidth_ / 2;
    // A width of 0 draws no outline, only the fill.
    p.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
  }

 private:
  QColor fill_;
  QColor border_;
  qreal borderWidth_ = 0;
};

QVBoxLayout* clearColumn(QVBoxLayout* column) {
  // Every item is taken, stretches and spacers too, so the column is empty before the rebuild.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the page at once (tests and the eye find only the new cards); deleted later, as
      // a press on the page may be what re-rendered it.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // Frees the layout item itself; the widget it held is dealt with above.
    delete item;
  }
  return column;
}

// Returns the scroll area and hands its inner column back through `column`, where the render code
// later adds cards.
QScrollArea* scrollingColumn(const QString& name, QVBoxLayout*& column, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(name);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  column = new QVBoxLayout(inner);
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(12);
  scroll->setWidget(inner);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

QLabel* noData(QWidget* parent) {
  QLabel* label = makeLabel(parent, "bodyLarge", QStringLiteral("No data"), "muted");
  label->setObjectName(QStringLiteral("reportsNoData"));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Icon, value and the label under it, on the surface.
QWidget* metricCard(const QString& name, const QString& icon, const QString& label, const QString& value,
                    QColor tone, QWidget* parent) {
  auto* card = new ReportCard(name, parent);
  // The metric cards follow the theme themselves; the other cards take their colours at render
  // time.
  followTheme(card, [card] { card->setLook(colors(card).surfaceContainerLow, colors(card).outlineVariant, 1); });
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  auto* glyph = new AppIcon(icon, 24, card);
  glyph->setColor(tone);
  column->addWidget(glyph, 0, Qt::AlignLeft);
  QLabel* figure = makeLabel(card, "titleLarge", value);
  figure->setObjectName(name + QStringLiteral("Value"));
  column->addWidget(figure);
  QLabel* caption = makeLabel(card, "bodySmall", label, "muted");
  caption->setObjectName(name + QStringLiteral("Label"));
  column->addWidget(caption);
  return card;
}

}  // namespace

ReportsScreen::ReportsScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("reports"), .maxWidth = 1200, .scrolls = false}, parent),
      reports_(container.read(reportsProvider)),
      share_(container.readShared(shareServiceProvider)) {
  setTitle(QStringLiteral("Reports"));
  buildAppBar();

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  tabs_ = new QTabBar(inner);
  tabs_->setObjectName(QStringLiteral("reportsTabs"));
  tabs_->setExpanding(true);
  tabs_->setDrawBase(false);
  tabs_->setDocumentMode(true);
  tabs_->setCursor(Qt::PointingHandCursor);
  tabs_->addTab(QStringLiteral("Sales"));
  // A doubled ampersand shows one literal "&", since a single one marks a keyboard mnemonic; the
  // tab reads "P&L".
  tabs_->addTab(QStringLiteral("P&&L"));
  tabs_->setAccessibleName(QStringLiteral("Report"));
  column->addWidget(tabs_);
  column->addWidget(buildDateRangeRow());

  states_ = new QStackedWidget(inner);
  states_->setObjectName(QStringLiteral("reportsStates"));
  auto* shimmer = new ShimmerReportBody(states_);
  shimmer->setObjectName(QStringLiteral("reportsLoading"));
  states_->addWidget(shimmer);
  states_->addWidget(buildError());
  tabPages_ = new QStackedWidget(states_);
  tabPages_->setObjectName(QStringLiteral("reportsTabPages"));
  // The pages go in tab order, Sales then P&L, which the currentChanged connection below relies
  // on.
  tabPages_->addWidget(scrollingColumn(QStringLiteral("reportsSalesTab"), salesColumn_, tabPages_));
  tabPages_->addWidget(scrollingColumn(QStringLiteral("reportsProfitLossTab"), plColumn_, tabPages_));
  states_->addWidget(tabPages_);
  column->addWidget(states_, 1);
  setContent(new ResponsiveBody(inner, 1200));

  connect(tabs_, &QTabBar::currentChanged, tabPages_, &QStackedWidget::setCurrentIndex);
  // Shift with Ctrl+Tab may arrive as Backtab, so both Backtab forms are registered.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
        QKeySequence(Qt::CTRL | Qt::Key_Backtab)}) {
    auto* shortcut = new QShortcut(keys, this);
    // The shortcuts act only while focus is inside this screen.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // 1 - index switches 0 to 1 and 1 to 0, which works because there are exactly two tabs.
    connect(shortcut, &QShortcut::activated, this, [this] { tabs_->setCurrentIndex(1 - tabs_->currentIndex()); });
  }

  // The range starts as the current month.
  range_ = thisMonthRange();
  // The first frame already shows the skeleton (the state starts loading); the load starts after it.
  watchNotifier(*reports_, this, [this] {
    // Changes that arrive after the screen stops being shown are not drawn.
    if (isStillShown()) render();
  });
  // The sales and P&L cards take their colours when built, so a theme change builds them again.
  followTheme(this, [this] { render(); });
  render();
}

ReportsScreen::~ReportsScreen() = default;

void ReportsScreen::buildAppBar() {
  // The spinner waits hidden in the app bar and takes the export button's place while exporting.
  exportBusy_ = new BusySpinner(20, 2.5);
  exportBusy_->setObjectName(QStringLiteral("reportsExportBusy"));
  exportBusy_->hide();
  addAction(exportBusy_);
  followTheme(exportBusy_, [this] { exportBusy_->setColor(colors(this).primary); });
  export_ = addIconAction(QStringLiteral("download"), QStringLiteral("reportsExportButton"));
  export_->setToolTip(QStringLiteral("Export PDF"));
  export_->setAccessibleName(QStringLiteral("Export PDF"));
  connect(export_, &QToolButton::clicked, this, &ReportsScreen::exportPdf);
  refresh_ = addIconAction(QStringLiteral("refresh"), QStringLiteral("reportsRefreshButton"));
  refresh_->setToolTip(QStringLiteral("Refresh"));
  refresh_->setAccessibleName(QStringLiteral("Refresh"));
  // Refresh loads the same range again.
  connect(refresh_, &QToolButton::clicked, this, &ReportsScreen::loadReports);
}

QWidget* ReportsScreen::buildDateRangeRow() {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("reportsRangeRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 12, 16, 4);
  line->setSpacing(0);
  const QString names[] = {QStringLiteral("reportsThisMonth"), QStringLiteral("reportsLastMonth"),
                           QStringLiteral("reportsCustom")};
  const QString labels[] = {QStringLiteral("This Month"), QStringLiteral("Last Month"), QStringLiteral("Custom")};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(labels[i], row);
    button->setObjectName(names[i]);
    button->setAccessibleName(labels[i]);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(true);
    // Each button passes its index 0 to 2 to selectSegment.
    connect(button, &QPushButton::clicked, this, [this, i] { selectSegment(i); });
    segments_[i] = button;
    line->addWidget(button, 1);
  }
  return row;
}

QWidget* ReportsScreen::buildError() {
  auto* page = new MessageView({.name = QStringLiteral("reportsError"),
                                .icon = QStringLiteral("error_outline"),
                                .error = true,
                                .title = QStringLiteral("Failed to load reports"),
                                                                .actionName = QStringLiteral("reportsRetry")});
  // Kept so render can put the current error message into the view.
  errorText_ = page->textLabel();
  // Retry loads the same range again.
  connect(page, &MessageView::actionPressed, this, &ReportsScreen::loadReports);
  return page;
}

DateTimeRange ReportsScreen::thisMonthRange() {
  // The month comes from Clock's current time in local time, not from the system clock directly.
  const QDate today = Clock::instance().now().toLocalTime().date();
  const QDate first(today.year(), today.month(), 1);
  // The last day is the first of the next month minus one: in a 30-day month the range runs from
  // day 1 to day 30.
  return DateTimeRange::ofDays(first, first.addMonths(1).addDays(-1));
}

DateTimeRange ReportsScreen::lastMonthRange() {
  const QDate today = Clock::instance().now().toLocalTime().date();
  // addMonths(-1) carries the year, so in January this gives December of the year before.
  const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
  return DateTimeRange::ofDays(first, first.addMonths(1).addDays(-1));
}

bool ReportsScreen::isLoading() const { return reports_->state().isLoading; }

bool ReportsScreen::isCached(const DateTimeRange& range) const { return reports_->isCached(range.start, range.end); }

// The first load starts only once the screen is shown.
void ReportsScreen::onFirstShow() { loadReports(); }

void ReportsScreen::selectSegment(int segment) {
  // While the custom dialog is open (picking_), segment presses change nothing.
  if (segment == segment_ || picking_) {
    render();  // a press on the selected segment leaves it selected
    return;
  }
  // Custom does not select itself yet: segment_ changes only after a pick, and the dialog runs
  // detached.
  if (segment == custom) {
    render();
    detach(pickCustomRange(), QStringLiteral("reports range picker"));
    return;
  }
  segment_ = segment;
  range_ = segment == thisMonth ? thisMonthRange() : lastMonthRange();
  loadReports();
}

QCoro::Task<> ReportsScreen::pickCustomRange() {
  // The dialog may outlive the screen, so the screen is checked after the await before anything is
  // touched.
  QPointer<ReportsScreen> self(this);
  picking_ = true;
  auto picking = DateRangePickerDialog::show(this, range_);
  const std::optional<DateTimeRange> picked = co_await std::move(picking);
  // A destroyed screen is left alone; picking_ belonged to it.
  if (!self) co_return;
  picking_ = false;
  // A cancelled dialog, or a screen no longer shown, keeps the previous range and segment; render
  // restores their look.
  if (!picked || !isStillShown()) {
    render();
    co_return;
  }
  segment_ = custom;
  // The picked days at 00:00; the service asks for whole days.
  range_ = DateTimeRange{QDateTime(picked->start.date(), QTime(0, 0)), QDateTime(picked->end.date(), QTime(0, 0))};
  loadReports();
}

void ReportsScreen::loadReports() {
  // Runs detached; the notifier's state changes reach render through the watch set up in the
  // constructor.
  detach(reports_->load(range_.start, range_.end), QStringLiteral("reports load"));
}

bool ReportsScreen::canExport() const {
  const ReportsState& state = reports_->state();
  // exporting_ also blocks a second export while one is running.
  return state.sales && !state.isLoading && !state.errorMessage && !exporting_;
}

void ReportsScreen::exportPdf() {
  const ReportsState& state = reports_->state();
  // All three reports are required; with any missing the press does nothing.
  if (!state.sales || !state.pl || !state.tax || !canExport()) return;
  const AuthState& auth = container().read(authProvider).state();
  // With no tenant, the PDF is headed "My Business".
  const QString businessName = auth.tenant ? auth.tenant->name : QStringLiteral("My Business");
  // Copies taken now, so a reload during the export does not change what is exported.
  const DateTimeRange range = range_;
  const ProfitLossReport pl = *state.pl;
  const SalesSummaryReport sales = *state.sales;
  const TaxSummaryReport tax = *state.tax;
  runAction(
      this, ActionBusy::calling([this](bool busy) {
        exporting_ = busy;
        render();
      }),
      std::function<QCoro::Task<>()>(
          [this, businessName, range, pl, sales, tax] { return exportReport(businessName, range, pl, sales, tax); }));
}

QCoro::Task<> ReportsScreen::exportReport(QString businessName, DateTimeRange range, ProfitLossReport pl,
                                          SalesSummaryReport sales, TaxSummaryReport tax) {
  QPointer<ReportsScreen> self(this);
  // A local copy keeps the share service alive across the await even if the screen goes away.
  std::shared_ptr<ShareService> share = share_;
  QString failure;
  std::optional<QString> saved;
  try {
    auto sharing = shareReportPdf(share, businessName, range.start, range.end, pl, sales, tax);
    saved = co_await std::move(sharing);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("Unknown error");
  }
  // Neither toast is shown on a destroyed or hidden screen.
  if (!self || !isStillShown()) co_return;
  // The failure's own text, as it came.
  if (!failure.isNull()) {
    showAppToast(this, QStringLiteral("Export failed: ") + failure, true);
  } else if (saved) {
    showAppToast(this, savedFileText(AppLocalizations::of(this), *saved));
  }
}

QString ReportsScreen::savedFileText(const AppLocalizations& l, const QString& path) {
  // The person looks for the file by its name in its folder, so both are named.
  const QFileInfo file(path);
  // For a path "dir/r.pdf" the message reads "Saved r.pdf in" followed by the absolute folder,
  // written with the platform's separators.
  return l.text(QStringLiteral("Saved %1 in %2"), QStringLiteral("%1 imehifadhiwa kwenye %2"))
      .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

void ReportsScreen::render() {
  const ReportsState& state = reports_->state();
  const bool showBusy = exporting_;
  exportBusy_->setVisible(showBusy);
  export_->setVisible(!showBusy);
  // Export can be pressed once sales have loaded without error.
  export_->setEnabled(state.sales && !state.isLoading && !state.errorMessage);
  refresh_->setEnabled(!state.isLoading);
  // The selected segment gets the selected style; the other two the plain one.
  for (int i = 0; i < 3; ++i) setVariant(segments_[i], i == segment_ ? Variant::segmentSelected : Variant::segment);

  // Loading wins over an error, and an error over the tabs.
  if (state.isLoading) {
    states_->setCurrentIndex(loadingPage);
  } else if (state.errorMessage) {
    errorText_->setText(*state.errorMessage);
    states_->setCurrentIndex(errorPage);
  } else {
    // Both tabs are rebuilt even though one shows, so switching tabs never shows stale cards.
    renderSales();
    renderProfitLoss();
    states_->setCurrentIndex(tabsPage);
  }
}

void ReportsScreen::renderSales() {
  const ReportsState& state = reports_->state();
  QVBoxLayout* column = clearColumn(salesColumn_);
  QWidget* host = column->parentWidget();
  // Without sales the tab shows only a "No data" label stretched over the column.
  if (!state.sales) {
    column->addWidget(noData(host), 1);
    return;
  }
  const auto& c = colors(this);
  auto* highlight = new ReportCard(QStringLiteral("reportsTotalRevenue"), host);
  // Filled and framed in primary with a border width of 0, so no outline is drawn.
  highlight->setLook(c.primary, c.primary, 0);
  auto* highlightColumn = new QVBoxLayout(highlight);
  highlightColumn->setContentsMargins(20, 20, 20, 20);
  highlightColumn->setSpacing(6);
  QLabel* caption = makeLabel(highlight, "bodyMedium", QStringLiteral("Total Revenue"));
  QLabel* figure = makeLabel(highlight, "headlineMedium", formatTzs(state.sales->totalSales));
  figure->setObjectName(QStringLiteral("reportsTotalRevenueValue"));
  for (QLabel* label : {caption, figure}) {
    // Both texts take the onPrimary tone to read on the primary fill.
    setTextTone(label, "onPrimary");
    highlightColumn->addWidget(label);
  }
  column->addWidget(highlight);

  auto* pair = new QWidget(host);
  auto* line = new QHBoxLayout(pair);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  line->addWidget(metricCard(QStringLiteral("reportsTotalOrders"), QStringLiteral("shopping_cart"),
                             QStringLiteral("Total Orders"), QString::number(state.sales->totalOrders),
                             semanticColors(this).info, pair),
                  1);
  line->addWidget(metricCard(QStringLiteral("reportsAverageOrder"), QStringLiteral("analytics"),
                             QStringLiteral("Avg Order Value"), formatTzs(state.sales->averageOrderValue),
                             semanticColors(this).success, pair),
                  1);
  column->addWidget(pair);
  column->addWidget(metricCard(QStringLiteral("reportsTaxCollected"), QStringLiteral("account_balance_wallet"),
                               QStringLiteral("Tax Collected"), formatTzs(state.sales->totalTax),
                               semanticColors(this).warning, host));
  // The trailing stretch keeps the cards at the top; clearColumn removes it on the next render.
  column->addStretch(1);
}

void ReportsScreen::renderProfitLoss() {
  const ReportsState& state = reports_->state();
  QVBoxLayout* column = clearColumn(plColumn_);
  QWidget* host = column->parentWidget();
  if (!state.pl) {
    column->addWidget(noData(host), 1);
    return;
  }
  const auto& c = colors(this);
  const auto& s = semanticColors(this);
  struct Line {
    QString name, label, icon;
    double value;
    QColor tone;
    bool highlighted;
  };
  // A net profit of exactly 0 counts as a gain.
  const bool gain = state.pl->netProfit >= 0;
  const Line lines[] = {
      {QStringLiteral("reportsRevenue"), QStringLiteral("Revenue"), QStringLiteral("attach_money"), state.pl->revenue,
       s.success, false},
      {QStringLiteral("reportsCostOfGoods"), QStringLiteral("Cost of Goods Sold"), QStringLiteral("inventory"),
       state.pl->costOfGoodsSold, c.onSurfaceVariant, false},
      {QStringLiteral("reportsGrossProfit"), QStringLiteral("Gross Profit"), QStringLiteral("trending_up"),
       state.pl->grossProfit, s.info, false},
      {QStringLiteral("reportsOperatingExpenses"), QStringLiteral("Operating Expenses"), QStringLiteral("money_off"),
       state.pl->operatingExpenses, c.error, false},
      {QStringLiteral("reportsNetProfit"), QStringLiteral("Net Profit"),
       gain ? QStringLiteral("trending_up") : QStringLiteral("trending_down"), state.pl->netProfit,
       gain ? s.success : c.error, true},
  };
  for (const Line& l : lines) {
    auto* card = new ReportCard(l.name, host);
    if (l.highlighted) {
      QColor tint = l.tone;
      // The highlighted card uses its tone at 10% opacity as fill and a 2-pixel border in full
      // tone.
      tint.setAlphaF(0.1);
      card->setLook(tint, l.tone, 2);
    } else {
      card->setLook(c.surfaceContainerLow, c.outlineVariant, 1);
    }
    // The tone and the icon name are also stored as dynamic properties, readable through
    // property().
    card->setProperty("tone", l.tone);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto* icon = new AppIcon(l.icon, 24, card);
    icon->setObjectName(l.name + QStringLiteral("Icon"));
    icon->setProperty("iconName", l.icon);
    icon->setColor(l.tone);
    row->addWidget(icon);
    QLabel* label = makeLabel(card, "bodyLarge", l.label);
    row->addWidget(label, 1);
    QLabel* value = makeLabel(card, l.highlighted ? "titleLarge" : "titleMedium", formatTzs(l.value));
    value->setObjectName(l.name + QStringLiteral("Value"));
    if (l.highlighted) {
      // The value gets the tone both through its palette and through the success or error text
      // tone.
      QPalette palette = value->palette();
      palette.setColor(QPalette::WindowText, l.tone);
      value->setPalette(palette);
      setTextTone(value, gain ? "success" : "error");
    }
    row->addWidget(value);
    column->addWidget(card);
  }
  column->addStretch(1);
}
