#include "screens/sync/tone_button.h"

#include <QEvent>

#include "widgets/app_icons.h"

namespace {

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}

QString css(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

}  // namespace

ToneButton::ToneButton(QString label, QString icon, ThemeColor tone, Kind kind, ThemeColor onTone, QWidget* parent)
    : QPushButton(label, parent), icon_(std::move(icon)), tone_(tone), onTone_(onTone), kind_(kind) {
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(18, 18));
  restyle();
}

void ToneButton::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange) restyle();
}

void ToneButton::restyle() {
  if (restyling_) return;
  restyling_ = true;
  const QColor tone = tone_(this);
  QColor label = tone;
  QString sheet;
  if (kind_ == Kind::filled) {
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
  if (styleSheet() != sheet) {
    setStyleSheet(sheet);
    setIcon(AppIcons::icon(icon_, label, 18));
  }
  restyling_ = false;
}
