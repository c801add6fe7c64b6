// Pictures of the start-up road: splash, intro slides, sign-in and password recovery.
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/provider_container.h"
#include "preview_registry.h"
#include "providers/onboarding_step_provider.h"
#include "screens/forgot_password_screen.h"
#include "screens/login_screen.h"
#include "screens/onboarding_screen.h"
#include "screens/shell_style.h"
#include "screens/splash_screen.h"
#include "services/shell_services.h"

namespace {

QCoro::Task<void> codeSent(QString) { co_return; }

QWidget* slide(const PreviewContext& preview, int index) {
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
ZORVEK_PREVIEW("login") { return new LoginScreen(*preview.container); }

// The form as it stands in the sheet of a narrow window.
ZORVEK_PREVIEW("login-sheet") {
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  auto* sheet = new LoginSheet(*preview.container, false, page);
  sheet->setAutoFillBackground(true);
  layout->addWidget(sheet);
  return page;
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
