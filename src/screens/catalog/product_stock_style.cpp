/*
 * Turns a product's stock figure and expiry into what its card shows: a colour, an icon and
 * localized texts. stockStyle picks a tone through ProductTexts::stockToneOf and builds the amount
 * text. expiryBadge gives the expiry word, and statusLine joins the stock text and the badge into
 * the card's second line.
 */
#include "screens/catalog/product_stock_style.h"

#include "l10n/app_localizations.h"
#include "screens/inventory/product_texts.h"
#include "theme/theme_controller.h"

StockStyle stockStyle(const QWidget* context, const Product& product) {
  const auto& c = colors(context);
  // A product without a stock figure gets no text, so statusLine later shows only the badge, with
  // no separator.
  if (!product.stockQuantity) return {c.onSurfaceVariant, QStringLiteral("help_outline"), std::nullopt};
  const auto& l10n = AppLocalizations::of(context);
  const double quantity = *product.stockQuantity;
  // Example: 2.5 with unit "kg" gives "2.50 kg", and 12 gives "12 kg".
  const QString amount = fmtQty(quantity) + QLatin1Char(' ') + product.unit;
  switch (ProductTexts::stockToneOf(quantity, product.reorderLevel)) {
    case ProductTexts::StockTone::out:
      return {c.error, QStringLiteral("warning_amber"),
              l10n.text(QStringLiteral("Out of stock"), QStringLiteral("Imeisha"))};
    case ProductTexts::StockTone::ok:
      return {semanticColors(context).success, QStringLiteral("check_circle"),
              amount + l10n.text(QStringLiteral(" in stock"), QStringLiteral(" kwenye stoki"))};
    case ProductTexts::StockTone::low:
      // Low falls through to the warning return after the switch.
      break;
  }
  return {semanticColors(context).warning, QStringLiteral("warning_amber"),
          amount + l10n.text(QStringLiteral(" left"), QStringLiteral(" zimebaki"))};
}

QString fmtQty(double quantity) { return ProductTexts::wholeOrTwoDecimals(quantity); }

QString expiryBadge(const Product& product, QDate today, const AppLocalizations& l10n) {
  if (product.isExpired(today)) return l10n.text(QStringLiteral("Expired"), QStringLiteral("Muda umeisha"));
  if (product.isExpiringSoon(today))
    return l10n.text(QStringLiteral("Expiring soon"), QStringLiteral("Inakaribia kuisha muda"));
  return {};
}

QString statusLine(const StockStyle& stock, const QString& badge) {
  QString line = stock.text.value_or(QString());
  if (!badge.isEmpty()) {
    // Example: "5 pcs left" with badge "Expired" gives "5 pcs left  ·  Expired". With no stock
    // text, the result is "Expired" alone.
    if (stock.text) line += QString::fromUtf16(kStatusSeparator);
    line += badge;
  }
  return line;
}
