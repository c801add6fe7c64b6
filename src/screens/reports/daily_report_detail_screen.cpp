/*
 * Shows one day's report fetched by id. onFirstShow reads the notifier for id_, watches it and
 * starts the load; render then either hands loading or error to LoadStates or, once a value
 * exists, calls renderLoaded. renderLoaded builds a whole new scrolling page each time and swaps
 * it in for the previous one inside the holder LoadStates shows when loaded. Sales and expenses
 * always appear; the catalog and customer sections appear only when their counts add up to more
 * than zero. Text is chosen between English and Swahili, and a language change renders again.
 */
#include "screens/reports/daily_report_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "providers/daily_report_provider.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_icon.h"
#include "widgets/load_states.h"
#include "widgets/app_layout.h"
#include "widgets/responsive_body.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/text_label.h"

namespace {

// Indexed by month() - 1, which for a valid date is 0 to 11.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A label taking the free width and a semi-bold value at the end, 13 points; muted on request.
QWidget* kv(const QString& label, const QString& value, bool muted, QWidget* parent) {
  auto* row = new QWidget(parent);
  // The name tells the rows apart: muted rows are the single expense lines, the others the totals.
  row->setObjectName(muted ? QStringLiteral("dailyReportLine") : QStringLiteral("dailyReportTotal"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(16);
  QLabel* name = makeLabel(row, "bodyMedium", label, muted ? "muted" : nullptr);
  name->setObjectName(QStringLiteral("kvLabel"));
  name->setWordWrap(true);
  // The label takes the spare width and wraps, keeping the value right-aligned at the end.
  line->addWidget(name, 1);
  QLabel* figure = makeLabel(row, "titleSmall", value, muted ? "muted" : nullptr);
  figure->setObjectName(QStringLiteral("kvValue"));
  figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(figure);
  return row;
}

QWidget* column(QWidget* parent, const QList<QWidget*>& rows) {
  auto* body = new QWidget(parent);
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(4);
  for (QWidget* row : rows) list->addWidget(row);
  return body;
}

// The counts above 0 joined by " · ", then each item's summary, muted.
QWidget* changesBody(const QStringList& counts, const QList<DailyReportItem>& items, const QString& name,
                     QWidget* parent) {
  QList<QWidget*> rows;
  // For example counts {"3 added", "1 archived"} become "3 added · 1 archived".
  QLabel* summary = makeLabel(parent, "bodyMedium", counts.join(QStringLiteral(" \u00b7 ")));
  // Names are built from `name`, e.g. "dailyReportCatalog" gives "dailyReportCatalogCounts" and
  // "dailyReportCatalogItem".
  summary->setObjectName(name + QStringLiteral("Counts"));
  summary->setWordWrap(true);
  rows << summary;
  for (const DailyReportItem& item : items) {
    QLabel* line = makeLabel(parent, "bodyMedium", item.summary, "muted");
    line->setObjectName(name + QStringLiteral("Item"));
    line->setWordWrap(true);
    rows << line;
  }
  return column(parent, rows);
}

}  // namespace

DailyReportDetailScreen::DailyReportDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : Page(container, {.name = QStringLiteral("dailyReport"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false}, parent),
      id_(std::move(id)) {
  // The loaded page is built anew on every render, inside this holder.
  auto* loaded = new QWidget;
  loadedColumn_ = new QVBoxLayout(loaded);
  loadedColumn_->setContentsMargins(0, 0, 0, 0);
  // LoadStates switches between the shimmer, the error message and the `loaded` holder.
  states_ = new LoadStates({.name = QStringLiteral("dailyReportStates"),
                            .loading = new ShimmerDetailBody,
                            .error = MessageView::Options{.name = QStringLiteral("dailyReportFailed"),
                                                          .icon = QStringLiteral("error_outline"),
                                                          .error = true,
                                                          .outlinedAction = true,
                                                          .textName = QStringLiteral("dailyReportError"),
                                                          .actionName = QStringLiteral("dailyReportRetry")}},
                           loaded);
  QPushButton* retry = states_->errorView()->actionButton();
  // report_ is empty until the first show, so a retry before that is ignored.
  connect(states_, &LoadStates::retryPressed, this, [this] {
    if (report_) report_->reload();
  });
  setContent(states_);

  relabelOnLanguageChange(this, [this, retry](const AppLocalizations& l) {
    setTitle(l.text(QStringLiteral("Daily report"), QStringLiteral("Ripoti ya siku")));
    const QString text = l.text(QStringLiteral("Retry"), QStringLiteral("Jaribu tena"));
    retry->setText(text);
    retry->setAccessibleName(text);
    // The loaded page's texts are fixed when it is built, so a language change must build it
    // again.
    render();
  });
}

DailyReportDetailScreen::~DailyReportDetailScreen() = default;

void DailyReportDetailScreen::onFirstShow() {
  // The report is read only when the screen is first shown, so a screen built but never shown
  // fetches nothing.
  report_ = container().read(dailyReportProvider, id_);
  // Watched before load starts, so each change of the load state reaches render.
  watchNotifier(*report_, this, [this] { render(); });
  report_->load();
  render();
}

QString DailyReportDetailScreen::formatDate(const QDate& day) {
  // An invalid date, as for a report whose date was not read, shows an em dash.
  if (!day.isValid()) return QStringLiteral("\u2014");
  // Day 9 of month 11 reads "9 Nov" followed by the year, with no zone conversion.
  return QString::number(day.day()) + QLatin1Char(' ') + QLatin1String(kMonths[day.month() - 1]) + QLatin1Char(' ') +
         QString::number(day.year());
}

void DailyReportDetailScreen::render() {
  // Before the first show there is nothing to draw.
  if (!report_) return;
  const AsyncValue<DailyReport>& state = report_->state();
  // Whenever a value is held it is shown, whatever else the state reports.
  if (state.hasValue()) {
    renderLoaded(*state.value);
  } else {
    // With no value, an error shows the error view; without one the loading view stays.
    states_->showLoad({.loading = !state.hasError(), .error = state.error});
  }
}

void DailyReportDetailScreen::renderLoaded(const DailyReport& report) {
  const AppLocalizations& l = AppLocalizations::of(this);
  const bool sw = l.isSwahili();
  // Both texts come as UTF-8 literals, so the Swahili ones keep any non-ASCII characters.
  auto t = [&l](const char* en, const char* swahili) { return l.text(QString::fromUtf8(en), QString::fromUtf8(swahili)); };
  auto n = [](qint64 count) { return QString::number(count); };

  auto* body = new QWidget;
  auto* list = new QVBoxLayout(body);
  const int padding = AppLayout::pagePadding(this);
  list->setContentsMargins(padding, padding, padding, padding);
  list->setSpacing(16);

  // The date as it was read; none read shows a dash rather than a made-up day.
  QLabel* date = makeLabel(body, "titleMedium",
                           report.reportDateRead ? formatDate(report.reportDate.date()) : formatDate(QDate()));
  date->setObjectName(QStringLiteral("dailyReportDate"));
  list->addWidget(date);

  // Swahili puts the noun first: 5 orders reads "Maagizo 5", English "5 orders".
  const QString ordersLine = sw ? QStringLiteral("Maagizo ") + n(report.orderCount) : n(report.orderCount) + QStringLiteral(" orders");
  auto* sales = new SectionCard(t("Sales", "Mauzo"), column(body, {kv(ordersLine, formatTzs(report.salesTotal), false, body)}),
                                std::nullopt, body);
  sales->setObjectName(QStringLiteral("dailyReportSales"));
  list->addWidget(sales);

  QList<QWidget*> expenseRows;
  const QString expensesLine =
      sw ? QStringLiteral("Matumizi ") + n(report.expenseCount) : n(report.expenseCount) + QStringLiteral(" expenses");
  expenseRows << kv(expensesLine, formatTzs(report.expenseTotal), false, body);
  // Each expense line follows the total, muted, with its own amount.
  for (const DailyReportExpenseItem& item : report.expenseItems)
    expenseRows << kv(item.description, formatTzs(item.amount), true, body);
  auto* expenses = new SectionCard(t("Expenses", "Matumizi"), column(body, expenseRows), std::nullopt, body);
  expenses->setObjectName(QStringLiteral("dailyReportExpenses"));
  list->addWidget(expenses);

  // Each count is checked on its own as well, so a zero count is left out of the joined line.
  if (report.catalogCreated + report.catalogUpdated + report.catalogArchived > 0) {
    QStringList counts;
    if (report.catalogCreated > 0) counts << n(report.catalogCreated) + t(" added", " zimeongezwa");
    if (report.catalogUpdated > 0) counts << n(report.catalogUpdated) + t(" updated", " zimehaririwa");
    if (report.catalogArchived > 0) counts << n(report.catalogArchived) + t(" archived", " zimehifadhiwa");
    auto* catalog = new SectionCard(t("Catalog", "Katalogi"),
                                    changesBody(counts, report.catalogItems, QStringLiteral("dailyReportCatalog"), body),
                                    std::nullopt, body);
    catalog->setObjectName(QStringLiteral("dailyReportCatalog"));
    list->addWidget(catalog);
  }
  if (report.customersCreated + report.customersUpdated > 0) {
    QStringList counts;
    if (report.customersCreated > 0) counts << n(report.customersCreated) + t(" new", " wapya");
    if (report.customersUpdated > 0) counts << n(report.customersUpdated) + t(" updated", " wamehaririwa");
    auto* customers = new SectionCard(
        t("Customers", "Wateja"),
        changesBody(counts, report.customerItems, QStringLiteral("dailyReportCustomers"), body), std::nullopt, body);
    customers->setObjectName(QStringLiteral("dailyReportCustomers"));
    list->addWidget(customers);
  }
  list->addSpacing(24);
  list->addStretch(1);

  // A fresh scroll area on each render holds the newly built page.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("dailyReportBody"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(new ResponsiveContent(body, 960));
  if (loadedPage_) {
    // Taken out of the holder at once so the layout keeps only the new page; deleted later.
    loadedPage_->setParent(nullptr);
    loadedPage_->deleteLater();
  }
  loadedPage_ = scroll;
  loadedColumn_->addWidget(scroll);
  // With neither loading nor an error set, LoadStates shows the loaded holder.
  states_->showLoad({});
}
