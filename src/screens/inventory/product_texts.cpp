/*
 * Shared number formatting, stock colouring and bilingual sheet texts for the product screens.
 * Each function is pure and depends only on its arguments, apart from the localisation object that
 * picks English or Swahili. The formatting helpers use fixed notation, so no result is written in
 * exponent form. The stock tone rounds the quantity first and then compares it with zero and the
 * reorder level.
 */
#include "screens/inventory/product_texts.h"

#include <QLocale>

#include <cmath>

#include "l10n/app_localizations.h"
#include "utils/quantity.h"

namespace ProductTexts {

QString decimalText(double value) {
  // Non-finite values return before the suffix step, so they never get ".0" appended.
  if (!std::isfinite(value)) return QString::number(value);
  // Passing FloatingPointShortest as the precision with 'f' gives the fewest digits that read back
  // to the same double, without an exponent.
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  // For example, 1500 formats as "1500" and becomes "1500.0", while "2.5" already has a point and
  // is left as it is.
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

QString wholeOrTwoDecimals(double value) {
  // Only finite whole values drop the decimals (12.0 gives "12"); 2.5 gives "2.50", and infinities
  // and NaN take the two-decimal branch.
  if (std::isfinite(value) && value == std::floor(value)) return QString::number(value, 'f', 0);
  return QString::number(value, 'f', 2);
}

StockTone stockToneOf(double stock, qint64 reorderLevel) {
  // The tone follows the rounded figure, so a value that rounds to zero or below counts as out.
  const double quantity = roundQuantity(stock);
  if (quantity <= 0) return StockTone::out;
  // A rounded quantity equal to the reorder level is still low; only a value above it is ok.
  if (quantity <= double(reorderLevel)) return StockTone::low;
  return StockTone::ok;
}

// The language is chosen first and the name is filled into %1 afterwards, so both texts keep the
// quotes around the name.
ConfirmationSheetOptions archiveConfirmation(const AppLocalizations& l10n, const QString& name) {
  return {
      .title = l10n.text(QStringLiteral("Archive Product"), QStringLiteral("Hifadhi Bidhaa")),
      .message = l10n.text(QStringLiteral(
                               "Are you sure you want to archive \"%1\"? It will no longer appear in active listings."),
                           QStringLiteral(
                               "Una uhakika unataka kuhifadhi \"%1\"? Haitaonekana tena kwenye orodha ya bidhaa hai."))
                     .arg(name),
      .confirmLabel = l10n.text(QStringLiteral("Archive"), QStringLiteral("Hifadhi")),
      .isDestructive = true};
}

// The hint is left empty, and the exists text keeps its %1 for the caller to fill with the
// duplicate name.
NamedItemTexts newCategory(const AppLocalizations& l) {
  return {.title = l.text(QStringLiteral("New Category"), QStringLiteral("Kundi Jipya")),
          .subtitle = l.text(QStringLiteral("Add a new product category"), QStringLiteral("Ongeza kundi jipya la bidhaa")),
          .caption = l.text(QStringLiteral("Category Name *"), QStringLiteral("Jina la Kundi *")),
          .hint = {},
          .submit = l.text(QStringLiteral("Create Category"), QStringLiteral("Unda Kundi")),
          .required = l.text(QStringLiteral("Category name is required"), QStringLiteral("Jina la kundi linahitajika")),
          .exists = l.text(QStringLiteral("Category \"%1\" already exists"), QStringLiteral("Kundi \"%1\" tayari lipo"))};
}

}  // namespace ProductTexts
