#pragma once

#include <QDateTime>
#include <QString>

// Money. Amounts are doubles exactly as the server sends them. Every total this program computes
// (line total, cart total, balance, day total, tax) passes through roundMoney where it is computed,
// and amounts are compared only after rounding. formatTzs rounds once more, to whole shillings, for
// display only.

// `amount` rounded to two decimals, halves away from zero: 0.005 -> 0.01, -0.005 -> -0.01.
// Rounds the shortest decimal that reads back as `amount` (what the server or a person wrote), not
// its binary expansion: 1.005 is stored as 1.00499999999999989..., yet rounds to 1.01, and 2.675 to
// 2.68. The result is the double nearest the rounded decimal, so 0.1 + 0.2 gives exactly 0.3.
// NaN and the infinities become 0, as formatTzs shows them; a zero result is never -0.
double roundMoney(double amount);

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
