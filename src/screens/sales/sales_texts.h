#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

#include "models/sales_models.h"

class AppLocalizations;

// The texts the sales tab and the order detail write from an order: day labels, clock times,
// dates, payment methods, line names. Month abbreviations are English in both languages.
namespace sales_texts {

// When an order happened for its list: the creation time, else the order time.
std::optional<QDateTime> listTime(const SaleOrder& order);
// The local calendar day of `time`.
QDate localDay(const QDateTime& time);
// The label of an order list's day group: "Today", "Yesterday", else "Mar 5, 2025"; an order
// without any time goes under "Unknown date".
QString dayLabel(const std::optional<QDate>& day, QDate today, const AppLocalizations& l10n);
// "12:05 am", "3:07 pm": the hour without a leading zero (12 for 0 and 12).
QString clockTime(const QTime& time);
// The order detail's date: "05 Mar 2025, 14:07" in local time; "—" without a time.
QString detailDate(const std::optional<QDateTime>& time);
// A payment method's label; the value itself when unknown, "—" when absent.
QString paymentMethod(const std::optional<QString>& method, const AppLocalizations& l10n);
// The order detail's number: the order number, else the first eight characters of the id the
// page was opened with (as written).
QString detailNumber(const SaleOrder& order, const QString& openedId);
// A line's name: the product name, else the first eight characters of the product id, of the
// service id, or of the word "Item".
QString lineName(const SaleOrderItem& line, const AppLocalizations& l10n);
// A quantity always with a fractional part: 2 gives "2.0", 2.5 gives "2.5".
QString quantity(double value);
// The customer as lists show it: the name, or "Walk-in Customer" / "N/A".
QString listCustomer(const SaleOrder& order, const AppLocalizations& l10n);

}  // namespace sales_texts
