#include <QTest>

#include "app/my_app.h"
#include "router/router_provider.h"
#include "screens/home/setup_checklist_card.h"
#include "screens/services/service_form_screen.h"
#include "screens/shell_fixture.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "support/test_registry.h"

// The application wires the setup checklist's "add service" step to the service form.
class ChecklistServiceStepTest : public QObject {
  Q_OBJECT

 private slots:
  void opensTheFormForAManager_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<bool>("opens");
    QTest::newRow("owner") << "owner" << QStringList() << true;
    QTest::newRow("without the key") << "cashier" << QStringList{"inventory:view"} << false;
  }
  void opensTheFormForAManager() {
    QFETCH(QString, role);
    QFETCH(QStringList, permissions);
    QFETCH(bool, opens);
    ShellWorld w;
    installScriptedSession(w.c()).publish(scripted_session::signedIn(role, permissions));
    // Signed in as the router's redirect reads it, so the form's route is let through.
    w.store->setValue(QStringLiteral("access_token"), QStringLiteral("token-1"));
    MyApp root(w.c());
    AppRouter& router = w.c().read(routerProvider);
    router.start();
    QVERIFY(waitUntil([&] { return router.navigator()->top() != nullptr; }));
    const int depth = router.navigator()->depth();

    const SetupChecklistPages& pages = w.c().read(setupChecklistPagesProvider);
    QVERIFY(pages.openNewService);
    pages.openNewService(&root);
    // The form's route passes the router's redirect first.
    if (opens) QVERIFY(waitUntil([&] { return router.navigator()->depth() == depth + 1; }));
    QCoreApplication::processEvents();
    QCOMPARE(router.navigator()->depth(), depth + (opens ? 1 : 0));
    QCOMPARE(qobject_cast<ServiceFormScreen*>(router.navigator()->top()->page.data()) != nullptr, opens);
  }
};

ZORVEK_TEST(ChecklistServiceStepTest);

#include "test_checklist_service_step.moc"
