/*
 * Builds the start-up page: a centred panel with logo, name, tagline and spinner, painted over a
 * diagonal gradient. After a three-second wait scaled by the clock, a single-shot timer starts the
 * initialize coroutine. That coroutine runs the required-update check and then the session
 * restore, whose mounted test asks whether the splash is still the top page of its navigator
 * stack. applyLayout and setDesktopLook share desktopLook_: resize and show pick a target look,
 * and the animation or a direct set moves the value, which drives both the panel margins and the
 * painted card.
 */
#include "screens/splash_screen.h"

#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <chrono>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/provider_container.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/shell_style.h"
#include "theme/style_sheet_builder.h"
#include "widgets/busy_spinner.h"
#include "theme/theme_controller.h"
#include "providers/app_update_provider.h"
#include "screens/session_entry.h"
#include "widgets/app_images.h"
#include "widgets/app_layout.h"
#include "widgets/motion/motion.h"
#include "platform/detach.h"

using namespace std::chrono_literals;

SplashScreen::SplashScreen(ProviderContainer& container, QWidget* parent)
    : Page(container,
           {.name = QStringLiteral("splash"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false, .hasAppBar = false, .scrollsAsOneWhenLow = false},
           parent) {
  // The panel stands in the middle of the page; the page paints behind it.
  auto* stage = new QWidget;
  stage->setObjectName("splashStage");
  auto* outer = new QVBoxLayout(stage);
  outer->setAlignment(Qt::AlignCenter);

  panel_ = new QFrame(stage);
  panel_->setObjectName("splashPanel");
  auto* column = new QVBoxLayout(panel_);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(0);

  auto* logo = new QLabel(panel_);
  logo->setObjectName("splashLogo");
  // The pixmap is requested at the widget's device pixel ratio so the 80 by 80 logo matches the
  // screen's density.
  logo->setPixmap(appImage("assets/zorvek-red-logo.png", QSize(80, 80), devicePixelRatioF()));
  logo->setFixedSize(80, 80);
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(28);

  auto* name = new QLabel("Zorvek", panel_);
  name->setObjectName("splashTitle");
  ShellStyle::setFont(name, 24, QFont::ExtraBold);
  column->addWidget(name, 0, Qt::AlignHCenter);
  column->addSpacing(8);

  tagline_ = new QLabel(panel_);
  tagline_->setObjectName("splashTagline");
  ShellStyle::setFont(tagline_, 12, QFont::Normal);
  setTextTone(tagline_, "muted");
  column->addWidget(tagline_, 0, Qt::AlignHCenter);
  column->addSpacing(56);

  auto* spinner = new BusySpinner(24, 2.5, panel_);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  outer->addWidget(panel_, 0, Qt::AlignCenter);
  setContent(stage);

  // Each animated value goes through setDesktopLook, so every frame updates the margins and
  // repaints.
  lookAnimation_ = new QVariantAnimation(this);
  lookAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(lookAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setDesktopLook(v.toDouble()); });

  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    tagline_->setText(l10n.text("Sales, stock and staff in one place", "Mauzo, stoki na wafanyakazi mahali pamoja"));
  });

  // The timer is not held: its context is the router, which lives as long as the container.
  ProviderContainer* c = &container;
  // The page may be destroyed before the timer fires; the guarded pointer lets the mounted test
  // see that.
  QPointer<SplashScreen> self(this);
  // The router as context means the timer is cancelled only when the router goes, not when the
  // page does.
  QTimer::singleShot(Clock::instance().scaledMs(3000ms), &container.read(routerProvider),
                     [c, self] { detach(initialize(c, self), QStringLiteral("start-up")); });
}

QCoro::Task<> SplashScreen::initialize(ProviderContainer* container, QPointer<SplashScreen> self) {
  // The notifier dies with the container: gone after the check, the run has ended.
  QPointer<AppUpdateNotifier> updates = &container->read(appUpdateProvider);
  // The notifier may be gone with the container once the await returns; the pointer test below
  // stops the run before the restore starts.
  const bool required = co_await updates->checkRequired();
  if (!updates || required) co_return;  // the update gate stands in front now
  // The callback reports whether the splash is still the page on show, and logs when it is not.
  auto entering = enterRestoredSession(container, [self] {
    if (self && self->isShownPage()) return true;
    qDebug() << "not mounted";
    return false;
  });
  co_await std::move(entering);
}

