#pragma once

#include <QString>

#include "widgets/confirmation_sheet.h"
#include "widgets/named_item_sheet.h"

class AppLocalizations;

// Texts the product form, the product detail page and the stock sheet share.
namespace ProductTexts {

// The shortest decimal text that reads back as `value`, always with a point and never in
// exponent form: 1500 gives "1500.0", 2.5 gives "2.5", 1e6 gives "1000000.0".
QString decimalText(double value);
// A stock figure as the stock sheet writes it: no decimals for a whole number, else exactly two
// ("12", "2.50").
QString wholeOrTwoDecimals(double value);
// How a stock figure is coloured: at 0 or below the error colours, above 0 and at most the
// reorder level the warning colours, above it the success colours.
enum class StockTone { out, low, ok };
StockTone stockToneOf(double quantity, qint64 reorderLevel);

// The question asked before a product is archived; `name` stands in double quotes.
ConfirmationSheetOptions archiveConfirmation(const AppLocalizations& l10n, const QString& name);

// The texts of the sheet that makes a product category.
NamedItemTexts newCategory(const AppLocalizations& l10n);

}  // namespace ProductTexts
