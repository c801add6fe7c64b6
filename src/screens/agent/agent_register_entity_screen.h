#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "models/agent_models.h"
#include "router/back_handler.h"
#include "screens/agent/agent_parts.h"
#include "widgets/page.h"

class AgentService;
class BusinessTypeDropdown;
class BusyButton;
class FormField;
class OtpInput;
class QFrame;
class OtpResendTimer;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RegionDropdown;
class RetryKeys;
class StepProgressIndicator;

// "/agent/register-entity": an agent registers a new business for its owner. The owner's phone or
// e-mail gets a one-time code, the owner tells the agent the code, the agent fills in the business
// and the owner's password. Four steps: contact, code, details, done.
class AgentRegisterEntityScreen : public Page, public BackHandler {
  Q_OBJECT
 public:
  enum class Step { channel, otp, details, done };
  using Channel = agent_parts::ContactKind;

  explicit AgentRegisterEntityScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~AgentRegisterEntityScreen() override;

  Step step() const { return step_; }
  Channel channel() const { return contact_->kind(); }
  // The normalised number or address the last code went to.
  const QString& destination() const { return destination_; }
  const QString& code() const { return code_; }
  bool isLoading() const { return loading_; }

  // The title bar's arrow and the back keys: from the code step to the contact step, from the
  // details to the code step, otherwise close the screen.
  void onBack() override;
  bool handleBack() override;

 protected:
  void onFirstShow() override;

 private:
  void relabel();
  void channelChanged();
  void setStep(Step step);
  void focusFirstField();
  void buildCodeParts();
  bool validateDetails();
  void setLoading(bool loading);
  void showResult();

  // Each handles its own failures (a toast), so nothing a caller awaits ever throws.
  QCoro::Task<> requestOtp(bool resend = false);
  QCoro::Task<> verifyOtp();
  QCoro::Task<> submitRegister();
  void resetFlow();
  void showError(std::exception_ptr error);
  // Says that the business may already exist (a registration pressed again after a lost answer,
  // refused for its spent verification), or takes the notice away.
  void showMaybeRegistered(bool shown);

  std::shared_ptr<AgentService> service_;
  Step step_ = Step::channel;
  QString code_;
  QString destination_;
  qint64 resendWait_ = 60;
  std::optional<QString> verificationToken_;
  std::optional<QString> businessType_;
  std::optional<QString> region_;
  bool loading_ = false;
  std::optional<AgentEntityRegisterResult> result_;
  // The key of a registration whose answer was lost, kept for the same registration pressed again.
  std::shared_ptr<RetryKeys> retryKeys_;
  // A registration went out and got no answer: the server may hold the business.
  bool answerLost_ = false;

  StepProgressIndicator* progress_;
  QWidget* steps_;
  QWidget* channelStep_;
  QWidget* otpStep_;
  QWidget* detailsStep_;
  QWidget* doneStep_;
  // contact
  QLabel* channelTitle_;
  QLabel* channelText_;
  std::unique_ptr<agent_parts::ContactChoice> contact_;
  BusyButton* sendButton_;
  // code
  QLabel* otpTitle_;
  QLabel* otpText_;
  QVBoxLayout* codeParts_;
  OtpInput* otpInput_ = nullptr;
  OtpResendTimer* resendTimer_ = nullptr;
  BusyButton* verifyButton_;
  // details
  QLabel* detailsTitle_;
  FormField* businessName_;
  FormField* ownerName_;
  FormField* otherContact_;
  QLabel* businessTypeLabel_;
  BusinessTypeDropdown* businessTypeDropdown_;
  FormField* businessOther_;
  QLabel* regionLabel_;
  RegionDropdown* regionDropdown_;
  FormField* password_;
  FormField* confirm_;
  QFrame* maybeRegistered_;
  QLabel* maybeRegisteredText_;
  QPushButton* backHome_;
  BusyButton* registerButton_;
  // done
  QLabel* doneTitle_;
  QLabel* resultName_;
  QLabel* resultSubdomain_;
  QLabel* resultOwner_;
  QLabel* resultContact_;
  QPushButton* registerAnother_;
};
