#pragma once

#include <QDate>

#include <qcoro/qcorotask.h>

#include <optional>

#include "widgets/app_bottom_sheet_content.h"

class QCalendarWidget;
class QPushButton;

// A month calendar in a sheet for picking one day between two limits, with the month and day
// names of the language in force. "OK", Enter or a double click picks the shown day; "Cancel",
// Esc or the barrier pick nothing.
class DatePickerSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  DatePickerSheet(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; completes with the picked day, or nothing.
  static QCoro::Task<std::optional<QDate>> show(QWidget* context, QDate initial, QDate first, QDate last);
  using QWidget::show;

  QCalendarWidget* calendar() const { return calendar_; }

 private:
  QCalendarWidget* calendar_;
  QPushButton* cancel_;
  QPushButton* confirm_;
};
