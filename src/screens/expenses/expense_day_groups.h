#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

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

// One line of the grouped list: a day header or an expense (by index into the given list).
struct Item {
  int expense = -1;  // -1 for a header
  QString label;     // the header's day label
  double dayTotal = 0;
};
// Headers in the order days first appear, each followed by its rows in list order.
std::vector<Item> group(const QList<Expense>& expenses, const QDate& today, const AppLocalizations& l10n);

}  // namespace ExpenseDays
