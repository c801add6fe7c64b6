/*
 * Draws a rounded strip with an icon, a wrapping label and a chevron, in warning colours for low
 * stock or error colours for expiring products. A left-button release inside the strip, or Return,
 * Enter or Space, calls the tap callback while the banner is tappable. The fill and border are
 * worked out from the theme on every paint. The icons' colours are set again on each palette
 * change. setTappable switches the chevron, the cursor, keyboard focus and tap handling together.
 */
#include "screens/home/stock_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/row_keys.h"
#include "widgets/text_label.h"

StockBanner::StockBanner(Kind kind, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), kind_(kind), onTap_(std::move(onTap)) {
  setObjectName(kind == Kind::lowStock ? QStringLiteral("lowStockBanner") : QStringLiteral("expiringBanner"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  icon_ =
      new AppIcon(kind == Kind::lowStock ? QStringLiteral("warning_amber") : QStringLiteral("event_busy"), 22, this);
  // The label's colour comes from a named tone, so restyle leaves it alone.
  label_ = makeLabel(this, "labelLarge", {}, kind == Kind::lowStock ? "onWarningContainer" : "error");
  label_->setWordWrap(true);
  arrow_ = new AppIcon(QStringLiteral("chevron_right"), 20, this);
  row->addWidget(icon_);
  row->addWidget(label_, 1);
  row->addWidget(arrow_);
  restyle();
}

void StockBanner::setText(const QString& text) {
  label_->setText(text);
  setAccessibleName(text);
}

QString StockBanner::text() const { return label_->text(); }

void StockBanner::setTappable(bool tappable) {
  tappable_ = tappable;
  arrow_->setVisible(tappable);
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // An untappable banner is no longer a Tab stop, so it never gets the focus ring either.
  setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
}

// The icons are painted in the theme's colours; the label follows through its tone.
void StockBanner::restyle() {
  const QColor accent = kind_ == Kind::lowStock ? semanticColors(this).warning : colors(this).error;
  icon_->setColor(accent);
  arrow_->setColor(accent);
  update();
}

void StockBanner::paintEvent(QPaintEvent*) {
  const QColor accent = kind_ == Kind::lowStock ? semanticColors(this).warning : colors(this).error;
  const QColor fill =
      kind_ == Kind::lowStock ? semanticColors(this).warningContainer : withAlpha(colors(this).error, 0.08);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withAlpha(accent, 0.3), 1));
  p.setBrush(fill);
  // The half-pixel inset keeps the 1-pixel border inside the widget instead of half clipped at its
  // edges.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  if (hasFocus()) paintFocusRing(p, QRectF(rect()), 12, this);
}

void StockBanner::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) restyle();
}

void StockBanner::mouseReleaseEvent(QMouseEvent* e) {
  // The tap fires on release, and only if the pointer is still inside, so a press dragged off the
  // banner does nothing.
  if (tappable_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void StockBanner::keyPressEvent(QKeyEvent* e) {
  if (tappable_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    // A handled key stops here; every other key goes on to QFrame.
    return;
  }
  QFrame::keyPressEvent(e);
}
