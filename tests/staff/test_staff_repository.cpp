/*
 * Exercises the staff cache through StaffRepository on the database file that AppWorld provides,
 * and checks the fixed permission catalogue. Each test builds its own AppWorld, so the cache
 * starts empty, as the first assertion of the ordering test shows. Writes go through upsertFromApi
 * and reads through getStaff; one test goes beneath the repository to the DAO's upsertStaff to
 * show how a companion that omits columns merges with the stored row.
 */
#include <QtTest>

#include "constants/permissions.h"
#include "repositories/staff_repository.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

// Leaves every optional field at its default, so a record built here stands for a server answer
// that sends nothing beyond id, name and role.
StaffUser member(const QString& id, const QString& name) {
  StaffUser m;
  m.id = id;
  m.name = name;
  m.role = QStringLiteral("staff");
  return m;
}

// Keeps getStaff's order so the tests can assert sorting.
QStringList names(const QList<StaffUser>& members) {
  QStringList list;
  for (const StaffUser& m : members) list << m.name;
  return list;
}

}  // namespace

// The staff cache on a real database file, and the permission catalogue.
class StaffRepositoryTest : public QObject {
  Q_OBJECT

 private slots:
  void ordersByNameCapitalsFirst() {
    AppWorld w;
    StaffRepository& repo = w.container->read(staffRepositoryProvider);
    QCOMPARE(awaitTask(repo.getStaff()).size(), 0);
    awaitTask(repo.upsertFromApi(lastingSession(), {member("u1", "alpha"), member("u2", "beta"), member("u3", "Zeta")}));
    // Capitals sort before lowercase, as in a case-sensitive comparison, so "Zeta" comes ahead of
    // "alpha".
    QCOMPARE(names(awaitTask(repo.getStaff())), (QStringList{"Zeta", "alpha", "beta"}));
  }

  // Every column is written: what the server no longer sends is cleared, the flags and role
  // follow, and the later of two entries for one id wins.
  void storesTheServersValuesWhole() {
    AppWorld w;
    StaffRepository& repo = w.container->read(staffRepositoryProvider);
    StaffUser full = member("u1", "Juma");
    full.email = "juma@duka.co.tz";
    full.phoneNumber = "255712345678";
    full.staffId = "STF-7K3M9Q";
    full.branchId = "b-1";
    full.mustChangePassword = true;
    awaitTask(repo.upsertFromApi(lastingSession(), {full}));
    // Confirms the full record landed before it is overwritten.
    QCOMPARE(awaitTask(repo.getStaff()).first().staffId, std::optional<QString>("STF-7K3M9Q"));

    StaffUser bare = member("u1", "Juma Said");
    bare.isActive = false;
    StaffUser earlier = member("u2", "Earlier");
    StaffUser later = member("u2", "Later");
    later.role = QStringLiteral("owner");
    // One batch does two things: it overwrites u1 with empty optionals, and it carries two entries
    // for u2, of which only the later should survive.
    awaitTask(repo.upsertFromApi(lastingSession(), {bare, earlier, later}));
    const QList<StaffUser> stored = awaitTask(repo.getStaff());
    // Two rows, not three, because the duplicate id collapsed; they are listed in name order.
    QCOMPARE(names(stored), (QStringList{"Juma Said", "Later"}));
    const StaffUser& juma = stored.first();
    // nullopt shows that absent values are written as cleared, not skipped.
    QCOMPARE(juma.email, std::nullopt);
    QCOMPARE(juma.phoneNumber, std::nullopt);
    QCOMPARE(juma.staffId, std::nullopt);
    QCOMPARE(juma.branchId, std::nullopt);
    QVERIFY(!juma.isActive);
    // member() leaves the flag false, so the true stored earlier is cleared.
    QVERIFY(!juma.mustChangePassword);
    QCOMPARE(stored.last().role, QStringLiteral("owner"));

    // An empty list changes nothing.
    awaitTask(repo.upsertFromApi(lastingSession(), {}));
    QCOMPARE(names(awaitTask(repo.getStaff())), (QStringList{"Juma Said", "Later"}));
  }

  // A record that leaves columns out (not what the repository writes, but what the store allows)
  // sets only the columns it gives, beside members written whole in the same batch.
  void recordThatLeavesColumnsOutKeepsTheirStoredValues() {
    AppWorld w;
    StaffRepository& repo = w.container->read(staffRepositoryProvider);
    StaffUser juma = member("u1", "Juma");
    juma.email = "juma@duka.co.tz";
    juma.branchId = "b-1";
    awaitTask(repo.upsertFromApi(lastingSession(), {juma}));

    // The companion names only id, name and role, so every other column is left unset for this
    // row.
    const LocalStaffMembersCompanion renameOnly{
        .id = QStringLiteral("u1"), .name = QStringLiteral("Juma Said"), .role = QStringLiteral("owner")};
    // toCompanion fills every column, stamped with the current time.
    const LocalStaffMembersCompanion whole = StaffRepository::toCompanion(member("u2", "Asha"), QDateTime::currentDateTime());
    awaitTask(w.container->read(staffDaoProvider).upsertStaff(lastingSession(), {renameOnly, whole}));

    const QList<StaffUser> stored = awaitTask(repo.getStaff());
    QCOMPARE(names(stored), (QStringList{"Asha", "Juma Said"}));
    // Email and branch survive from the first write because the rename-only companion left them
    // out, while its role still replaced "staff".
    QCOMPARE(stored.last().email, std::optional<QString>("juma@duka.co.tz"));
    QCOMPARE(stored.last().branchId, std::optional<QString>("b-1"));
    QCOMPARE(stored.last().role, QStringLiteral("owner"));
  }

  // Neither permissions nor a temporary password reach the cache.
  void keepsNoSecretsOrPermissions() {
    AppWorld w;
    StaffRepository& repo = w.container->read(staffRepositoryProvider);
    StaffUser invited = member("u1", "Neema");
    invited.permissions = {"sales:view", "reports:view"};
    invited.temporaryPassword = "Tmp-9xQ4rT2z";
    awaitTask(repo.upsertFromApi(lastingSession(), {invited}));
    const StaffUser back = awaitTask(repo.getStaff()).first();
    // An empty list shows that the two keys sent were never stored.
    QCOMPARE(back.permissions, QStringList());
    QCOMPARE(back.temporaryPassword, std::nullopt);
    // Reads the raw database file and its write-ahead log; a file that cannot be opened, such as a
    // log not yet created, is skipped.
    for (const QString& path : {w.path, w.path + QStringLiteral("-wal")}) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) QVERIFY2(!file.readAll().contains("Tmp-9xQ4rT2z"), qPrintable(path));
    }
  }

  void catalogue() {
    const QList<PermissionGroup>& groups = permissionGroups();
    QStringList titles;
    for (const PermissionGroup& g : groups) titles << g.title;
    QCOMPARE(titles, (QStringList{"Sales", "Inventory", "Expenses", "Catalog", "Other"}));
    QCOMPARE(permissionKeys(),
             (QStringList{"sales:view", "sales:record", "inventory:view", "inventory:record", "expenses:view",
                          "expenses:record", "products:manage", "services:manage", "customers:manage",
                          "reports:view"}));
    // By the titles above, index 3 is the Catalog group and index 1 is the Inventory group.
    QCOMPARE(groups[3].options.first().label, QStringLiteral("Manage products"));
    QCOMPARE(groups[1].options.first().label, QStringLiteral("View stock & movements"));
  }
};

ZORVEK_TEST(StaffRepositoryTest);

#include "test_staff_repository.moc"
