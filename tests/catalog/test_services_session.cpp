#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "sync/sync_engine.h"
#include "services_world.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"

namespace {

// The demo server's service whose name starts with `prefix`, or an empty object.
QJsonObject findService(ServicesWorld& w, const QString& prefix) {
  return w.demo.with([&](QJsonObject& d) {
    for (const QJsonValue& s : d.value("services").toArray())
      if (s.toObject().value("name").toString().startsWith(prefix)) return s.toObject();
    return QJsonObject();
  });
}

}  // namespace

// The services state through its provider: it follows the signed-in account, and what is written
// offline reaches the server once the network returns.
class ServicesSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void anotherAccountStartsFromTheInitialState() {
    ServicesWorld w;
    w.storeSession();
    ScriptedAuthNotifier& session = installScriptedSession(*w.container);
    session.publish(scripted_session::owner());
    w.server.onJson("GET", "/api/v1/services", 200, ServicesWorld::servicePage(1, 2, "Asha"));
    ServicesNotifier& services = w.container->read(servicesProvider);
    QTRY_COMPARE(services.state().services.size(), 2);
    services.setSearchQuery("asha");

    session.publish(AuthState{});  // signed out; the app wipes the local tables
    awaitTask(w.db().wipeAllLocalData());
    QCOMPARE(services.state().isLoading, true);
    QVERIFY(services.state().services.isEmpty());
    QCOMPARE(services.state().searchQuery, QString());
    QCOMPARE(w.server.countOf("GET", "/api/v1/services"), 1);

    w.server.onJson("GET", "/api/v1/services", 200, ServicesWorld::servicePage(10, 3, "Juma"));
    AuthState other = scripted_session::owner();
    other.user->id = QStringLiteral("juma@duka.co.tz");
    other.tenant->id = QStringLiteral("t-2");
    session.publish(other);
    QTRY_COMPARE(services.state().services.size(), 3);
    QCOMPARE(services.state().services.first().name, QString("Juma 010"));
    QCOMPARE(w.server.countOf("GET", "/api/v1/services"), 2);
  }

  // Made offline: a service with an edit and an archive. Once online, the server gets all three
  // under the id it gave the service, and the local row takes that id.
  void offlineServiceReachesTheServerUnderItsServerId() {
    ServicesWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    ServicesNotifier& services = w.container->read(servicesProvider);
    QTRY_VERIFY(!services.state().isLoading);

    w.goOffline();
    OrderedJsonObject made{{"name", "Kupiga pasi"}, {"price", 1200.0}, {"is_active", true}};
    awaitTask(services.createService(made));
    QTRY_COMPARE(w.queue().size(), size_t(1));
    const QString localId = w.queue().front().entityLocalId;
    OrderedJsonObject edit{{"name", "Kupiga pasi nguo"}, {"price", 1500.0}, {"is_active", true}};
    awaitTask(services.updateService(localId, edit));
    awaitTask(services.archiveService(localId));
    w.syncOnce();
    QVERIFY(findService(w, "Kupiga pasi").isEmpty());

    w.server.clearRoutes();  // online again
    installDemoRoutes(w.server, w.demo);
    w.syncOnce();

    const QJsonObject stored = findService(w, "Kupiga pasi");
    const QString serverId = stored.value("id").toString();
    QVERIFY(!serverId.isEmpty());
    QVERIFY(serverId != localId);
    QCOMPARE(stored.value("name").toString(), QString("Kupiga pasi nguo"));
    QCOMPARE(stored.value("price").toDouble(), 1500.0);
    QCOMPARE(stored.value("is_active").toBool(), false);
    QCOMPARE(w.server.countOf("PUT", "/api/v1/services/" + serverId), 1);
    QCOMPARE(w.server.countOf("PATCH", "/api/v1/services/" + serverId + "/archive"), 1);
    QVERIFY(!w.service(localId));
    QVERIFY(w.service(serverId));
    QCOMPARE(w.service(serverId)->isActive, false);
  }
};

ZORVEK_TEST(ServicesSessionTest);

#include "test_services_session.moc"
