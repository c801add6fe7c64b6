#include <QTest>

#include <future>

#include "db_fixture.h"
#include "support/test_registry.h"

// Refreshes of what is shown (watches, the home figures) wait in the worker's background lane:
// writes queued after them still run first, so a burst of refreshes never delays a sale.
class BackgroundLaneTest : public QObject {
  Q_OBJECT
 private slots:
  void backgroundJobsRunAfterTheWritesQueuedMeanwhile() {
    DbFixture f;
    f.exec("CREATE TABLE probe (n INTEGER)");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QStringList order;  // written on the worker only, one job at a time

    // Holds the worker so that everything below is queued before any of it runs.
    auto hold = f.db->run([released](DbJobContext&) { released.wait(); });
    auto refresh = f.db->runInBackground([&order](DbJobContext& c) {
      order << QStringLiteral("refresh sees %1").arg(c.db.execAndGet("SELECT COUNT(*) FROM probe").getInt());
    });
    auto first = f.db->run([&order](DbJobContext& c) {
      c.db.exec("INSERT INTO probe VALUES (1)");
      order << QStringLiteral("write 1");
    });
    auto second = f.db->run([&order](DbJobContext& c) {
      c.db.exec("INSERT INTO probe VALUES (2)");
      order << QStringLiteral("write 2");
    });
    release.set_value();

    DbFixture::await(std::move(hold));
    DbFixture::await(std::move(refresh));
    DbFixture::await(std::move(first));
    DbFixture::await(std::move(second));
    QCOMPARE(order, QStringList({"write 1", "write 2", "refresh sees 2"}));
  }
};

ZORVEK_TEST(BackgroundLaneTest);
#include "test_background_lane.moc"
