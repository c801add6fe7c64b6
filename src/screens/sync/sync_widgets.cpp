/*
 * Implements the sync screens' colour lookups and four painted widgets. TextPanel, IconTile,
 * TintBadge and ToneButton store ThemeColor function pointers instead of colours. They call these
 * pointers with themselves when painting or restyling, so each widget picks up the theme currently
 * in force for it. withAlpha scales a colour's existing alpha, and css turns a colour into an
 * rgba() string for style sheets. TextPanel's visibleLines serves both sizing and painting, so the
 * height it asks for matches the lines it draws.
 */
#include "screens/sync/sync_widgets.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

namespace SyncColors {
// Each function reads one role of the theme for the given widget, which gives it the ThemeColor
// signature.
QColor surface(const QWidget* w) { return colors(w).surface; }
QColor onSurface(const QWidget* w) { return colors(w).onSurface; }
QColor muted(const QWidget* w) { return colors(w).onSurfaceVariant; }
QColor primary(const QWidget* w) { return colors(w).primary; }
QColor outlineVariant(const QWidget* w) { return colors(w).outlineVariant; }
QColor error(const QWidget* w) { return colors(w).error; }
QColor errorContainer(const QWidget* w) { return colors(w).errorContainer; }
QColor warning(const QWidget* w) { return semanticColors(w).warning; }
QColor warningContainer(const QWidget* w) { return semanticColors(w).warningContainer; }
QColor info(const QWidget* w) { return semanticColors(w).info; }
QColor success(const QWidget* w) { return semanticColors(w).success; }
QColor onPrimary(const QWidget* w) { return colors(w).onPrimary; }
QColor onWarning(const QWidget* w) { return semanticColors(w).onWarning; }
}  // namespace SyncColors

namespace {

// This multiplies the existing alpha rather than replacing it. A colour at alpha 0.5 scaled by
// 0.08 ends at 0.04.
QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}

QString css(const QColor& c) {
  // The colour channels are written as 0-255 integers and alpha with three decimals, so an alpha
  // of 0.08 becomes "0.080".
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

}  // namespace

// --- TextPanel ---

TextPanel::TextPanel(QString text, ThemeColor foreground, ThemeColor background, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), foreground_(foreground), background_(background) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setAccessibleName(text_);
}

// Newlines become line separators, so QTextLayout breaks there inside one paragraph.
// WrapAtWordBoundaryOrAnywhere lets a long word with no spaces break mid-word. starts records
// where each line begins, so clamping can take the text from the last kept line onward.
QStringList TextPanel::visibleLines(int width) const {
  const int inner = std::max(1, width - 2 * padding_);
  QString prepared = text_;
  prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(prepared, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  std::vector<int> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(inner);
    starts.push_back(line.textStart());
    lines << prepared.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  if (maxLines_ > 0 && lines.size() > maxLines_) {
    QString rest = prepared.mid(starts[size_t(maxLines_ - 1)]);
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    lines = lines.mid(0, maxLines_ - 1);
    rest = rest.simplified();
    QString last = fontMetrics().elidedText(rest, Qt::ElideRight, inner);
    // The rest may fit on one line once its line breaks are gone; it is still cut, so say so.
    if (last == rest) last = fontMetrics().elidedText(rest + QChar(0x2026), Qt::ElideRight, inner);
    // elidedText adds no ellipsis when the text fits, so one is appended here. That last line can
    // then run slightly past the inner width.
    if (!last.endsWith(QChar(0x2026))) last += QChar(0x2026);
    lines << last;
  }
  return lines;
}

int TextPanel::heightForWidth(int width) const {
  // At least one line is counted, so an empty text still gets one line's height. With a font
  // height of 16, lineHeight_ 1.3, three lines and padding 12, the result is ceil(62.4) = 63, plus
  // 24, which is 87.
  const int lineCount = std::max<qsizetype>(1, visibleLines(width).size());
  return int(std::ceil(lineCount * fontMetrics().height() * lineHeight_)) + 2 * padding_;
}

// The preferred width is fixed at 320, and the height is whatever the text needs at that width.
QSize TextPanel::sizeHint() const { return {320, heightForWidth(320)}; }
// Height follows the width through heightForWidth; the minimum only asks for one line.
QSize TextPanel::minimumSizeHint() const {
  return {80, int(std::ceil(fontMetrics().height() * lineHeight_)) + 2 * padding_};
}

void TextPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background_(this));
  p.drawRoundedRect(rect(), radius_, radius_);
  p.setPen(foreground_(this));
  p.setFont(font());
  // Each line takes up step pixels, and its font-height box is centred in that step by lead. With
  // a font height of 16 and a factor of 1.3, step is 20.8 and lead is 2.4.
  const qreal step = fontMetrics().height() * lineHeight_;
  const qreal lead = (step - fontMetrics().height()) / 2;
  qreal y = padding_ + lead;
  for (const QString& line : visibleLines(width())) {
    p.drawText(QRectF(padding_, y, width() - 2 * padding_, fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter,
               line);
    y += step;
  }
}

