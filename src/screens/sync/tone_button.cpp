/*
 * Styles a ToneButton through a theme variant chosen from its tone and kind, and draws its icon in
 * the matching label colour. The style sheet handles the label and the background. The icon is a
 * pixmap, so recolorIcon runs once at construction and again on each palette change.
 */
#include "screens/sync/tone_button.h"

#include <QEvent>

#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

namespace {

// A filled button gets the warning variant for Tone::warning and the primary variant otherwise. A
// text button gets the error variant for Tone::error and the primary variant otherwise, so a text
// warning button is styled as primary.
const char* variantFor(ToneButton::Tone tone, ToneButton::Kind kind) {
  if (kind == ToneButton::Kind::filled) {
    return tone == ToneButton::Tone::warning ? Variant::toneFilledWarning : Variant::toneFilledPrimary;
  }
  return tone == ToneButton::Tone::error ? Variant::toneTextError : Variant::toneTextPrimary;
}

}  // namespace

ToneButton::ToneButton(QString label, QString icon, Tone tone, Kind kind, QWidget* parent)
    : QPushButton(label, parent), icon_(std::move(icon)), tone_(tone), kind_(kind) {
  Q_ASSERT(!(kind == Kind::filled && tone == Tone::error));  // no such variant in the theme
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(18, 18));
  setVariant(this, variantFor(tone, kind));
  recolorIcon();
}

// The style sheet colours the label; the icon is a picture and follows a theme switch here.
void ToneButton::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) recolorIcon();
}

QColor ToneButton::labelColor() const {
  const bool filled = kind_ == Kind::filled;
  // Tone::error always returns the error colour. For primary and warning, a filled button gets the
  // "on" colour and a text button gets the tone itself.
  switch (tone_) {
    case Tone::warning:
      return filled ? semanticColors(this).onWarning : semanticColors(this).warning;
    case Tone::error:
      return colors(this).error;
    case Tone::primary:
      break;
  }
  return filled ? colors(this).onPrimary : colors(this).primary;
}

void ToneButton::recolorIcon() { setIcon(AppIcons::icon(icon_, labelColor(), 18)); }
