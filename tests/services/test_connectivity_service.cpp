/*
 * Tests ConnectivityService against a fake monitor that can hold, release or fail its first check
 * and can push new lists of connection kinds. The service starts offline, asks the monitor once
 * and emits onReconnected only on a move from offline to online, never for a change between
 * connected kinds. The last two tests reach the service and isOnlineProvider through a
 * ProviderContainer with the monitor overridden. They check what views see before and after the
 * first answer.
 */
#include <QSignalSpy>
#include <QTest>

#include "services/connectivity_service.h"
#include "support/fake_connectivity_monitor.h"
#include "support/test_env.h"
#include "support/test_registry.h"

using K = ConnectionKind;
using Kinds = QList<ConnectionKind>;

class ConnectivityServiceTest : public QObject {
  Q_OBJECT
 private slots:
  // One event comes whether the check or a change report arrives first, and two kinds together
  // still give one. A list holding only none, or an empty list, is offline with no event.
  void startGivesOneEventWhenConnected_data() {
    QTest::addColumn<Kinds>("atStart");
    QTest::addColumn<bool>("changeBeforeCheck");  // the monitor reports before the check answers
    QTest::addColumn<int>("events");
    QTest::addColumn<bool>("online");
    QTest::newRow("connected, check first") << Kinds{K::wifi} << false << 1 << true;
    QTest::newRow("connected, change first") << Kinds{K::ethernet} << true << 1 << true;
    QTest::newRow("two connections") << Kinds{K::wifi, K::mobile} << false << 1 << true;
    QTest::newRow("none") << Kinds{K::none} << false << 0 << false;
    QTest::newRow("none then change") << Kinds{K::none} << true << 0 << false;
    QTest::newRow("empty list is offline") << Kinds{} << false << 0 << false;
  }
  void startGivesOneEventWhenConnected() {
    QFETCH(Kinds, atStart);
    QFETCH(bool, changeBeforeCheck);
    QFETCH(int, events);
    QFETCH(bool, online);
    FakeConnectivityMonitor monitor;
    monitor.kinds = atStart;
    // Holding the check lets a change report arrive before the check answers.
    monitor.holdChecks = changeBeforeCheck;
    ConnectivityService service(monitor);
    QVERIFY(!service.isOnline());  // offline until the first answer
    QSignalSpy reconnected(&service, &ConnectivityService::onReconnected);
    QVERIFY(waitUntil([&] { return monitor.checks == 1; }));
    if (changeBeforeCheck) {
      // The change reports the same kinds the held check will return, so applying that answer
      // afterwards must not raise a second event.
      monitor.change(atStart);
      monitor.releaseChecks();
    }
    // The short wait lets a queued answer be applied before the events are counted.
    QTest::qWait(20);
    QCOMPARE(reconnected.count(), events);
    QCOMPARE(service.isOnline(), online);
  }

  void changesOfKindRaiseNoEvent() {
    FakeConnectivityMonitor monitor;
    ConnectivityService service(monitor);
    QSignalSpy reconnected(&service, &ConnectivityService::onReconnected);
    // The fake's default kinds count as connected, so starting gives exactly one event.
    QVERIFY(waitUntil([&] { return reconnected.count() == 1; }));

    monitor.change({K::ethernet});
    monitor.change({K::ethernet, K::wifi});
    QCOMPARE(reconnected.count(), 1);
    QVERIFY(service.isOnline());

    monitor.change({K::none});
    QVERIFY(!service.isOnline());
    QCOMPARE(reconnected.count(), 1);
    monitor.change({K::wifi});
    QVERIFY(service.isOnline());
    QCOMPARE(reconnected.count(), 2);  // one event on the way back
  }

  void failedCheckKeepsTheFlag() {
    FakeConnectivityMonitor monitor;
    // Every check fails, so the service stays offline and raises no event for the start.
    monitor.failChecks = true;
    ConnectivityService service(monitor);
    QSignalSpy reconnected(&service, &ConnectivityService::onReconnected);
    QVERIFY(waitUntil([&] { return monitor.checks == 1; }));
    QTest::qWait(10);
    QVERIFY(!service.isOnline());
    QCOMPARE(reconnected.count(), 0);
    monitor.change({K::wifi});  // later reports still count
    QCOMPARE(reconnected.count(), 1);
  }

  void disposedServiceRaisesNothing() {
    FakeConnectivityMonitor monitor;
    ConnectivityService service(monitor);
    QSignalSpy reconnected(&service, &ConnectivityService::onReconnected);
    service.dispose();
    QTest::qWait(10);
    // Even a move from offline to online raises nothing after dispose.
    monitor.change({K::none});
    monitor.change({K::wifi});
    QCOMPARE(reconnected.count(), 0);
  }

  void onlineValueForViews() {
    ProviderContainer container;
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    monitor->kinds = {K::none};
    container.overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
    auto& service = container.read(connectivityServiceProvider);
    // The first check must have answered offline before the flag is read.
    QVERIFY(waitUntil([&] { return monitor->checks == 1; }));
    auto& online = container.read(isOnlineProvider);
    QCOMPARE(online.value(), false);  // the flag at the moment it is first read
    QSignalSpy changed(&online, &NotifierBase::changed);

    monitor->change({K::wifi});
    QCOMPARE(online.value(), true);
    monitor->change({K::ethernet});  // still online: views are not woken
    QCOMPARE(changed.count(), 1);
    // An empty list reads as offline, the same as none.
    monitor->change({});
    QCOMPARE(online.value(), false);
    QCOMPARE(service.isOnline(), false);
  }

  // A view that starts watching before the first check has answered shows nothing until that
  // answer and then follows it (an offline flag that only means "not checked yet" is not shown).
  void onlineValueBeforeTheFirstAnswer_data() {
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected") << true;
    QTest::newRow("not connected") << false;
  }
  void onlineValueBeforeTheFirstAnswer() {
    QFETCH(bool, connected);
    ProviderContainer container;
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    monitor->kinds = {connected ? K::wifi : K::none};
    monitor->holdChecks = true;
    container.overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
    auto& online = container.read(isOnlineProvider);
    // Before any answer, the view reads true whatever the monitor will report.
    QCOMPARE(online.value(), true);
    // resultsApplied is awaited rather than the check count, so the answer has actually been
    // applied before the flag is compared.
    QSignalSpy answered(&container.read(connectivityServiceProvider), &ConnectivityService::resultsApplied);

    QVERIFY(waitUntil([&] { return monitor->checks == 1; }));
    QCOMPARE(online.value(), true);
    monitor->releaseChecks();
    QVERIFY(waitUntil([&] { return answered.count() == 1; }));
    QCOMPARE(online.value(), connected);
    // After the first answer, the value follows later reports in both directions.
    monitor->change({K::none});
    monitor->change({K::wifi});
    QCOMPARE(online.value(), true);
  }
};

ZORVEK_TEST(ConnectivityServiceTest);
#include "test_connectivity_service.moc"
