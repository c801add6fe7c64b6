/*
 * Shows a chosen product's stock state as an icon beside a wrapping text, and stays hidden until
 * render finds something to show. setProduct stores the product and renders. Language and theme
 * changes render again, so the text, icon and colours follow the current locale and palette. The
 * text and tone come from sale_labels::stockBadge, and each of its three tones maps to an icon, an
 * icon colour and a text tone.
 */
#include "screens/sales/new_sale/stock_badge.h"

#include <QHBoxLayout>
#include <QLabel>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "screens/sales/new_sale/sale_labels.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/text_label.h"

StockBadge::StockBadge(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("stockBadge"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // A starting icon name; render replaces it on each visible render.
  icon_ = new AppIcon(QStringLiteral("check_circle"), 16, this);
  label_ = makeLabel(this, "labelMedium");
  label_->setObjectName(QStringLiteral("stockBadgeText"));
  label_->setWordWrap(true);
  // AlignTop keeps the icon on the first line when the text wraps.
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addWidget(label_, 1);
  // Hidden from the start; render shows the badge only when stockBadge returns a text.
  hide();
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { render(); });
  followTheme(this, [this] { render(); });
}

void StockBadge::setProduct(std::optional<Product> product) {
  product_ = std::move(product);
  render();
}

// Empty while hidden, so callers never read an earlier product's text.
QString StockBadge::text() const { return isHidden() ? QString() : label_->text(); }

void StockBadge::render() {
  // No product, or a product for which stockBadge returns nothing, hides the whole badge.
  const std::optional<sale_labels::StockText> badge =
      product_ ? sale_labels::stockBadge(*product_, AppLocalizations::of(this)) : std::nullopt;
  setVisible(badge.has_value());
  if (!badge) return;
  label_->setText(badge->text);
  const auto& s = semanticColors(this);
  switch (badge->tone) {
    case sale_labels::StockTone::out:
      icon_->setName(QStringLiteral("remove_circle"));
      // The out tone takes the error colour of the main scheme; the other two tones take semantic
      // colours.
      icon_->setColor(colors(this).error);
      setTextTone(label_, "error");
      break;
    case sale_labels::StockTone::low:
      icon_->setName(QStringLiteral("warning"));
      icon_->setColor(s.warning);
      setTextTone(label_, "warning");
      break;
    case sale_labels::StockTone::available:
      icon_->setName(QStringLiteral("check_circle"));
      icon_->setColor(s.success);
      setTextTone(label_, "success");
      break;
  }
}
