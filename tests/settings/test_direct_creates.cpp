#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <exception>
#include <memory>

#include "providers/branch_creator.h"
#include "providers/inventory_provider.h"
#include "providers/staff_provider.h"
#include "providers/tax_rate_provider.h"
#include "services/service_error.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

// A create a person presses on a page of its own each time (a new notifier for the pages that
// hold one), over the demo server: the id of what it made.
QCoro::Task<QString> press(ProviderContainer* c, QString kind) {
  if (kind == QLatin1String("product category")) {
    auto creating = c->read(categoryCreatorProvider).create(QStringLiteral("Vinywaji Baridi"));
    const Category made = co_await std::move(creating).unguarded();
    co_return made.id;
  }
  if (kind == QLatin1String("staff invitation")) {
    std::shared_ptr<StaffNotifier> page = c->read(staffProvider);
    auto creating = page->createStaff(QStringLiteral("Neema Kweka"), {QStringLiteral("sales:view")},
                                      QStringLiteral("neema@duka.co.tz"), std::nullopt, std::nullopt);
    const StaffUser made = co_await std::move(creating);
    co_return made.id;
  }
  if (kind == QLatin1String("branch")) {
    auto creating = c->read(branchCreatorProvider).create(QStringLiteral("Sinza"), QStringLiteral("SIN"),
                                                          QStringLiteral("Shekilango"));
    const Branch made = co_await std::move(creating);
    co_return made.id;
  }
  std::shared_ptr<TaxRateNotifier> page = c->read(taxRateProvider);
  const OrderedJsonObject body{{QStringLiteral("name"), QStringLiteral("Ushuru wa Huduma")},
                               {QStringLiteral("rate"), 5},
                               {QStringLiteral("is_default"), false},
                               {QStringLiteral("is_active"), true}};
  auto creating = page->save(std::nullopt, body);
  const TaxRate made = co_await std::move(creating);
  co_return made.id;
}

// The device's copy, read as its page reads it; empty when it is the server's.
QCoro::Task<> readAsThePageDoes(ProviderContainer* c, QString kind) {
  if (kind == QLatin1String("staff invitation")) {
    std::shared_ptr<StaffNotifier> page = c->read(staffProvider);
    auto loading = page->load();
    co_await std::move(loading);
  } else if (kind == QLatin1String("tax rate")) {
    std::shared_ptr<TaxRateNotifier> page = c->read(taxRateProvider);
    auto loading = page->load();
    co_await std::move(loading);
  }
}

QStringList keysSent(const FakeServer& server, const QString& path) {
  QStringList keys;
  for (const RecordedRequest& r : server.requestsTo("POST", path)) keys << r.header("X-Idempotency-Key");
  return keys;
}

int countNamed(AppWorld& w, const QString& collection, const QString& name) {
  return w.demo.with([&](QJsonObject& d) {
    int n = 0;
    for (const QJsonValue& record : d.value(collection).toArray()) n += record.toObject().value("name") == name;
    return n;
  });
}

}  // namespace

// The creates a person can press again (a category, a staff invitation, a branch, a tax rate):
// when the server stored one but its answer was lost, the next press of the same values goes out
// with the same key and the server, which de-duplicates by it, makes it once.
class DirectCreatesTest : public QObject {
  Q_OBJECT

 private slots:
  void pressedAgainAfterALostAnswer_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localTable");  // empty: the page keeps no copy
    QTest::newRow("product category") << "product category" << "/api/v1/inventory/categories" << "categories"
                                      << "Vinywaji Baridi" << "local_product_categories";
    QTest::newRow("staff invitation") << "staff invitation" << "/api/v1/users" << "users" << "Neema Kweka"
                                      << "local_staff_members";
    QTest::newRow("branch") << "branch" << "/api/v1/branches" << "branches" << "Sinza" << "";
    QTest::newRow("tax rate") << "tax rate" << "/api/v1/accounting/tax-rates" << "tax_rates"
                              << "Ushuru wa Huduma" << "local_tax_rates";
  }
  void pressedAgainAfterALostAnswer() {
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, collection);
    QFETCH(QString, name);
    QFETCH(QString, localTable);
    AppWorld w({.demoRoutes = true});
    w.signInAsDemoOwner();
    // No pass of the sign-in's is still pulling: a copy stored below comes from the answer.
    SyncEngine& engine = w.container->read(syncEngineProvider);
    QVERIFY(waitUntil([&] { return !engine.isFlushing(); }));
    w.server.setIdempotencyDedup(true);
    w.server.setLoseAnswersTo("POST", path, true);
    try {
      awaitTask(press(w.container.get(), kind));
      QFAIL("the lost answer read as an answer");
    } catch (...) {
      QVERIFY(failedWithoutAnswer(std::current_exception()));
    }
    QCOMPARE(countNamed(w, collection, name), 1);

    w.server.setLoseAnswersTo("POST", path, false);
    QString made;
    try {
      made = awaitTask(press(w.container.get(), kind));
    } catch (const std::exception& e) {
      QFAIL(qPrintable(QStringLiteral("pressed again, it failed: ") + QString::fromUtf8(e.what())));
    }
    QCOMPARE(countNamed(w, collection, name), 1);
    QVERIFY(w.demoIds(collection).contains(made));
    // Stored from the answer: the device's copy holds it before any read of the list.
    if (!localTable.isEmpty()) QVERIFY(w.localIds(localTable).contains(made));
    const QStringList keys = keysSent(w.server, path);
    QVERIFY(!keys.first().isEmpty());
    QCOMPARE(keys.count(keys.first()), keys.size());

    if (kind == QLatin1String("product category"))
      w.syncOnce();
    else
      awaitTask(readAsThePageDoes(w.container.get(), kind));
    if (!localTable.isEmpty()) {
      const QString difference = w.differenceFromDemo(localTable, collection);
      QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Answered: the same values pressed once more are a create of their own, under a new key.
    try {
      awaitTask(press(w.container.get(), kind));
    } catch (...) {
      // The demo refuses a second category or branch of the same name or code.
    }
    const QStringList after = keysSent(w.server, path);
    QVERIFY(after.size() > keys.size());
    QVERIFY(after.last() != keys.first());
  }
};

ZORVEK_TEST(DirectCreatesTest);

#include "test_direct_creates.moc"
