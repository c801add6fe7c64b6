#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <optional>

#include "models/inventory_models.h"

class AppLocalizations;
class QWidget;

// How a product card shows the product's stock: a colour, an icon and, when the stock is known,
// a text ("5 pcs left", "Out of stock").
struct StockStyle {
  QColor color;
  QString icon;
  std::optional<QString> text;
};

// No stock figure: muted, no text. At 0 or below: out of stock in the error colour. Above the
// reorder level: in stock in the success colour. Between: the warning colour with what is left.
// Colours and texts come from the theme and the language where `context` stands.
StockStyle stockStyle(const QWidget* context, const Product& product);

// A quantity as the card writes it: a whole number without decimals (12), any other number with
// exactly two (2.50).
QString fmtQty(double quantity);

// "Expired" or "Expiring soon" for a product that needs attention on `today`, else empty.
QString expiryBadge(const Product& product, QDate today, const AppLocalizations& l10n);

// The separator between the stock text and the expiry badge.
inline constexpr char16_t kStatusSeparator[] = u"  \u00b7  ";

// The card's second line as one text: the stock text, then the separator (only after a stock
// text) and the badge, when there is one.
QString statusLine(const StockStyle& stock, const QString& badge);
