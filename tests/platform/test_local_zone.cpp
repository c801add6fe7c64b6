#include <QDateTime>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

#include <ctime>

#include "platform/local_zone.h"
#include "support/test_registry.h"

// The zone named at start-up: a TZ already given is the user's choice and stays; without one,
// the name set tells the same local times as the system's zone file did.
class LocalZoneTest : public QObject {
  Q_OBJECT

 private slots:
  void pinsOnlyAnUnsetZone() {
    const QByteArray testZone = qgetenv("TZ");
    auto restore = qScopeGuard([&] {
      qputenv("TZ", testZone);
      tzset();
    });
    QVERIFY(!testZone.isEmpty());
    QCOMPARE(pinLocalZone(), QByteArray());
    QCOMPARE(qgetenv("TZ"), testZone);

    qunsetenv("TZ");
    tzset();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QList<qint64> moments{now, now - 200LL * 24 * 3600, 0};
    QList<QDateTime> before;
    for (qint64 s : moments) before << QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime);
    const QByteArray pinned = pinLocalZone();
    if (pinned.isEmpty()) {
      QVERIFY(!qEnvironmentVariableIsSet("TZ"));  // nothing found that agrees: left as it was
    } else {
      QCOMPARE(qgetenv("TZ"), pinned);
      for (int i = 0; i < moments.size(); ++i) {
        const QDateTime after = QDateTime::fromSecsSinceEpoch(moments[i], Qt::LocalTime);
        QCOMPARE(after.date(), before[i].date());
        QCOMPARE(after.time(), before[i].time());
      }
    }
  }
};

ZORVEK_TEST(LocalZoneTest);
#include "test_local_zone.moc"
