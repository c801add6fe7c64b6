#include <QLabel>
#include <QTest>

#include "platform/provider_container.h"
#include "app/app_routes.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/settings/change_password_screen.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

// A stored session that a test changes between navigations.
struct StoreState {
  StoredSession session;
};

// A copy: `co_return store->session` would move the stored role out.
QCoro::Task<StoredSession> readFrom(std::shared_ptr<StoreState> store) {
  StoredSession session = store->session;
  co_return session;
}

// "forced = true" or "forced = false" for the password page, empty for any other page.
QString detailOf(QWidget* page) {
  auto* screen = qobject_cast<ChangePasswordScreen*>(page);
  return screen ? QStringLiteral("forced = ") + (screen->isForced() ? "true" : "false") : QString();
}

}  // namespace

class AppRoutesTest : public QObject {
  Q_OBJECT
 private slots:
  void redirect_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("role");  // empty: none stored
    QTest::addColumn<bool>("mustChange");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("target");  // empty: the navigation goes through

    // Signed out: only the five public paths.
    for (const char* open : {"/", "/onboarding", "/login", "/register", "/forgot-password"})
      QTest::addRow("out %s", open) << false << "" << false << open << "";
    for (const char* closed : {"/home", "/sales/new", "/agent", "/change-password", "/nowhere"})
      QTest::addRow("out %s", closed) << false << "" << false << closed << "/login";
    // A stored role without a token still counts as signed out.
    QTest::newRow("role without token") << false << "agent" << false << "/agent" << "/login";

    // Forced password change, for every role, everywhere but the change screen.
    for (const char* role : {"owner", "staff", "agent"}) {
      QTest::addRow("%s forced /home", role) << true << role << true << "/home" << "/change-password?forced=true";
      QTest::addRow("%s forced /", role) << true << role << true << "/" << "/change-password?forced=true";
      QTest::addRow("%s forced /agent", role) << true << role << true << "/agent" << "/change-password?forced=true";
      QTest::addRow("%s forced change", role) << true << role << true << "/change-password" << "";
    }

    // Agents are kept out of home, intro slides and sign-up only.
    QTest::newRow("agent /home") << true << "agent" << false << "/home" << "/agent";
    QTest::newRow("agent /onboarding") << true << "agent" << false << "/onboarding" << "/agent";
    QTest::newRow("agent /register") << true << "agent" << false << "/register" << "/agent";
    QTest::newRow("agent /agent") << true << "agent" << false << "/agent" << "";
    QTest::newRow("agent /agent/register-entity") << true << "agent" << false << "/agent/register-entity" << "";
    QTest::newRow("agent /login") << true << "agent" << false << "/login" << "";
    QTest::newRow("agent /") << true << "agent" << false << "/" << "";
    QTest::newRow("agent /sales/new") << true << "agent" << false << "/sales/new" << "";

    // Everybody else is kept out of the agent routes only.
    for (const char* role : {"owner", "staff"}) {
      QTest::addRow("%s /agent", role) << true << role << false << "/agent" << "/home";
      QTest::addRow("%s /agent/reset-password", role) << true << role << false << "/agent/reset-password" << "/home";
      QTest::addRow("%s /agents", role) << true << role << false << "/agents" << "";
      QTest::addRow("%s /home", role) << true << role << false << "/home" << "";
      QTest::addRow("%s /onboarding", role) << true << role << false << "/onboarding" << "";
      QTest::addRow("%s /login", role) << true << role << false << "/login" << "";
    }

