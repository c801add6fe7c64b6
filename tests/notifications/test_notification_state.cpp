#include <QtTest>

#include <atomic>

#include "notifications/notifications_world.h"
#include "services/notification_service.h"
#include "support/test_registry.h"
#include "utils/formatters.h"

using notifications_test::Note;

class NotificationStateTest : public QObject {
  Q_OBJECT
 private slots:
  // The total is read leniently: an integer as it comes, a number cut to its integer part,
  // anything else gives the number of items read.
  void totalIsReadLeniently_data() {
    QTest::addColumn<QJsonValue>("total");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(2);
    QTest::newRow("text") << QJsonValue("7") << qint64(2);
    QTest::newRow("fraction") << QJsonValue(12.7) << qint64(12);
    QTest::newRow("integer") << QJsonValue(40) << qint64(40);
  }
  void totalIsReadLeniently() {
    QFETCH(QJsonValue, total);
    QFETCH(qint64, expected);
    NotificationsWorld w;
    QJsonObject answer = notifications_test::page({Note{"a"}, Note{"b"}});
    answer.remove("total");
    if (!total.isUndefined()) answer["total"] = total;
    w.server.onJson("GET", "/api/v1/notifications", 200, answer);
    NotificationService& service = w.container->read(notificationServiceProvider);
    const NotificationService::Page page = awaitTask(service.list());
    QCOMPARE(page.total, expected);
    QCOMPARE(page.items.size(), 2);
    const auto request = w.server.requestsTo("GET", "/api/v1/notifications").at(0);
    QCOMPARE(request.queryValue("skip"), QString("0"));
    QCOMPARE(request.queryValue("limit"), QString("50"));
    QCOMPARE(request.queryValue("unread_only"), QString("false"));
  }

  // A missing "is_read" counts as unread; an unreadable time is "just now".
  void missingReadFlagAndBadTime() {
    NotificationsWorld w;
    QJsonObject loose = notifications_test::json(Note{"loose"});
    loose.remove("is_read");
    loose["created_at"] = "yesterday at noon";
    QJsonObject undated = notifications_test::json(Note{"undated", "daily_report", true});
    undated.remove("created_at");
    w.server.onJson("GET", "/api/v1/notifications", 200, QJsonObject{{"items", QJsonArray{loose, undated}}});
    w.load();
    QCOMPARE(w.state().unreadCount, 1);
    QVERIFY(!w.state().items.at(0).isRead);
    for (const AppNotification& n : w.state().items) QCOMPARE(relativeTime(n.createdAt), QString("just now"));
  }

  // Only the items with the id are replaced, in place, by the server's answer; the count
  // follows; a failure is thrown with its user text and changes nothing.
  void markReadReplacesThatIdOnly() {
    NotificationsWorld w;
    w.serve({Note{"a"}, Note{"b"}, Note{"c", "product_expiring", true}});
    w.load();
    QCOMPARE(w.state().unreadCount, 2);

    w.server.onJson("PATCH", "/api/v1/notifications/b/read", 400, QJsonObject{{"detail", "Already gone"}});
    QCOMPARE(failureText(w.notifier().markRead("b")), QString("Already gone"));
    QVERIFY(!w.state().errorMessage);
    QCOMPARE(w.state().unreadCount, 2);
    QVERIFY(!w.state().items.at(1).isRead);

    QJsonObject answer = notifications_test::json(Note{"b", "daily_report", true});
    answer["body"] = "Read on the server";
    w.server.onJson("PATCH", "/api/v1/notifications/b/read", 200, answer);
    awaitTask(w.notifier().markRead("b"));
    const NotificationState& s = w.state();
    QVERIFY(!s.errorMessage);
    QCOMPARE(s.unreadCount, 1);
    QCOMPARE(s.items.size(), 3);
    QCOMPARE(s.items.at(0).id, QString("a"));
    QVERIFY(!s.items.at(0).isRead);
    QCOMPARE(s.items.at(1).body, QString("Read on the server"));
    QVERIFY(s.items.at(1).isRead);
    QCOMPARE(s.items.at(2).id, QString("c"));
    QCOMPARE(w.server.requestsTo("PATCH", "/api/v1/notifications/b/read").back().body, QByteArray());
  }

