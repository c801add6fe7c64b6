#pragma once

#include <QString>

#include <memory>

#include "router/back_handler.h"
#include "screens/agent/agent_parts.h"
#include "widgets/page.h"

class AgentService;
class BusyButton;
class FormField;
class QLabel;
class QPushButton;

// "/agent/reset-password": an agent sets a new password for a business owner. The owner's phone
// number or e-mail address gets a reset code, the owner tells the agent the code, the agent types
// it with the new password. Three steps: identifier, code and password, done.
class AgentResetPasswordScreen : public Page, public BackHandler {
  Q_OBJECT
 public:
  enum class Step { identifier, reset, done };
  using IdentifierMode = agent_parts::ContactKind;

  explicit AgentResetPasswordScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~AgentResetPasswordScreen() override;

  Step step() const { return step_; }
  IdentifierMode mode() const { return contact_->kind(); }
  // The number or address the last reset code went to.
  const QString& identifier() const { return identifier_; }

  // The title bar's arrow and the back keys: from the code step back to the identifier step,
  // otherwise close the screen.
  void onBack() override;
  bool handleBack() override;

 protected:
  void onFirstShow() override;

 private:
  void relabel();
  void setStep(Step step);
  void focusFirstField();
  bool validateReset();
  void sendCode();
  void resetPassword();
  void resetFlow();
  void setLoading(bool loading);

  std::shared_ptr<AgentService> service_;
  Step step_ = Step::identifier;
  QString identifier_;
  bool loading_ = false;

  QWidget* steps_;
  QWidget* step1_;
  QWidget* step2_;
  QWidget* done_;
  // identifier step
  QLabel* step1Title_;
  QLabel* step1Text_;
  std::unique_ptr<agent_parts::ContactChoice> contact_;
  BusyButton* sendButton_;
  // code and password step
  QLabel* step2Title_;
  QLabel* step2Text_;
  FormField* code_;
  FormField* newPassword_;
  FormField* confirm_;
  BusyButton* resetButton_;
  // done
  QLabel* doneTitle_;
  QLabel* doneText_;
  QPushButton* resetAnother_;
};