// --- IconTile ---

IconTile::IconTile(QString icon, int iconSize, int boxSize, ThemeColor iconColor, ThemeColor fill, qreal fillAlpha,
                   int radius, QWidget* parent)
    : QWidget(parent),
      icon_(std::move(icon)),
      iconSize_(iconSize),
      iconColor_(iconColor),
      fill_(fill),
      fillAlpha_(fillAlpha),
      radius_(radius) {
  // The tile's size is fixed. The icon is centred in it by integer offsets, which turn negative if
  // iconSize is larger than boxSize.
  setFixedSize(boxSize, boxSize);
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(fill_(this), fillAlpha_));
  p.drawRoundedRect(rect(), radius_, radius_);
  // The pixmap is rendered at the device pixel ratio, so it stays sharp on high-density screens.
  const QPixmap glyph = AppIcons::pixmap(icon_, iconSize_, iconColor_(this), devicePixelRatioF());
  p.drawPixmap((width() - iconSize_) / 2, (height() - iconSize_) / 2, glyph);
}

// --- TintBadge ---

TintBadge::TintBadge(QString text, ThemeColor foreground, ThemeColor fill, qreal fillAlpha, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), foreground_(foreground), fill_(fill), fillAlpha_(fillAlpha) {
  // The badge carries its own text style. sizeHint pads the text's advance by 8 on each side and
  // its height by 3 above and below.
  setFont(AppTextStyle{11, 700, 0.3, 1.2}.font());
  setAccessibleName(text_);
}

QSize TintBadge::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return {fm.horizontalAdvance(text_) + 16, fm.height() + 6};
}

void TintBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(fill_(this), fillAlpha_));
  p.drawRoundedRect(rect(), 6, 6);
  p.setPen(foreground_(this));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text_);
}

// --- ToneButton ---

ToneButton::ToneButton(QString label, QString icon, ThemeColor tone, Kind kind, ThemeColor onTone, QWidget* parent)
    : QPushButton(label, parent), icon_(std::move(icon)), tone_(tone), onTone_(onTone), kind_(kind) {
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(18, 18));
  restyle();
}

void ToneButton::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  // Both StyleChange and PaletteChange restyle the button. setStyleSheet itself raises a
  // StyleChange; the restyling_ flag and the equality check below stop that from looping.
  if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange) restyle();
}

void ToneButton::restyle() {
  if (restyling_) return;
  restyling_ = true;
  const QColor tone = tone_(this);
  QColor label = tone;
  QString sheet;
  if (kind_ == Kind::filled) {
    // A filled button draws its label in onTone, or in white if none was given. A text button uses
    // the tone itself for the label.
    label = onTone_ ? onTone_(this) : QColor(Qt::white);
    sheet = QStringLiteral(
                "QPushButton { background: %1; color: %2; border: none; border-radius: 18px; padding: 8px 16px;"
                " min-height: 20px; font-weight: 600; }"
                "QPushButton:hover { background: %3; }"
                "QPushButton:disabled { background: %4; }")
                .arg(css(tone), css(label), css(tone.darker(110)), css(withAlpha(tone, 0.38)));
  } else {
    sheet = QStringLiteral(
                "QPushButton { background: transparent; color: %1; border: none; border-radius: 18px;"
                " padding: 8px 12px; min-height: 20px; font-weight: 600; }"
                "QPushButton:hover { background: %2; }")
                .arg(css(tone), css(withAlpha(tone, 0.08)));
  }
  // The sheet is set, and the icon redrawn in the label colour, only when the sheet text has
  // changed. A restyle with the same theme does nothing.
  if (styleSheet() != sheet) {
    setStyleSheet(sheet);
    setIcon(AppIcons::icon(icon_, label, 18));
  }
  restyling_ = false;
}
