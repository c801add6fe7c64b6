#include "widgets/calendar_locale.h"

#include <QCalendarWidget>
#include <QLocale>

void setCalendarLocale(QCalendarWidget* calendar, const QLocale& locale) {
  // The calendar's own setter moves the selection with the days; the locale then finds the first
  // day it names already in place and moves nothing.
  calendar->setFirstDayOfWeek(locale.firstDayOfWeek());
  calendar->setLocale(locale);
}
