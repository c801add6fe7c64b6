#pragma once

#include <QPointer>

#include "providers/registration_flow_provider.h"
#include "router/back_handler.h"
#include "widgets/page.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class StepProgressIndicator;

// The sign-up wizard behind "/register": a header (back arrow, logo, "Step N of 4"), the progress
// bar, the current step, and on the contact step a way to the sign-in screen. Steps change only
// through goTo; each is built anew when shown, from what the flow holds. The flow is dropped when
// the wizard closes, so the next wizard starts afresh.
//
// Back: on the contact step the arrow goes to sign-in and the back keys close the wizard; on the
// other steps both go one step back. While the flow waits for the server, nothing goes back.
class RegisterFlowScreen : public Page, public BackHandler {
  Q_OBJECT
 public:
  explicit RegisterFlowScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~RegisterFlowScreen() override;

  bool handleBack() override;

  void goTo(FlowStep step);
  void advance();
  void back();

  QWidget* currentStep() const { return step_; }

 private:
  void arrowPressed();
  void leaveToLogin();
  void render();

  RegistrationFlowNotifier& flow_;
  QToolButton* back_;
  QLabel* stepLabel_;
  StepProgressIndicator* progress_;
  QWidget* stepHost_;
  QPointer<QWidget> step_;  // the step's frame
  std::optional<FlowStep> built_;
  QWidget* footer_;
  QLabel* footerPrompt_;
  QPushButton* signIn_;
};
