#pragma once

#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

#include "widgets/app_bottom_sheet_content.h"

class QPushButton;
class QTimeEdit;

// A time of day (hours and minutes, 24-hour clock) in a small sheet. "OK" or Enter picks the
// shown time; "Cancel", Esc or the barrier pick nothing.
class ReportTimeSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  explicit ReportTimeSheet(QTime initial, QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; completes with the picked time, or nothing.
  static QCoro::Task<std::optional<QTime>> show(QWidget* context, QTime initial);
  using QWidget::show;

  QTimeEdit* timeEdit() const { return edit_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimeEdit* edit_;
  QPushButton* cancel_;
  QPushButton* confirm_;
};
