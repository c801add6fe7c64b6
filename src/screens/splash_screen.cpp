#include "screens/splash_screen.h"

#include <QDebug>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/provider_container.h"
#include "router/router_provider.h"
#include "screens/shell_style.h"
#include "theme/theme_controller.h"
#include "services/shell_services.h"
#include "utils/app_images.h"
#include "widgets/app_layout.h"

using namespace std::chrono_literals;

SplashScreen::SplashScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName("splashScreen");
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);

  panel_ = new QFrame(this);
  panel_->setObjectName("splashPanel");
  auto* column = new QVBoxLayout(panel_);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(0);

  auto* logo = new QLabel(panel_);
  logo->setObjectName("splashLogo");
  logo->setPixmap(appImage("assets/zorvek-red-logo.png", QSize(80, 80), devicePixelRatioF()));
  logo->setFixedSize(80, 80);
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(28);

  auto* name = new QLabel("Zorvek", panel_);
  name->setObjectName("splashTitle");
  ShellStyle::setFont(name, 24, QFont::ExtraBold);
  name->setStyleSheet("color:" + ShellStyle::css(ShellStyle::onSurface(this)));
  column->addWidget(name, 0, Qt::AlignHCenter);
  column->addSpacing(8);

  tagline_ = new QLabel(panel_);
  tagline_->setObjectName("splashTagline");
  ShellStyle::setFont(tagline_, 12, QFont::Normal);
  tagline_->setStyleSheet("color:" + ShellStyle::css(ShellStyle::onSurfaceVariant(this)));
  column->addWidget(tagline_, 0, Qt::AlignHCenter);
  column->addSpacing(56);

  auto* spinner = new BusySpinner(24, 2.5, panel_);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  outer->addWidget(panel_, 0, Qt::AlignCenter);

  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    tagline_->setText(l10n.text("Sales, stock and staff in one place", "Mauzo, stoki na wafanyakazi mahali pamoja"));
  });

  // The timer is not held: its context is the router, which lives as long as the container.
  ProviderContainer* c = &container;
  QPointer<SplashScreen> self(this);
  QTimer::singleShot(Clock::instance().scaledMs(3000ms), &container.read(routerProvider),
                     [c, self] { initialize(c, self); });
}

QCoro::Task<> SplashScreen::initialize(ProviderContainer* container, QPointer<SplashScreen> self) {
  auto& services = container->read(shellServicesProvider);
  const bool required = co_await services.checkReleasePolicy();
  if (required) co_return;  // the update gate stands in front now
  const RestoredSession session = co_await services.restoreSession();
  if (!self || !self->isShownPage()) {
    qDebug() << "not mounted";
    co_return;
  }
  auto& router = container->read(routerProvider);
  if (session.isAuthenticated) {
    services.forceSync();
    router.go(session.isAgent ? QStringLiteral("/agent") : QStringLiteral("/home"));
  } else {
    router.go(QStringLiteral("/onboarding"));
  }
}

bool SplashScreen::isShownPage() const {
  const QWidget* top = nullptr;
  for (const QWidget* w = this; w; w = w->parentWidget())
    if (auto* nav = qobject_cast<const NavigatorStack*>(w->parentWidget())) {
      top = nav->top() ? nav->top()->page.data() : nullptr;
      return top == w;
    }
  return false;
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor bg = ShellStyle::background(this);
  const AppColorScheme& scheme = colors(this);
  QColor tint = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
  tint.setAlphaF(0.35);
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, bg);
  gradient.setColorAt(1, tint);
  p.fillRect(rect(), bg);
  p.fillRect(rect(), gradient);
}

void SplashScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyLayout();
}

void SplashScreen::applyLayout() {
  const bool desktop = AppLayout::isDesktop(this);
  if (desktop == desktopLook_ && panel_->property("styled").isValid()) return;
  desktopLook_ = desktop;
  panel_->setProperty("styled", true);
  if (desktop) {
    QColor fill = ShellStyle::surface(this);
    fill.setAlphaF(0.78);
    panel_->setStyleSheet(QStringLiteral("#splashPanel{background:%1;border:1px solid %2;border-radius:28px;}")
                              .arg(ShellStyle::css(fill), ShellStyle::css(ShellStyle::outlineVariant(this))));
    panel_->setContentsMargins(72, 56, 72, 56);
    auto* shadow = new QGraphicsDropShadowEffect(panel_);
    shadow->setColor(QColor(0, 0, 0, 15));
    shadow->setOffset(0, 14);
    shadow->setBlurRadius(40);
    panel_->setGraphicsEffect(shadow);
  } else {
    panel_->setStyleSheet("#splashPanel{background:transparent;border:none;}");
    panel_->setContentsMargins(0, 0, 0, 0);
    panel_->setGraphicsEffect(nullptr);
  }
}
