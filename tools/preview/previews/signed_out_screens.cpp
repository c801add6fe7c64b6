// Pictures of the start-up road: splash, intro slides, sign-in and password recovery.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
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
#include "services/api_client.h"
#include "support/fake_server.h"

namespace {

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
  static FakeServer server;
  server.onJson("POST", "/api/v1/auth/forgot-password", 200, QJsonObject{{"message", "sent"}});
  preview.container->overrideWithValue(apiClientOptionsProvider, std::make_shared<ApiClient::Options>(ApiClient::Options{
                                                                     server.baseUrl(), std::chrono::seconds(2),
                                                                     std::chrono::seconds(2)}));
  auto* screen = new ForgotPasswordScreen(*preview.container);
  screen->findChild<QLineEdit*>("phoneField")->setText("0712345678");
  screen->findChild<QPushButton*>("sendResetCodeButton")->click();
  // The picture is taken right after this returns: wait here (at most 3 s) for the answer.
  QElapsedTimer waited;
  waited.start();
  auto* step2 = screen->findChild<QWidget*>("recoveryStep2");
  while (step2 && step2->isHidden() && waited.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return screen;
}
