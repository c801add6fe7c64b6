#pragma once

class QCalendarWidget;
class QLocale;

// Gives `calendar` the month and day names of `locale` and its first day of the week, keeping the
// selected day selected. A new first day of the week moves every day to another cell, but
// QCalendarWidget leaves its view's selection on the old cell: from Sunday-first to Monday-first
// the day after the selected one showed as selected.
void setCalendarLocale(QCalendarWidget* calendar, const QLocale& locale);
