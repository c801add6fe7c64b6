/*
 * Tests the agent home screen through a router. The agent route opens the real screen, while the
 * register, reset-password and login routes open empty pages that only carry an object name. Each
 * test builds its own world on the demo routes and opens it with open(), optionally in Swahili.
 * The tests then check the greeting, navigation by click or Enter, and sign-out through the auth
 * provider and the stored session.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "providers/auth_provider.h"
#include "router/routes.h"
#include "screens/agent/agent_home_screen.h"
#include "support/await_task.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "support/stored_session.h"

namespace {

// Builds an empty page that only carries an object name, so a route can be reached without
// building its real screen.
QWidget* blank(const QString& name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  return page;
}

struct HomeWorld : ScreenWorld {
  HomeWorld() : ScreenWorld(AppWorld::Options{.demoRoutes = true}) {}

  void open(bool swahili = false) {
    showRouter({{Routes::agent(), [this](const RouteState&) -> QWidget* { return new AgentHomeScreen(*container); }},
                {Routes::agentRegisterEntity(), [](const RouteState&) { return blank("registerStub"); }},
                {Routes::agentResetPassword(), [](const RouteState&) { return blank("resetStub"); }},
                {Routes::login(), [](const RouteState&) { return blank("loginStub"); }}},
               800, swahili);
    // Opening fails the test unless the agent route can be pushed.
    QVERIFY(push(Routes::agent()));
  }
};

}  // namespace

class AgentHomeTest : public QObject {
  Q_OBJECT
 private slots:
  void greetsTheAgentByName() {
    HomeWorld w;
    w.open(/*swahili=*/true);
    QCOMPARE(w.find<QLabel>("agentGreeting")->text(), QString("Habari, Agent"));
    // The screen stays open across the login, so the greeting must follow the auth state.
    QVERIFY(awaitTask(w.container->read(authProvider).login(DemoStore::agentEmail, DemoStore::agentPassword)));
    QCOMPARE(w.find<QLabel>("agentGreeting")->text(), QString("Habari, Salma Komba"));
    QCOMPARE(w.find<QPushButton>("agentSignOutButton")->text(), QString("Toka"));
  }

  void cardsOpenTheirScreensByClickOrEnter() {
    HomeWorld w;
    w.open();
    QTest::mouseClick(w.find<QWidget>("agentRegisterEntityCard"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::agentRegisterEntity(); }));
    w.router().pop();
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::agent(); }));
    auto* reset = w.find<QWidget>("agentResetPasswordCard");
    // Tab focus, as the keyboard would give it, so the Return below goes to the card rather than
    // to whatever held focus.
    reset->setFocus(Qt::TabFocusReason);
    QVERIFY(reset->hasFocus());
    QTest::keyClick(reset, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::agentResetPassword(); }));
  }

  void signOutEndsTheSessionThenGoesToSignIn() {
    HomeWorld w;
    // Signs in before opening, so the sign-out button has a real session to end.
    QVERIFY(awaitTask(w.container->read(authProvider).login(DemoStore::agentEmail, DemoStore::agentPassword)));
    w.open();
    QTest::mouseClick(w.find<QPushButton>("agentSignOutButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::login(); }));
    QVERIFY(!w.container->read(authProvider).state().isAuthenticated);
    // Besides the provider state, the stored access token must be cleared.
    QVERIFY(storedSessionValue(w.store, "access_token").isEmpty());
  }
};

ZORVEK_TEST(AgentHomeTest);
#include "test_agent_home.moc"
