#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "widgets/date_range_picker_dialog.h"
#include "widgets/page.h"

class AppLocalizations;
class BusySpinner;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class ReportsNotifier;
class ShareService;

// The server's sales summary and profit and loss statement for this month, last month or a
// picked range, on two tabs, and their export (with the tax summary) as a PDF report. The three
// reports of a range are fetched together and kept by the screen's ReportsNotifier for an hour:
// switching back to a range, or refreshing it, within that hour shows what was fetched without a
// request. English only.
class ReportsScreen : public Page {
  Q_OBJECT
 public:
  explicit ReportsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ReportsScreen() override;

  enum Segment { thisMonth = 0, lastMonth = 1, custom = 2 };

  // Ranges of whole days by the application clock, local time.
  static DateTimeRange thisMonthRange();
  static DateTimeRange lastMonthRange();

  const DateTimeRange& selectedRange() const { return range_; }
  int segment() const { return segment_; }
  bool isLoading() const;
  bool isExporting() const { return exporting_; }
  // Whether the reports of `range` are held, answered for it even after another was chosen.
  bool isCached(const DateTimeRange& range) const;

  // What a press on a segment does.
  void selectSegment(int segment);
  // Shows the selected range from the cache, or fetches it.
  void loadReports();
  void exportPdf();

 protected:
  void onFirstShow() override;

 private:
  QCoro::Task<> pickCustomRange();
  QCoro::Task<> exportReport(QString businessName, DateTimeRange range, ProfitLossReport pl,
                             SalesSummaryReport sales, TaxSummaryReport tax);
  // The toast after a saved report: the file's name and its folder.
  static QString savedFileText(const AppLocalizations& l, const QString& path);
  void buildAppBar();
  QWidget* buildDateRangeRow();
  QWidget* buildError();
  void render();
  void renderSales();
  void renderProfitLoss();
  bool canExport() const;

  std::shared_ptr<ReportsNotifier> reports_;
  std::shared_ptr<ShareService> share_;

  DateTimeRange range_;
  int segment_ = thisMonth;
  bool exporting_ = false;
  bool picking_ = false;

  QToolButton* export_ = nullptr;
  BusySpinner* exportBusy_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QPushButton* segments_[3] = {};
  QStackedWidget* states_ = nullptr;
  QStackedWidget* tabPages_ = nullptr;
  QVBoxLayout* salesColumn_ = nullptr;
  QVBoxLayout* plColumn_ = nullptr;
  QLabel* errorText_ = nullptr;
};