  void markAllRead() {
    NotificationsWorld w;
    w.serve({Note{"a"}, Note{"b"}, Note{"c", "daily_report", true}});
    w.load();

    w.server.onJson("POST", "/api/v1/notifications/read-all", 503, QJsonObject{{"message", "Try later"}});
    QCOMPARE(failureText(w.notifier().markAllRead()), QString("Try later"));
    QVERIFY(!w.state().errorMessage);
    QCOMPARE(w.state().unreadCount, 2);

    w.server.onJson("POST", "/api/v1/notifications/read-all", 200, QJsonObject{{"updated", 2}});
    awaitTask(w.notifier().markAllRead());
    QCOMPARE(w.state().unreadCount, 0);
    QVERIFY(!w.state().errorMessage);
    QCOMPARE(w.state().items.size(), 3);
    for (const AppNotification& n : w.state().items) QVERIFY(n.isRead);
  }

  // A failed load ends the loading and keeps the list of the last good one.
  void failedLoadKeepsTheItems() {
    NotificationsWorld w;
    w.serve({Note{"a"}, Note{"b"}});
    w.load();
    w.server.onJson("GET", "/api/v1/notifications", 500, QJsonObject{{"detail", "Server down"}});
    w.load();
    QCOMPARE(w.state().items.size(), 2);
    QCOMPARE(w.state().unreadCount, 2);
    QVERIFY(!w.state().isLoading);
    QCOMPARE(w.state().errorMessage, std::optional<QString>("Server down"));
  }

  // Sign-out and another user's sign-in start over: no count until the new user's list answers,
  // and the earlier user's late answer is dropped.
  void anotherAccountStartsOver() {
    NotificationsWorld w;
    // Which account the server answers for; the owner's second answer is held back.
    std::atomic<int> phase = 0;  // 0 owner, 1 owner held back, 2 staff
    std::atomic<bool> heldBack = false;
    w.server.on("GET", "/api/v1/notifications", [&phase, &heldBack](const RecordedRequest&) {
      if (phase == 2) return FakeResponse::json(notifications_test::page({Note{"staff-1"}}));
      FakeResponse answer = FakeResponse::json(notifications_test::page({Note{"o1"}, Note{"o2"}, Note{"o3"}}));
      if (phase == 1) {
        answer.hang = true;
        heldBack = true;
      }
      return answer;
    });
    w.load();
    QCOMPARE(w.state().unreadCount, 3);

    phase = 1;
    auto late = w.notifier().load();
    QVERIFY(waitUntil([&heldBack] { return heldBack.load(); }));
    phase = 2;
    w.session.publish(AuthState{});
    QCOMPARE(w.state().unreadCount, 0);
    QVERIFY(w.state().items.isEmpty());
    QVERIFY(!w.state().isLoading);
    w.session.publish(scripted_session::signedIn("staff", {"sales:view"}));
    QCOMPARE(w.state().unreadCount, 0);

    w.load();
    QCOMPARE(w.state().unreadCount, 1);
    w.server.releaseHangs();
    awaitTask(std::move(late));
    QCOMPARE(w.state().unreadCount, 1);
    QCOMPARE(w.state().items.at(0).id, QString("staff-1"));

    // A switch of branch is the same account: the list stays.
    AuthState sameUser = w.session.state();
    sameUser.activeBranch = sameUser.branches.at(1);
    w.session.publish(sameUser);
    QCOMPARE(w.state().unreadCount, 1);
  }
};

ZORVEK_TEST(NotificationStateTest);
#include "test_notification_state.moc"