bool SplashScreen::isShownPage() const {
  const QWidget* top = nullptr;
  // Walks up to the first ancestor whose parent is a NavigatorStack; the page counts as shown only
  // if that ancestor is the stack's top page. With no stack above, the answer is false.
  for (const QWidget* w = this; w; w = w->parentWidget())
    if (auto* nav = qobject_cast<const NavigatorStack*>(w->parentWidget())) {
      top = nav->top() ? nav->top()->page.data() : nullptr;
      return top == w;
    }
  return false;
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor bg = ShellStyle::background(this);
  const AppColorScheme& scheme = colors(this);
  // Falls back to primary when the scheme has no primaryContainer. At 35 % alpha the gradient's
  // far corner is only a light tint.
  QColor tint = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
  tint.setAlphaF(0.35);
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, bg);
  gradient.setColorAt(1, tint);
  // The opaque background fill gives the translucent gradient a base.
  p.fillRect(rect(), bg);
  p.fillRect(rect(), gradient);
  // At look 0 only the gradient is drawn.
  if (desktopLook_ <= 0.0) return;

  // The panel of a desktop-wide window, faded in or out with the look.
  const QRectF panel = QRectF(QRect(panel_->mapTo(this, QPoint(0, 0)), panel_->size())).adjusted(0.5, 0.5, -0.5, -0.5);
  constexpr qreal radius = 28;
  p.setPen(Qt::NoPen);
  constexpr int rings = 15;  // a soft shadow 14 below, blurred over 40: black at 6 % in all
  QColor ring(Qt::black);
  // Each ring carries 1/15 of 6 %, so where all 15 overlap the shadow reaches 6 % at full look.
  // grow runs from 20/15 up to 20 px a side (40 across), and every ring is shifted 14 down.
  ring.setAlphaF(0.06 / rings * desktopLook_);
  for (int i = rings; i >= 1; --i) {
    const qreal grow = 20.0 * i / rings;
    p.setBrush(ring);
    p.drawRoundedRect(panel.adjusted(-grow, -grow + 14, grow, grow + 14), radius + grow, radius + grow);
  }
  QColor fill = scheme.surface;
  // At full look the surface is 78 % opaque, so the gradient still shows through.
  fill.setAlphaF(0.78 * desktopLook_);
  QColor border = scheme.outlineVariant;
  // Scales the border's own alpha, so the border fades with the look instead of being replaced.
  border.setAlphaF(border.alphaF() * desktopLook_);
  p.setBrush(fill);
  p.setPen(QPen(border, 1));
  p.drawRoundedRect(panel, radius, radius);
}

void SplashScreen::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  // Resize and show both re-check, because the desktop test depends on the window's width.
  applyLayout();
}

void SplashScreen::showEvent(QShowEvent* event) {
  Page::showEvent(event);
  applyLayout();
}

// The panel takes or drops its look over 300 ms when the window crosses the desktop width; the
// first look is set at once.
void SplashScreen::applyLayout() {
  const double target = AppLayout::isDesktop(this) ? 1.0 : 0.0;
  // Returns early when the end value already matches, so repeated resizes on one side of the
  // threshold do not restart the animation.
  if (lookSet_ && lookAnimation_->endValue().toDouble() == target) return;
  lookAnimation_->stop();
  // The first call snaps to the target without animating.
  if (!lookSet_) {
    lookSet_ = true;
    lookAnimation_->setEndValue(target);
    setDesktopLook(target);
    return;
  }
  lookAnimation_->setDuration(Motion::ms(300ms));
  // Starting from the current value lets a crossing in mid-animation turn back from wherever the
  // look is.
  lookAnimation_->setStartValue(desktopLook_);
  lookAnimation_->setEndValue(target);
  lookAnimation_->start();
}

void SplashScreen::setDesktopLook(double t) {
  desktopLook_ = t;
  // Margins reach 72 by 56 at full look, giving the panel room inside the drawn card; for example,
  // t = 0.5 gives 36 and 28.
  panel_->setContentsMargins(qRound(72 * t), qRound(56 * t), qRound(72 * t), qRound(56 * t));
  update();
}
