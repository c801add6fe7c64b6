// Pictures of the start-up road: splash, intro slides, sign-in and password recovery.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/provider_container.h"
#include "preview_registry.h"
#include "providers/locale_provider.h"
#include "providers/onboarding_step_provider.h"
#include "screens/forgot_password_screen.h"
#include "screens/login_screen.h"
#include "screens/onboarding_screen.h"
#include "screens/shell_style.h"
#include "screens/splash_screen.h"
#include "services/shell_services.h"

namespace {

QCoro::Task<void> codeSent(QString) { co_return; }

// The language toggles follow the session's language, which starts from the preview's.
void useLanguage(const PreviewContext& preview) {
  const QLocale device = preview.swahili ? LocaleNotifier::swahili() : LocaleNotifier::english();
  preview.container->overrideProvider(localeProvider, [device](ProviderContainer& c) {
    return std::make_shared<LocaleNotifier>(c.read(languagePreferenceServiceProvider), device);
  });
}

QWidget* slide(const PreviewContext& preview, int index) {
  useLanguage(preview);
  preview.container->read(onboardingStepProvider).goToStep(index);
  return new OnboardingScreen(*preview.container);
}

}  // namespace

ZORVEK_PREVIEW("splash") { return new SplashScreen(*preview.container); }
ZORVEK_PREVIEW("onboarding-1") { return slide(preview, 0); }
ZORVEK_PREVIEW("onboarding-2") { return slide(preview, 1); }
ZORVEK_PREVIEW("onboarding-3") { return slide(preview, 2); }
ZORVEK_PREVIEW("onboarding-4") { return slide(preview, 3); }
ZORVEK_PREVIEW("onboarding-5") { return slide(preview, 4); }
// The wide form needs a window at least 1024 wide; narrower it shows the entry buttons.
ZORVEK_PREVIEW("login") {
  useLanguage(preview);
  return new LoginScreen(*preview.container);
}

// A narrow window with the sign-in sheet open over the hero.
ZORVEK_PREVIEW("login-sheet") {
  useLanguage(preview);
  auto* screen = new LoginScreen(*preview.container);
  QTimer::singleShot(0, screen, [screen] {
    if (auto* open = screen->findChild<QPushButton*>("openSignInButton"); open && open->isVisible()) open->click();
  });
  return screen;
}

ZORVEK_PREVIEW("recovery-step1") { return new ForgotPasswordScreen(*preview.container); }

ZORVEK_PREVIEW("recovery-step2") {
  auto services = makeApplicationShellServices(*preview.container);
  services->forgotPassword = codeSent;
  preview.container->overrideWithValue(shellServicesProvider, services);
  auto* screen = new ForgotPasswordScreen(*preview.container);
  screen->findChild<QLineEdit*>("phoneField")->setText("0712345678");
  screen->findChild<QPushButton*>("sendResetCodeButton")->click();
  return screen;
}
