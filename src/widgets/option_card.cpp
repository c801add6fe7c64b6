/*
 * Paints a button as an outlined card and sizes it for it. setTexts stores the title and subtitle
 * that paintEvent reads, and also feeds them to the button text and accessibility. paintEvent lays
 * out the box, the icon tile, the chevron and the text in fixed pixel steps from the edges.
 * Whether a subtitle is set decides both the size hint and which text layout is drawn.
 */
#include "widgets/option_card.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

OptionCard::OptionCard(QString icon, int tileSize, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), tileSize_(tileSize) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Hover events make the widget repaint when the pointer enters or leaves, so the underMouse fill
  // below follows the pointer.
  setAttribute(Qt::WA_Hover);
}

void OptionCard::setTexts(const QString& title, const QString& subtitle) {
  title_ = title;
  subtitle_ = subtitle;
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  update();
}

// A title-only card is 72 pixels high, one with a subtitle 92.
QSize OptionCard::sizeHint() const { return subtitle_.isEmpty() ? QSize(280, 72) : QSize(320, 92); }

void OptionCard::keyPressEvent(QKeyEvent* event) {
  // Enter is added here; Space still reaches the base class, which clicks on release.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void OptionCard::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double line = hasFocus() ? 2.0 : 1.0;
  QPainterPath box;
  // Insetting by half the pen width keeps the whole stroke inside the widget: a 2-pixel focus line
  // is inset 1 pixel on each side.
  box.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
  p.fillPath(box, underMouse() || isDown() ? c.surfaceContainerLow : c.surface);
  // Focused in the text colour: the primary is the error's red.
  p.setPen(QPen(hasFocus() ? c.onSurface : c.outlineVariant, line));
  p.drawPath(box);

  const qreal dpr = devicePixelRatioF();
  // The icon is half the tile and centred in it: a 48 tile holds a 24 icon offset by 12.
  const int iconSize = tileSize_ / 2;
  const QRect tile(16, (height() - tileSize_) / 2, tileSize_, tileSize_);
  p.setPen(Qt::NoPen);
  p.setBrush(c.primaryContainer);
  p.drawRoundedRect(tile, tileSize_ >= 48 ? 12 : 10, tileSize_ >= 48 ? 12 : 10);
  p.drawPixmap(tile.left() + (tileSize_ - iconSize) / 2, tile.top() + (tileSize_ - iconSize) / 2,
               AppIcons::pixmap(icon_, iconSize, c.primary, dpr));
  const QRect chevron(width() - 16 - 24, (height() - 24) / 2, 24, 24);
  p.drawPixmap(chevron.topLeft(), AppIcons::pixmap(QStringLiteral("chevron_right"), 24, c.onSurfaceVariant, dpr));

  // Text starts 16 pixels after the tile: a 48 tile at x 16 ends at 63, so the text starts at 80.
  const int left = tile.right() + 1 + 16;
  if (subtitle_.isEmpty()) {
    p.setFont(AppTextStyle{15, 600, 0, 1.3}.font());
    p.setPen(c.onSurface);
    const QRect text(left, 0, chevron.left() - 8 - left, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
    return;
  }
  const int textWidth = chevron.left() - 12 - left;
  const QFont titleFont = AppTextStyle{15, 700, 0, 1.3}.font();
  const QFont subtitleFont = AppTextStyle{13, 400, 0, 1.35}.font();
  const int titleHeight = QFontMetrics(titleFont).height();
  const QRect subtitleBounds =
      QFontMetrics(subtitleFont).boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, subtitle_);
  // The subtitle wraps but is capped at two lines' height.
  const int subtitleHeight = std::min(subtitleBounds.height(), 2 * QFontMetrics(subtitleFont).lineSpacing());
  // The title, a 2-pixel gap and the subtitle are centred together as one block.
  int top = (height() - titleHeight - 2 - subtitleHeight) / 2;
  p.setFont(titleFont);
  p.setPen(c.onSurface);
  p.drawText(QRect(left, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             p.fontMetrics().elidedText(title_, Qt::ElideRight, textWidth));
  top += titleHeight + 2;
  p.setFont(subtitleFont);
  p.setPen(c.onSurfaceVariant);
  p.drawText(QRect(left, top, textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitle_);
}
