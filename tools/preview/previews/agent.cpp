// Pictures of the agent's workspace: the home, each step of a business's registration for its
// owner, and each step of the owner's password reset.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "platform/provider_container.h"
#include "preview_registry.h"
#include "screens/agent/agent_home_screen.h"
#include "screens/agent/agent_register_entity_screen.h"
#include "screens/agent/agent_reset_password_screen.h"
#include "services/api_client.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "widgets/registration/business_type_dropdown.h"
#include "widgets/registration/option_dropdown.h"
#include "widgets/registration/region_dropdown.h"

namespace {

// A server on loopback that answers every agent call with success.
FakeServer& agentServer() {
  static FakeServer server;
  static const bool scripted = [] {
    const QString base = "/api/v1/agents/entities";
    server.onJson("POST", base + "/forgot-password", 200, QJsonObject{{"message", "sent"}});
    server.onJson("POST", base + "/reset-password", 200, QJsonObject{{"message", "reset"}});
    server.onJson("POST", base + "/register/request-otp", 200, QJsonObject{{"expires_in", 300}, {"resend_in", 60}});
    server.onJson("POST", base + "/register/verify-otp", 200,
                  QJsonObject{{"expires_in", 300}, {"verification_token", "preview-token"}});
    // A business registered with a phone number only.
    server.onJson("POST", base + "/register", 201,
                  QJsonObject{{"tenant_id", "t-1"},
                              {"tenant_name", "Duka la Zawadi"},
                              {"subdomain", "duka-la-zawadi"},
                              {"owner_id", "u-1"},
                              {"owner_name", "Zawadi Mrema"},
                              {"owner_email", QJsonValue::Null},
                              {"owner_phone_number", "+255712345678"}});
    return true;
  }();
  (void)scripted;
  return server;
}

void useAgentServer(const PreviewContext& preview) {
  preview.container->overrideWithValue(
      apiClientOptionsProvider,
      std::make_shared<ApiClient::Options>(
          ApiClient::Options{agentServer().baseUrl(), std::chrono::seconds(2), std::chrono::seconds(2)}));
}

// The picture is taken right after the preview returns: wait here (at most 3 s) for `done`.
void waitFor(const std::function<bool()>& done, int atMostMs = 3000) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < atMostMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A page only acts on answers while it is shown: the steps run in a window of the preview's own
// (the pickers' sheets need one too), and the finished page moves into the picture.
class Stage {
 public:
  Stage(QWidget* page, int width) : page_(page) {
    auto* column = new QVBoxLayout(&window_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
    window_.resize(width, 900);
    window_.show();
    QCoreApplication::processEvents();
  }
  // The page in a holder of its own for the picture; the stage is done.
  QWidget* finish() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page_);
    page_->show();
    return holder;
  }
  QWidget* window() { return &window_; }

 private:
  QWidget window_;
  QWidget* page_;
};

void type(QWidget* screen, const char* field, const QString& text) {
  screen->findChild<QLineEdit*>(field)->setText(text);
}

AgentResetPasswordScreen* resetAtStep2(const PreviewContext& preview, Stage*& stage) {
  useAgentServer(preview);
  auto* screen = new AgentResetPasswordScreen(*preview.container);
  stage = new Stage(screen, preview.width);
  type(screen, "agentResetPhoneField", "0712 345 678");
  screen->findChild<QPushButton*>("agentSendResetCodeButton")->click();
  waitFor([screen] { return screen->step() == AgentResetPasswordScreen::Step::reset; });
  return screen;
}

AgentRegisterEntityScreen* registerAt(const PreviewContext& preview, AgentRegisterEntityScreen::Step step,
                                      Stage*& stage) {
  useAgentServer(preview);
  auto* screen = new AgentRegisterEntityScreen(*preview.container);
  stage = new Stage(screen, preview.width);
  if (step == AgentRegisterEntityScreen::Step::channel) return screen;
  type(screen, "agentRegisterPhoneField", "0712 345 678");
  screen->findChild<QPushButton*>("agentSendCodeButton")->click();
  waitFor([screen] { return screen->step() == AgentRegisterEntityScreen::Step::otp; });
  if (step == AgentRegisterEntityScreen::Step::otp) return screen;
  // Five digits typed, the sixth sends the code.
  auto* code = screen->findChild<QWidget*>("agentOtpInput")->findChild<QLineEdit*>();
  code->setFocus();
  for (const QChar digit : QStringLiteral("135790")) {
    code->insert(digit);
    emit code->textEdited(code->text());
  }
  waitFor([screen] { return screen->step() == AgentRegisterEntityScreen::Step::details; });
  return screen;
}

}  // namespace

