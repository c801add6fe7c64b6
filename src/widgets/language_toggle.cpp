/*
 * Shows a capsule holding two pill buttons, EN and SW, that follows the app's locale and asks the
 * locale notifier to change it. A pill's press emits `requested`, which starts `setLocale` as a
 * detached task. The notifier's next change calls `showSelection(true)`, which reads the locale
 * again and fades each pill's fill toward selected or not. The constructor calls
 * `showSelection(false)` once, so the first paint shows the current language without a fade. The
 * toggle paints only the capsule behind the pills; each pill paints its own fill, label and focus
 * ring.
 */
#include "widgets/language_toggle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "providers/locale_provider.h"
#include "router/navigator_stack.h"
#include "theme/theme_controller.h"
#include "widgets/model_checked_button.h"
#include "widgets/row_keys.h"
#include "widgets/motion/motion.h"
#include "platform/detach.h"

namespace {
constexpr std::chrono::milliseconds kSelectionFade{180};
constexpr int kInset = 3;

// White at the given opacity; on dark backgrounds the idle label uses 0.70, the capsule outline
// 0.28 and its fill 0.16.
QColor whiteAt(double opacity) {
  QColor c(Qt::white);
  c.setAlphaF(opacity);
  return c;
}
}  // namespace

// One segment: a fully rounded button whose primary fill fades in and out with the selection.
class LanguagePill : public ModelCheckedButton {
 public:
  LanguagePill(const QString& label, bool onDarkBackground, QWidget* parent)
      : ModelCheckedButton(parent), onDarkBackground_(onDarkBackground), fade_(new QVariantAnimation(this)) {
    setText(label);
    setAccessibleName(label);
    setAccessibleRole(QAccessible::Button);  // a toggle button, checked while its language is in force
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A page whose first control is the language would open with the ring on it.
    setProperty(kNoOpeningFocus, true);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(f);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      fill_ = v.toDouble();
      update();
    });
  }

  // Stops any fade in progress and starts the next one from the current `fill_`, so a change
  // mid-fade turns back from where it stands instead of jumping. With no animation, or when
  // `Motion::ms` gives no time, the end value is set at once.
  void setSelected(bool selected, bool animate) {
    showChecked(selected);
    const double target = selected ? 1.0 : 0.0;
    fade_->stop();
    const int duration = animate ? Motion::ms(kSelectionFade) : 0;
    if (duration <= 0) {
      fill_ = target;
      update();
      return;
    }
    fade_->setDuration(duration);
    fade_->setStartValue(fill_);
    fade_->setEndValue(target);
    fade_->start();
  }

  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    // Twelve pixels of padding on each side and five above and below the text; e.g. text 18 px
    // wide and 16 px high gives 42 x 26.
    return {fm.horizontalAdvance(text()) + 24, fm.height() + 10};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColorScheme& c = colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Focused, the fill draws inside the ring with a gap, so the ring reads on the chosen (filled)
    // language too; it is the house ring, white over a picture, never the primary of the fill.
    const bool ringed = hasFocus();
    if (fill_ > 0.0) {
      QColor fill = c.primary;
      // Scales the primary's own alpha by `fill_`, so halfway through a fade the fill is at half
      // its usual opacity.
      fill.setAlphaF(fill.alphaF() * fill_);
      // The 4 px inset leaves a gap between the fill and the 2 px ring drawn 1 px inside the edge.
      const QRectF inner = ringed ? r.adjusted(4, 4, -4, -4) : r;
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    }
    const QColor idle = onDarkBackground_ ? whiteAt(0.70) : c.onSurfaceVariant;
    // The label switches to `onPrimary` once the fill is at least half in, so its colour flips
    // midway through a fade.
    p.setPen(fill_ >= 0.5 ? c.onPrimary : idle);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
    if (!ringed) return;
    if (onDarkBackground_) {
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(Qt::NoBrush);
      // The 1 px inset keeps the whole 2 px pen inside the widget, and the radius shrinks by the
      // same pixel so the ring's ends stay fully round.
      p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2 - 1, r.height() / 2 - 1);
    } else {
      paintFocusRing(p, r, r.height() / 2 - 1, this);
    }
  }

 private:
  const bool onDarkBackground_;
  QVariantAnimation* fade_;
  double fill_ = 0.0;
};

LanguageToggle::LanguageToggle(ProviderContainer& container, bool onDarkBackground, QWidget* parent)
    : QWidget(parent), container_(container), onDarkBackground_(onDarkBackground) {
  setObjectName("languageToggle");
  setAttribute(Qt::WA_TranslucentBackground);
  english_ = new LanguagePill(QStringLiteral("EN"), onDarkBackground, this);
  english_->setObjectName("languageToggleEn");
  swahili_ = new LanguagePill(QStringLiteral("SW"), onDarkBackground, this);
  swahili_->setObjectName("languageToggleSw");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kInset, kInset, kInset, kInset);
  row->setSpacing(2);
  row->addWidget(english_);
  row->addWidget(swahili_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  LocaleNotifier& locale = container_.read(localeProvider);
  // The task stores the choice after applying it and handles its own failures.
  connect(english_, &ModelCheckedButton::requested, this,
          [&locale] { detach(locale.setLocale(LocaleNotifier::english()), QStringLiteral("language")); });
  connect(swahili_, &ModelCheckedButton::requested, this,
          [&locale] { detach(locale.setLocale(LocaleNotifier::swahili()), QStringLiteral("language")); });
  // Each locale change animates; the call below sets the first state without a fade.
  watchNotifier(locale, this, [this] { showSelection(true); });
  showSelection(false);
}

void LanguageToggle::showSelection(bool animate) {
  // Any language code other than "en" selects SW.
  const bool english = languageCodeOf(container_.read(localeProvider).state()) == QLatin1String("en");
  english_->setSelected(english, animate);
  swahili_->setSelected(!english, animate);
}

void LanguageToggle::paintEvent(QPaintEvent*) {
  const AppColorScheme& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px outline on pixel centres, so it is drawn sharp and not
  // clipped at the edges.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(onDarkBackground_ ? whiteAt(0.28) : c.outlineVariant, 1));
  p.setBrush(onDarkBackground_ ? whiteAt(0.16) : c.surfaceContainerHighest);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}
