// Pictures of the agent's workspace: the home and each step of the owner's password reset.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "platform/provider_container.h"
#include "preview_registry.h"
#include "screens/agent/agent_home_screen.h"
#include "screens/agent/agent_reset_password_screen.h"
#include "services/api_client.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"

namespace {

// A server on loopback that answers every agent call with success.
FakeServer& agentServer() {
  static FakeServer server;
  static const bool scripted = [] {
    const QString base = "/api/v1/agents/entities";
    server.onJson("POST", base + "/forgot-password", 200, QJsonObject{{"message", "sent"}});
    server.onJson("POST", base + "/reset-password", 200, QJsonObject{{"message", "reset"}});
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
void waitFor(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void type(QWidget* screen, const char* field, const QString& text) {
  screen->findChild<QLineEdit*>(field)->setText(text);
}

AgentResetPasswordScreen* resetAtStep2(const PreviewContext& preview) {
  useAgentServer(preview);
  auto* screen = new AgentResetPasswordScreen(*preview.container);
  type(screen, "agentResetPhoneField", "0712 345 678");
  screen->findChild<QPushButton*>("agentSendResetCodeButton")->click();
  waitFor([screen] { return screen->step() == AgentResetPasswordScreen::Step::reset; });
  return screen;
}

}  // namespace

ZORVEK_PREVIEW("agent-home") {
  AuthState agent = scripted_session::signedIn(QStringLiteral("agent"));
  agent.user->name = QStringLiteral("Salma Komba");
  installScriptedSession(*preview.container).publish(agent);
  return new AgentHomeScreen(*preview.container);
}

ZORVEK_PREVIEW("agent-reset-step1") { return new AgentResetPasswordScreen(*preview.container); }

ZORVEK_PREVIEW("agent-reset-step2") {
  auto* screen = resetAtStep2(preview);
  type(screen, "agentResetCodeField", "12");
  type(screen, "agentResetNewPasswordField", "secret");
  type(screen, "agentResetConfirmPasswordField", "secre");
  // The checks' messages under the fields.
  screen->findChild<QPushButton*>("agentResetPasswordButton")->click();
  return screen;
}

ZORVEK_PREVIEW("agent-reset-done") {
  auto* screen = resetAtStep2(preview);
  type(screen, "agentResetCodeField", "246810");
  type(screen, "agentResetNewPasswordField", "secret1");
  type(screen, "agentResetConfirmPasswordField", "secret1");
  screen->findChild<QPushButton*>("agentResetPasswordButton")->click();
  waitFor([screen] { return screen->step() == AgentResetPasswordScreen::Step::done; });
  return screen;
}