ZORVEK_PREVIEW("agent-register-contact") { return new AgentRegisterEntityScreen(*preview.container); }
ZORVEK_PREVIEW("agent-register-code") {
  Stage* stage = nullptr;
  registerAt(preview, AgentRegisterEntityScreen::Step::otp, stage);
  QWidget* picture = stage->finish();
  delete stage;
  return picture;
}
// The details with the checks' messages after a press with a one-letter name.
ZORVEK_PREVIEW("agent-register-details") {
  Stage* stage = nullptr;
  auto* screen = registerAt(preview, AgentRegisterEntityScreen::Step::details, stage);
  type(screen, "agentBusinessNameField", "D");
  screen->findChild<QPushButton*>("agentRegisterButton")->click();
  QWidget* picture = stage->finish();
  delete stage;
  return picture;
}
// The pickers answer through their sheets, which need a window: the steps run in one of the
// preview's own, and the finished screen moves into the picture.
ZORVEK_PREVIEW("agent-register-done") {
  Stage* stage = nullptr;
  auto* screen = registerAt(preview, AgentRegisterEntityScreen::Step::details, stage);
  QWidget& host = *stage->window();
  type(screen, "agentBusinessNameField", "Duka la Zawadi");
  type(screen, "agentOwnerNameField", "Zawadi Mrema");
  type(screen, "agentOwnerPasswordField", "secret1");
  type(screen, "agentConfirmPasswordField", "secret1");
  screen->findChild<BusinessTypeDropdown*>()->openSheet();
  OptionSheetRow* row = nullptr;
  waitFor([&] { return (row = host.findChild<OptionSheetRow*>()) != nullptr; });
  if (row) row->click();
  auto* region = screen->findChild<RegionDropdown*>();
  waitFor([&] { return !host.findChild<OptionSheetRow*>(); }, 500);
  region->setFocus();
  QKeyEvent open(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(region, &open);
  QListWidget* results = nullptr;
  waitFor([&] { return (results = host.findChild<QListWidget*>("searchResults")) && results->count() > 0; });
  if (results) emit results->itemActivated(results->item(0));
  waitFor([&] { return !host.findChild<QListWidget*>("searchResults"); }, 500);
  screen->findChild<QPushButton*>("agentRegisterButton")->click();
  waitFor([screen] { return screen->step() == AgentRegisterEntityScreen::Step::done; });
  QWidget* picture = stage->finish();
  delete stage;
  return picture;
}

ZORVEK_PREVIEW("agent-home") {
  AuthState agent = scripted_session::signedIn(QStringLiteral("agent"));
  agent.user->name = QStringLiteral("Salma Komba");
  installScriptedSession(*preview.container).publish(agent);
  return new AgentHomeScreen(*preview.container);
}

ZORVEK_PREVIEW("agent-reset-step1") { return new AgentResetPasswordScreen(*preview.container); }

ZORVEK_PREVIEW("agent-reset-step2") {
  Stage* stage = nullptr;
  auto* screen = resetAtStep2(preview, stage);
  type(screen, "agentResetCodeField", "12");
  type(screen, "agentResetNewPasswordField", "secret");
  type(screen, "agentResetConfirmPasswordField", "secre");
  // The checks' messages under the fields.
  screen->findChild<QPushButton*>("agentResetPasswordButton")->click();
  QWidget* picture = stage->finish();
  delete stage;
  return picture;
}

ZORVEK_PREVIEW("agent-reset-done") {
  Stage* stage = nullptr;
  auto* screen = resetAtStep2(preview, stage);
  type(screen, "agentResetCodeField", "246810");
  type(screen, "agentResetNewPasswordField", "secret1");
  type(screen, "agentResetConfirmPasswordField", "secret1");
  screen->findChild<QPushButton*>("agentResetPasswordButton")->click();
  waitFor([screen] { return screen->step() == AgentResetPasswordScreen::Step::done; });
  QWidget* picture = stage->finish();
  delete stage;
  return picture;
}