    // The owner's pages are the role "owner"'s alone; everybody else goes to their home.
    for (const char* page : {"/staff", "/staff/invite", "/audit-logs", "/audit-logs/a%2Fb", "/branches"}) {
      QTest::addRow("owner %s", page) << true << "owner" << false << page << "";
      QTest::addRow("staff %s", page) << true << "staff" << false << page << "/home";
      QTest::addRow("super_admin %s", page) << true << "super_admin" << false << page << "/home";
      QTest::addRow("Owner capitalised %s", page) << true << "Owner" << false << page << "/home";
      QTest::addRow("no role %s", page) << true << "" << false << page << "/home";
      QTest::addRow("agent %s", page) << true << "agent" << false << page << "/agent";
      QTest::addRow("staff forced %s", page) << true << "staff" << true << page << "/change-password?forced=true";
    }
    for (const char* near : {"/staffing", "/branches-map", "/audit-logsx", "/staff/invite/x"})
      QTest::addRow("staff %s", near) << true << "staff" << false << near << "";
    QTest::newRow("Agent capitalised is not an agent") << true << "Agent" << false << "/agent" << "/home";
    QTest::newRow("no role stored") << true << "" << false << "/agent" << "/home";
  }

  void redirect() {
    QFETCH(bool, signedIn);
    QFETCH(QString, role);
    QFETCH(bool, mustChange);
    QFETCH(QString, path);
    QFETCH(QString, target);
    StoredSession session{signedIn, role.isEmpty() ? std::nullopt : std::optional<QString>(role), mustChange};
    const auto result = SessionRedirect::redirectFor(path, session);
    QCOMPARE(result.value_or(QString()), target);
    // Every target passes the rules unchanged: one redirect per navigation.
    if (result) {
      const QString targetPath = result->section('?', 0, 0);
      QVERIFY(!SessionRedirect::redirectFor(targetPath, session).has_value());
    }
  }

  // Every builder that places an id in a path encodes it as one segment: whatever the id holds,
  // the real router matches the builder's pattern and hands the page the id unchanged.
  void idBuildersReachTheirPageWithTheIdWhole_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("plain") << QStringLiteral("7f3a-19");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("question mark") << QStringLiteral("x?forced=true");
    QTest::newRow("space and hash") << QStringLiteral("order 12#3");
    QTest::newRow("percent") << QStringLiteral("50%off");
    QTest::newRow("non-ASCII") << QStringLiteral("mkate-wa-ng\u2019ombe-\u00e9t\u00e9");
    QTest::newRow("dots") << QStringLiteral("..");
  }
  void idBuildersReachTheirPageWithTheIdWhole() {
    QFETCH(QString, id);
    const struct {
      QString (*build)(const QString&);
      const char* pattern;
    } builders[] = {
        {&Routes::saleOrder, "/sales/orders/:id"},         {&Routes::editCustomer, "/customers/:id/edit"},
        {&Routes::product, "/inventory/products/:id"},     {&Routes::editProduct, "/inventory/products/:id/edit"},
        {&Routes::invoice, "/invoices/:id"},               {&Routes::editExpense, "/expenses/:id/edit"},
        {&Routes::editService, "/services/:id/edit"},
        {&Routes::dailyReport, "/daily-reports/:id"},      {&Routes::auditLog, "/audit-logs/:id"},
    };
    ProviderContainer container;
    auto store = std::make_shared<StoreState>();
    store->session = {true, QStringLiteral("owner"), false};
    AppRouter router(AppRoutes::routerConfig(container, [store] { return readFrom(store); }));
    for (const auto& b : builders) {
      const QString location = b.build(id);
      QVERIFY2(awaitTask(router.go(location)), qPrintable(location));
      QCOMPARE(router.location(), location);
      QCOMPARE(router.currentState()->pattern, QString::fromLatin1(b.pattern));
      QCOMPARE(router.currentState()->pathParameter("id"), id);
      QVERIFY(router.currentState()->queryParameters.isEmpty());
    }
  }

  // The table through the real router: matching order, arguments and the redirect on the path
  // without its query.
  void routesThroughTheRouter() {
    ProviderContainer container;
    auto store = std::make_shared<StoreState>();
    store->session = {true, QStringLiteral("owner"), false};
    AppRouter router(AppRoutes::routerConfig(container, [store] { return readFrom(store); }));

    QVERIFY(QCoro::waitFor(router.go("/inventory/products/new")));
    QCOMPARE(router.currentState()->pattern, QStringLiteral("/inventory/products/new"));
    QVERIFY(QCoro::waitFor(router.go("/inventory/products/abc")));
    QCOMPARE(router.currentState()->pattern, QStringLiteral("/inventory/products/:id"));
    QCOMPARE(router.currentState()->pathParameter("id"), QStringLiteral("abc"));
    QVERIFY(QCoro::waitFor(router.go("/expenses/42/edit")));
    QCOMPARE(router.currentState()->pattern, QStringLiteral("/expenses/:id/edit"));

    QVERIFY(QCoro::waitFor(router.go("/change-password")));
    QCOMPARE(detailOf(router.navigator()->top()->page), QStringLiteral("forced = false"));
    QVERIFY(QCoro::waitFor(router.go("/change-password?forced=yes")));
    QCOMPARE(detailOf(router.navigator()->top()->page), QStringLiteral("forced = false"));

    // The forced flag set in the store counts from the next navigation on.
    store->session.mustChangePassword = true;
    QVERIFY(QCoro::waitFor(router.go("/home")));
    QCOMPARE(router.location(), QStringLiteral("/change-password?forced=true"));
    QCOMPARE(detailOf(router.navigator()->top()->page), QStringLiteral("forced = true"));

    store->session = {};
    QVERIFY(QCoro::waitFor(router.go("/sales/new")));
    QCOMPARE(router.location(), QStringLiteral("/login"));
    QVERIFY(QCoro::waitFor(router.go("/register")));
    QCOMPARE(router.location(), QStringLiteral("/register"));
  }
};

ZORVEK_TEST(AppRoutesTest);
#include "test_app_routes.moc"
