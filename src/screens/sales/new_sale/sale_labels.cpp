/*
 * Writes the texts that the new-sale pickers and the badge under a chosen product show, picking
 * the English or Swahili wording through l10n.text. A product's text depends on its stock figure:
 * absent gives the name alone, 0 or below reads out of stock, and a positive figure is written
 * through sale_numbers::stockFigure with the unit.
 */
#include "screens/sales/new_sale/sale_labels.h"

#include "l10n/app_localizations.h"
#include "screens/sales/new_sale/sale_draft.h"
#include "utils/formatters.h"

namespace sale_labels {

namespace {
// Dereferences the stock figure unchecked; both callers return early when it is absent.
QString stockWithUnit(const Product& p) { return sale_numbers::stockFigure(*p.stockQuantity) + ' ' + p.unit; }
}  // namespace

QString productPickerLabel(const Product& product, const AppLocalizations& l10n) {
  if (!product.stockQuantity) return product.name;
  if (*product.stockQuantity <= 0)
    return product.name + l10n.text(QStringLiteral(" · Out of stock"), QStringLiteral(" · Imeisha"));
  return product.name + QStringLiteral(" · ") + stockWithUnit(product) +
         l10n.text(QStringLiteral(" in stock"), QStringLiteral(" kwenye stoki"));
}

QString servicePickerLabel(const Service& service) {
  return service.name + QStringLiteral(" · ") + formatTzs(service.price);
}

std::optional<StockText> stockBadge(const Product& product, const AppLocalizations& l10n) {
  if (!product.stockQuantity) return std::nullopt;
  const double s = *product.stockQuantity;
  if (s <= 0) return StockText{l10n.text(QStringLiteral("Out of stock"), QStringLiteral("Imeisha")), StockTone::out};
  // At or below the reorder level counts as low: with a reorder level of 5, a stock of 5 is low
  // and 5.5 is available.
  if (s <= double(product.reorderLevel))
    return StockText{stockWithUnit(product) + l10n.text(QStringLiteral(" available (low stock)"),
                                                        QStringLiteral(" zinapatikana (stoki ndogo)")),
                     StockTone::low};
  return StockText{stockWithUnit(product) + l10n.text(QStringLiteral(" available"), QStringLiteral(" zinapatikana")),
                   StockTone::available};
}

}  // namespace sale_labels
