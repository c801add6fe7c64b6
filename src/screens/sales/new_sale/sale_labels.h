#pragma once

#include <QString>

#include <optional>

#include "models/inventory_models.h"
#include "models/service_models.h"

class AppLocalizations;

// The texts the new-sale pickers and stock badges show for a product or a service.
namespace sale_labels {

// "Sukari 1kg · 5.0 kg in stock", "Sukari 1kg · Out of stock", or the name alone without a
// stock figure.
QString productPickerLabel(const Product& product, const AppLocalizations& l10n);
// "Delivery · TZS 2,000".
QString servicePickerLabel(const Service& service);

enum class StockTone { out, low, available };
struct StockText {
  QString text;
  StockTone tone = StockTone::available;
};
// The badge under a chosen product; none without a stock figure.
std::optional<StockText> stockBadge(const Product& product, const AppLocalizations& l10n);

}  // namespace sale_labels
