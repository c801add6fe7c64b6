#include "screens/expenses/expense_day_groups.h"

#include <QHash>

#include "l10n/app_localizations.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"

namespace ExpenseDays {

QString dayLabel(const QDate& day, const QDate& today, const AppLocalizations& l10n) {
  if (day == today) return l10n.text(QStringLiteral("Today"), QStringLiteral("Leo"));
  if (day == today.addDays(-1)) return l10n.text(QStringLiteral("Yesterday"), QStringLiteral("Jana"));
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return QStringLiteral("%1 %2, %3")
      .arg(QLatin1String(months[day.month() - 1]))
      .arg(day.day())
      .arg(day.year(), 4, 10, QLatin1Char('0'));
}

QString timeOfDay(const QDateTime& time) {
  const QTime t = time.toLocalTime().time();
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
  for (const QChar unit : name) sum += unit.unicode();
  return int(sum % paletteSize);
}

QColor categoryColor(const std::optional<QString>& name, const QWidget* context) {
  if (!name || name->isEmpty()) return colors(context).onSurfaceVariant;
  const ChartPalette& palette = chartColors(context);
  return palette[size_t(categoryColorIndex(*name, int(palette.size())))];
}

std::vector<Item> group(const QList<Expense>& expenses, const QDate& today, const AppLocalizations& l10n) {
  // Rows of a day stay together under the header of its first appearance.
  std::vector<QString> order;
  QHash<QString, std::vector<int>> rows;
  for (int i = 0; i < expenses.size(); ++i) {
    const QString label = dayLabel(expenses[i].incurredAt.toLocalTime().date(), today, l10n);
    auto it = rows.find(label);
    if (it == rows.end()) {
      order.push_back(label);
      it = rows.insert(label, {});
    }
    it->push_back(i);
  }
  std::vector<Item> items;
  items.reserve(size_t(expenses.size()) + order.size());
  for (const QString& label : order) {
    const std::vector<int>& members = rows[label];
    double total = 0;
    for (int i : members) total += expenses[i].amount;
    items.push_back(Item{-1, label, roundMoney(total)});
    for (int i : members) items.push_back(Item{i, {}, 0});
  }
  return items;
}

}  // namespace ExpenseDays
