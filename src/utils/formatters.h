#pragma once

#include <QDateTime>
#include <QString>

// Shillings rounded to whole numbers (halves away from zero), grouped by commas in threes:
// "TZS 1,235", "TZS -1,500". Never decimals. An amount that is not a finite number shows as
// "TZS 0"; amounts beyond the range of 64-bit integers are written in full.
QString formatTzs(double amount);

// The age of `time` against the clock's now, in short English: "just now", "5m ago", "3h ago",
// "2d ago", "1w ago", "4mo ago", "1y ago". A time in the future reads like one in the past.
QString relativeTime(const QDateTime& time);

// `time` in local time as "Mar 5, 2025 3:07pm" (English month abbreviations in every language);
// an invalid time gives an empty text.
QString formatAbsoluteTime(const QDateTime& time);
