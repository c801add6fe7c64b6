#include <QRegularExpression>
#include <QtTest>

#include "providers/auth_provider.h"
#include "providers/staff_provider.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/test_registry.h"

// The demo server's staff routes as the application meets them: the owner invites a member, who
// signs in with the one-time credentials and must change the password first; nobody else may
// manage staff.
class StaffDemoTest : public QObject {
  Q_OBJECT

 private slots:
  void invitedMemberSignsIn() {
    AppWorld w({.demoRoutes = true});
    w.signInAsDemoOwner();
    std::shared_ptr<StaffNotifier> staff = w.container->read(staffProvider);
    const StaffUser made = awaitTask(staff->createStaff(QStringLiteral("Neema Kweka"), {QStringLiteral("sales:view")},
                                                        std::nullopt, std::nullopt, std::nullopt));
    const StaffUser other =
        awaitTask(staff->createStaff(QStringLiteral("Baraka"), {}, std::nullopt, std::nullopt, std::nullopt));
    static const QRegularExpression staffId(QStringLiteral("^STF-[23456789A-HJKMNP-Z]{6}$"));
    QVERIFY(staffId.match(made.staffId.value_or(QString())).hasMatch());
    QVERIFY(made.staffId != other.staffId);
    QVERIFY(made.temporaryPassword.value_or(QString()).size() >= 8);
    QVERIFY(made.temporaryPassword != other.temporaryPassword);
    QVERIFY(made.mustChangePassword);

    awaitTask(staff->load());
    QVERIFY(staff->state().canEditPermissions(made.id));

    AuthNotifier& auth = w.container->read(authProvider);
    awaitTask(auth.logout());
    QVERIFY(awaitTask(auth.login(*made.staffId, *made.temporaryPassword)));
    QVERIFY(auth.state().mustChangePassword);
    // A member may not manage staff.
    try {
      awaitTask(staff->createStaff(QStringLiteral("Someone"), {}, std::nullopt, std::nullopt, std::nullopt));
      QFAIL("a member invited staff");
    } catch (const std::exception&) {
    }
    QCOMPARE(w.server.requestsTo("POST", "/api/v1/users").size(), size_t(3));
  }
};

ZORVEK_TEST(StaffDemoTest);

#include "test_staff_demo.moc"
