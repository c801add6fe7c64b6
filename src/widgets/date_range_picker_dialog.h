#pragma once

#include <QDate>
#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <optional>

#include "widgets/app_bottom_sheet_content.h"

class QCalendarWidget;
class QLabel;
class QPushButton;

// A range of whole days: `start` at 00:00:00 of its first day and `end` at 23:59:59 of its last,
// local time.
struct DateTimeRange {
  QDateTime start;
  QDateTime end;

  static DateTimeRange ofDays(QDate first, QDate last);
  bool operator==(const DateTimeRange&) const = default;
};

// Picks a range of days on a month calendar: the first click marks the start, the second the
// end (a day before the start starts again), the days between are shaded. Enter on a day does
// what a click does. OK closes with the range (a start alone is a one-day range); Cancel, Esc
// and the barrier close without one.
class DateRangePickerDialog : public AppBottomSheetContent {
  Q_OBJECT
 public:
  DateRangePickerDialog(QDate firstDay, QDate lastDay, std::optional<DateTimeRange> initial = {},
                        QWidget* parent = nullptr);

  // Opens the picker over the window of `context` with the days from 1 January 2020 to today
  // (by the application clock) and `initial` preselected, clamped into them. Completes when it
  // closes: with the chosen range, or empty when it was cancelled.
  static QCoro::Task<std::optional<DateTimeRange>> show(QWidget* context, std::optional<DateTimeRange> initial = {});
  // The same with the days from `firstDay` to today.
  static QCoro::Task<std::optional<DateTimeRange>> showFrom(QWidget* context, QDate firstDay,
                                                            std::optional<DateTimeRange> initial = {});
  using QWidget::show;

  static QDate firstSelectableDay() { return {2020, 1, 1}; }

  QCalendarWidget* calendar() const { return calendar_; }
  std::optional<QDate> rangeStart() const { return start_; }
  std::optional<QDate> rangeEnd() const { return end_; }
  // The range OK would close with, if any.
  std::optional<DateTimeRange> chosenRange() const;

  // What a click on `day` does.
  void pick(QDate day);

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  // Opened, the calendar takes the keyboard: a range is picked with keys alone.
  void showEvent(QShowEvent* event) override;

 private:
  void shadeRange();
  void updateSummary();

  QCalendarWidget* calendar_;
  QLabel* summary_;
  QPushButton* cancel_;
  QPushButton* ok_;
  std::optional<QDate> start_;
  std::optional<QDate> end_;
};
