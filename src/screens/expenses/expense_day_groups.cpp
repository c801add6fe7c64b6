/*
 * Turns an expense list into day-grouped lines and supplies the texts and colours those lines
 * show. group buckets expenses by local calendar date and emits a header for each day, followed by
 * that day's expenses. Each header is labelled through dayLabel. The other functions format times
 * and dates and map a category name to a chart colour.
 */
#include "screens/expenses/expense_day_groups.h"

#include <QHash>

#include <vector>

#include "l10n/app_localizations.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"

namespace ExpenseDays {

QString dayLabel(const QDate& day, const QDate& today, const AppLocalizations& l10n) {
  if (day == today) return l10n.text(QStringLiteral("Today"), QStringLiteral("Leo"));
  if (day == today.addDays(-1)) return l10n.text(QStringLiteral("Yesterday"), QStringLiteral("Jana"));
  // The month is looked up at month() - 1, so month 3 reads "Mar"; the year is zero-padded to four
  // digits.
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return QStringLiteral("%1 %2, %3")
      .arg(QLatin1String(months[day.month() - 1]))
      .arg(day.day())
      .arg(day.year(), 4, 10, QLatin1Char('0'));
}

QString timeOfDay(const QDateTime& time) {
  const QTime t = time.toLocalTime().time();
  // Hours 0 and 12 both show as 12: 00:30 gives "12:30 am", 12:05 gives "12:05 pm" and 21:05 gives
  // "9:05 pm".
  const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(hour)
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString shortDate(const QDate& day) {
  return QStringLiteral("%1/%2/%3")
      .arg(day.day(), 2, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.year());
}

bool isToday(const Expense& expense, const QDate& today) { return expense.incurredAt.toLocalTime().date() == today; }

int categoryColorIndex(const QString& name, int paletteSize) {
  qint64 sum = 0;
  // Example: "Fuel" sums 70 + 117 + 101 + 108 = 396, and with 8 colours 396 % 8 gives index 4.
  // paletteSize must be above zero, since it is the divisor.
  for (const QChar unit : name) sum += unit.unicode();
  return int(sum % paletteSize);
}

QColor categoryColor(const std::optional<QString>& name, const QWidget* context) {
  if (!name || name->isEmpty()) return colors(context).onSurfaceVariant;
  const ChartPalette& palette = chartColors(context);
  return palette[size_t(categoryColorIndex(*name, int(palette.size())))];
}

QList<Item> group(const QList<Expense>& expenses, const QHash<QDate, double>& dayTotals, const QDate& today,
                  const AppLocalizations& l10n) {
  // Rows of a day stay together under the header of its first appearance.
  struct Day {
    QDate date;
    QString label;
    std::vector<int> rows;
  };
  std::vector<Day> days;
  QHash<QDate, int> byDate;
  // Example: dates D1, D2, D1 give days [D1: rows 0, 2] and [D2: row 1], so the result is header
  // D1, expense 0, expense 2, header D2, expense 1.
  for (int i = 0; i < expenses.size(); ++i) {
    const QDate date = expenses[i].incurredAt.toLocalTime().date();
    auto it = byDate.find(date);
    if (it == byDate.end()) {
      it = byDate.insert(date, int(days.size()));
      days.push_back(Day{date, dayLabel(date, today, l10n), {}});
    }
    days[size_t(*it)].rows.push_back(i);
  }
  QList<Item> items;
  items.reserve(expenses.size() + qsizetype(days.size()));
  for (const Day& day : days) {
    double total = 0;
    // A supplied total wins; otherwise the day's listed rows are summed and rounded.
    if (const auto known = dayTotals.constFind(day.date); known != dayTotals.cend()) {
      total = *known;
    } else {
      for (int i : day.rows) total += expenses[i].amount;
      total = roundMoney(total);
    }
    items.push_back(Item{QStringLiteral("\x01") + day.date.toString(Qt::ISODate), true, {}, day.label, total});
    for (int i : day.rows) items.push_back(Item{expenses[i].id, false, expenses[i], {}, 0});
  }
  return items;
}

}  // namespace ExpenseDays
