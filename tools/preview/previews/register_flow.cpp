// The sign-up wizard, one picture per step: the contact step with both contacts and a refused
// request, the code step after a wrong code, the business step with "other" described, and the
// owner step with the server's refusal.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "preview_registry.h"
#include "providers/locale_provider.h"
#include "providers/registration_flow_provider.h"
#include "screens/registration/register_flow_screen.h"
#include "services/auth_service.h"

namespace {

// A flow whose state the preview sets as it likes.
class PreviewFlow : public RegistrationFlowNotifier {
 public:
  using RegistrationFlowNotifier::RegistrationFlowNotifier;
  void force(RegistrationFlowState state) { setState(std::move(state)); }
};

// `errorLater`: the error comes after the step is on screen, as a server's answer does, so the
// picture shows the step growing to take it.
QWidget* wizard(const PreviewContext& preview, RegistrationFlowState state, bool errorLater = false) {
  const QLocale device = preview.swahili ? LocaleNotifier::swahili() : LocaleNotifier::english();
  preview.container->overrideProvider(localeProvider, [device](ProviderContainer& c) {
    return std::make_shared<LocaleNotifier>(c.read(languagePreferenceServiceProvider), device);
  });
  auto flow = std::make_shared<PreviewFlow>(preview.container->read(authServiceProvider), *preview.container);
  preview.container->overrideWithValue<RegistrationFlowNotifier>(registrationFlowProvider, flow);
  RegistrationFlowState withoutError = state;
  withoutError.errorMessage.reset();
  withoutError.errorCode.reset();
  withoutError.errorRetryAfter.reset();
  flow->force(withoutError);
  auto* screen = new RegisterFlowScreen(*preview.container);
  if (errorLater) {
    QTimer::singleShot(0, screen, [flow, state] {
      flow->force(state);
      // The new height climbs one level of layouts per turn of the loop; the picture is taken
      // after a few turns only.
      for (int level = 0; level < 20; ++level) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    });
  } else {
    flow->force(state);  // moving to the step clears an error: set it again
  }
  return screen;
}

RegistrationData contacts() {
  RegistrationData d;
  d.phoneE164 = QStringLiteral("+255712345678");
  d.email = QStringLiteral("neema@duka.co.tz");
  return d;
}

// The owner step filled in and ready to create the account.
RegistrationFlowState ownerFilledIn() {
  RegistrationFlowState s;
  s.step = FlowStep::owner;
  s.data = contacts();
  s.data.ownerName = QStringLiteral("Neema Mushi");
  s.data.password = QStringLiteral("siri-1234");
  s.data.confirmPassword = QStringLiteral("siri-1234");
  s.data.referralSource = QStringLiteral("friend_family");
  return s;
}

}  // namespace

ZORVEK_PREVIEW("register-contact") {
  RegistrationFlowState s;
  s.data = contacts();
  s.errorMessage = QStringLiteral("Too many requests");
  s.errorCode = QStringLiteral("rate_limited");
  s.errorRetryAfter = 45;
  return wizard(preview, s);
}

ZORVEK_PREVIEW("register-code") {
  RegistrationFlowState s;
  s.step = FlowStep::otp;
  s.data = contacts();
  s.resendCooldownSeconds = 60;
  s.errorMessage = QStringLiteral("Invalid code");
  s.errorCode = QStringLiteral("invalid_code");
  return wizard(preview, s);
}

ZORVEK_PREVIEW("register-business") {
  RegistrationFlowState s;
  s.step = FlowStep::business;
  s.data = contacts();
  s.data.businessName = QStringLiteral("Duka la Neema");
  s.data.businessType = QStringLiteral("other");
  s.data.businessTypeOther = QStringLiteral("Vitenge na khanga");
  s.data.region = QStringLiteral("arusha");
  return wizard(preview, s);
}

// The same step with a listed type: no description under the type picker.
ZORVEK_PREVIEW("register-business-type") {
  RegistrationFlowState s;
  s.step = FlowStep::business;
  s.data = contacts();
  s.data.businessName = QStringLiteral("Duka la Neema");
  s.data.businessType = QStringLiteral("retail_shop");
  s.data.region = QStringLiteral("arusha");
  return wizard(preview, s);
}

ZORVEK_PREVIEW("register-owner") {
  RegistrationFlowState s;
  s.step = FlowStep::owner;
  s.data = contacts();
  s.data.ownerName = QStringLiteral("Neema Mushi");
  s.data.password = QStringLiteral("siri-1234");
  s.data.confirmPassword = QStringLiteral("siri-1234");
  s.data.referralSource = QStringLiteral("friend_family");
  s.errorMessage = QStringLiteral("An account with this phone number or email already exists");
  return wizard(preview, s);
}

// The same step when the server's answer comes after it is shown: a lost answer, then a retry
// that says the business may already exist.
ZORVEK_PREVIEW("register-owner-lost-answer") {
  RegistrationFlowState s = ownerFilledIn();
  s.errorMessage = QStringLiteral("Unable to connect. Check your internet connection.");
  return wizard(preview, s, true);
}

ZORVEK_PREVIEW("register-owner-may-exist") {
  RegistrationFlowState s = ownerFilledIn();
  s.errorMessage = RegistrationFlowNotifier::maybeRegisteredText();
  s.errorCode = RegistrationFlowNotifier::maybeRegisteredCode();
  return wizard(preview, s, true);
}
