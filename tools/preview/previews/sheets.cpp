// Sheets, dialogs and the offline pill over a plain page.
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "preview_registry.h"
#include "services/connectivity_service.h"
#include "support/fake_connectivity_monitor.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/app_layout.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/date_range_picker_dialog.h"
#include "widgets/offline_indicator.h"
#include "widgets/searchable_dropdown.h"

namespace {

// The page's stretch is added last. search-sheet inserts at count() − 1, which relies on that, to
// put its dropdown above the stretch.
QWidget* backdrop(const QString& title) {
  auto* page = new QWidget;
  page->setMinimumHeight(700);
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  // The Window colour only paints because autoFillBackground is on.
  pal.setColor(QPalette::Window, appBackground(page));
  page->setPalette(pal);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(32, 32, 32, 32);
  auto* heading = new QLabel(title, page);
  heading->setFont(AppTypography::headlineSmall().font());
  layout->addWidget(heading);
  for (const char* line : {"Rent - TZS 350,000", "Electricity - TZS 42,500", "Transport - TZS 18,000"}) {
    auto* row = new QLabel(QString::fromUtf8(line), page);
    row->setFont(AppTypography::bodyLarge().font());
    layout->addWidget(row);
  }
  layout->addStretch(1);
  return page;
}

// A case-insensitive substring filter over a fixed list. An empty query matches every product,
// since contains with an empty string is true. There is no co_await, so the task completes without
// suspending.
QCoro::Task<QList<QString>> sampleProducts(QString query) {
  static const QStringList products{"Azam Cola 500ml", "Bread (Supa Loaf)", "Cooking oil 1L", "Kilimanjaro water 1.5L",
                                    "Rice 5kg", "Sugar 1kg", "Tea leaves 250g"};
  QList<QString> found;
  for (const QString& p : products)
    if (p.contains(query, Qt::CaseInsensitive)) found << p;
  co_return found;
}

}  // namespace

ZORVEK_PREVIEW("confirmation-sheet") {
  QWidget* page = backdrop(QStringLiteral("Expenses"));
  // Shown after the page is returned. The page is the timer's context, so nothing runs if the page
  // is gone first.
  QTimer::singleShot(0, page, [page] {
    ConfirmationSheet::show(page, {.title = QStringLiteral("Delete expense?"),
                                   .message = QStringLiteral("Rent of TZS 350,000 will be removed. This cannot be undone."),
                                   .confirmLabel = QStringLiteral("Delete"),
                                   .isDestructive = true});
  });
  return page;
}

ZORVEK_PREVIEW("date-range-picker") {
  QWidget* page = backdrop(QStringLiteral("Expenses"));
  QTimer::singleShot(0, page, [page] {
    const QDate today = QDate::currentDate();
    // From four days ago to yesterday: previewed on the 10th, this gives the 6th to the 9th.
    DateRangePickerDialog::show(page, DateTimeRange::ofDays(today.addDays(-4), today.addDays(-1)));
  });
  return page;
}

ZORVEK_PREVIEW("search-sheet") {
  QWidget* page = backdrop(QStringLiteral("New sale"));
  auto* dropdown = new SearchableDropdown<QString>(
      {.hint = QStringLiteral("Select Product"),
       .search = [](QString q) { return sampleProducts(std::move(q)); },
       .itemLabel = [](const QString& s) { return s; },
       .onSelected = [](const QString&) {},
       .icon = new AppIcon(QStringLiteral("inventory_2"), 20)},
      page);
  static_cast<QVBoxLayout*>(page->layout())->insertWidget(page->layout()->count() - 1, dropdown);
  // Opened after the page is returned, once the dropdown sits in the layout.
  QTimer::singleShot(0, dropdown, [dropdown] { dropdown->openSheet(); });
  return page;
}

ZORVEK_PREVIEW("offline-indicator") {
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  // Reports no connection, so the indicator has something to show. The override is set before
  // OfflineIndicator reads the container.
  monitor->kinds = {ConnectionKind::none};
  preview.container->overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
  QWidget* page = backdrop(QStringLiteral("Home"));
  auto* indicator = new OfflineIndicator(*preview.container, page);
  // Pins the indicator 24 px from the page's bottom-left corner: with a page 700 high and an
  // indicator 40 high, y = 636. raise keeps it above the layout's labels.
  auto place = [page, indicator] {
    indicator->resize(indicator->sizeHint());
    indicator->move(24, page->height() - indicator->height() - 24);
    indicator->raise();
  };
  // Re-placed when the indicator's object name changes, and again at 0 and 10 ms, after the page
  // has its final height.
  QObject::connect(indicator, &QObject::objectNameChanged, page, place);
  QTimer::singleShot(0, page, place);
  QTimer::singleShot(10, page, place);
  return page;
}
