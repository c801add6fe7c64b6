#pragma once

// The texts of the home tab that are worked out from a value.

#include <QDateTime>
#include <QString>

namespace home_texts {

// "9:05 am", "12:00 pm", "12:30 am": the local time on the 12-hour clock.
QString orderTimeText(const QDateTime& time);
// The badge text of an unread count: none at 0, the number up to 99, "99+" from 100.
QString badgeText(int unread);
// "Good morning" before 12, "Good afternoon" from 12 to 16, "Good evening" from 17.
QString greetingFor(int hour, bool swahili);

}  // namespace home_texts
