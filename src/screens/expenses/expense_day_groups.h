#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "models/accounting_models.h"

class AppLocalizations;
class QWidget;

// How the expense list names days and times and colours categories; all in local time.
namespace ExpenseDays {

// "Today" / "Leo", "Yesterday" / "Jana", otherwise "Mar 5, 2025" in both languages.
QString dayLabel(const QDate& day, const QDate& today, const AppLocalizations& l10n);
// "9:05 am", "12:00 pm".
QString timeOfDay(const QDateTime& time);
// "05/03/2025".
QString shortDate(const QDate& day);
bool isToday(const Expense& expense, const QDate& today);
// A chart colour picked by the name's UTF-16 code units; the muted text colour without a name.
QColor categoryColor(const std::optional<QString>& name, const QWidget* context);
int categoryColorIndex(const QString& name, int paletteSize);

// One line of the grouped list: a day header or an expense. `id` names the line across two
// lists: the expense's id, or "\x01" + the ISO date of a header's day.
struct Item {
  QString id;
  bool header = false;
  Expense expense;     // a row's expense
  QString label;       // the header's day label
  double dayTotal = 0;  // the header's day total
};
// Headers in the order days first appear, each followed by its rows in list order. A day's total
// is its entry in `dayTotals` (all its matching expenses, read or not), else the sum of its rows.
QList<Item> group(const QList<Expense>& expenses, const QHash<QDate, double>& dayTotals, const QDate& today,
                  const AppLocalizations& l10n);

}  // namespace ExpenseDays
