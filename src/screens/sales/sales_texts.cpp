/*
 * Turns an order's fields into the strings the order list and the order detail show. It covers
 * which time an order is filed under and that time's local day, day-group labels, 12-hour clock
 * times, detail dates, payment method labels, fallback names and customers, and quantities. The
 * functions do not call one another, apart from the shared month helper. Each localised one takes
 * the AppLocalizations and lets it pick between the English and the Swahili text.
 */
#include "screens/sales/sales_texts.h"

#include "l10n/app_localizations.h"

namespace sales_texts {

namespace {
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// `m` is a QDate month, 1 to 12, so month 3 gives index 2 and "Mar".
QString month(int m) { return QLatin1String(kMonths[(m - 1) % 12]); }
}  // namespace

std::optional<QDateTime> listTime(const SaleOrder& order) {
  // The creation time wins whenever it is set. With neither time set, the result is std::nullopt.
  if (order.createdAt) return order.createdAt;
  return order.orderedAt;
}

QDate localDay(const QDateTime& time) {
  // Stored times already carry local time; converting them again costs a time-zone lookup.
  return time.timeSpec() == Qt::LocalTime ? time.date() : time.toLocalTime().date();
}

QString dayLabel(const std::optional<QDate>& day, QDate today, const AppLocalizations& l10n) {
  // An invalid date gets the same label as a missing one.
  if (!day || !day->isValid()) return l10n.text(QStringLiteral("Unknown date"), QStringLiteral("Tarehe haijulikani"));
  if (*day == today) return l10n.text(QStringLiteral("Today"), QStringLiteral("Leo"));
  // addDays crosses month and year ends: with today on Mar 1, 2025, Feb 28, 2025 reads
  // "Yesterday".
  if (*day == today.addDays(-1)) return l10n.text(QStringLiteral("Yesterday"), QStringLiteral("Jana"));
  // The year is zero-padded to at least four digits, so Mar 5, 2024 gives "Mar 5, 2024".
  return QStringLiteral("%1 %2, %3").arg(month(day->month())).arg(day->day()).arg(day->year(), 4, 10, QLatin1Char('0'));
}

QString clockTime(const QTime& time) {
  // hour % 12 turns 0 and 12 into 12 and 15 into 3. So 00:05 gives "12:05 am", 12:30 gives "12:30
  // pm" and 15:07 gives "3:07 pm".
  const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(hour)
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString detailDate(const std::optional<QDateTime>& time) {
  if (!time || !time->isValid()) return QStringLiteral("—");
  // Unlike localDay, this converts every time, even when the time is already local.
  const QDateTime local = time->toLocalTime();
  return QStringLiteral("%1 %2 %3, %4:%5")
      .arg(local.date().day(), 2, 10, QLatin1Char('0'))
      .arg(month(local.date().month()))
      .arg(local.date().year())
      .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
      .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString paymentMethod(const std::optional<QString>& method, const AppLocalizations& l10n) {
  if (!method) return QStringLiteral("—");
  if (*method == QLatin1String("cash")) return l10n.text(QStringLiteral("Cash"), QStringLiteral("Fedha taslimu"));
  if (*method == QLatin1String("mobile_money"))
    return l10n.text(QStringLiteral("Mobile Money"), QStringLiteral("Pesa za Simu"));
  if (*method == QLatin1String("card")) return l10n.text(QStringLiteral("Card"), QStringLiteral("Kadi"));
  if (*method == QLatin1String("bank_transfer"))
    return l10n.text(QStringLiteral("Bank Transfer"), QStringLiteral("Uhamisho wa Benki"));
  // An unrecognised method is shown as stored, so "cheque" stays "cheque".
  return *method;
}

QString detailNumber(const SaleOrder& order, const QString& openedId) {
  if (order.orderNumber) return *order.orderNumber;
  // An id shorter than eight characters comes back whole.
  return openedId.left(8);
}

QString lineName(const SaleOrderItem& line, const AppLocalizations& l10n) {
  if (line.productName) return *line.productName;
  if (line.productId) return line.productId->left(8);
  if (line.serviceId) return line.serviceId->left(8);
  // The fallback word is cut to eight characters like the ids.
  return l10n.text(QStringLiteral("Item"), QStringLiteral("Kitu")).left(8);
}

QString quantity(double value) {
  // The 'g' format with 15 significant digits drops trailing zeros: 2.0 gives "2", 2.5 gives
  // "2.5", and 1e20 gives "1e+20".
  QString text = QString::number(value, 'g', 15);
  // Only a plain whole-number text gets ".0". Exponent forms and "nan" or "inf" (both contain 'n')
  // are left as they are.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
    text += QStringLiteral(".0");
  return text;
}

QString listCustomer(const SaleOrder& order, const AppLocalizations& l10n) {
  if (order.customerName) return *order.customerName;
  return l10n.text(QStringLiteral("Walk-in Customer"), QStringLiteral("N/A"));
}

}  // namespace sales_texts
