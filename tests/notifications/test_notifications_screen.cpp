#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QtTest>

#include "notifications/notifications_world.h"
#include "screens/notifications/notification_tile.h"
#include "screens/notifications/notifications_screen.h"
#include "support/test_registry.h"

using notifications_test::Note;

namespace {

struct NotificationsScreenWorld : NotificationsWorld {
  NotificationsScreen* screen = nullptr;

  // The screen shown, after its own first load answered.
  void open(const QList<Note>& notes, int width = 1300) {
    serve(notes);
    screen = show(new NotificationsScreen(*container), width, false, 800);
    QVERIFY(waitUntil([this] { return server.countOf("GET", "/api/v1/notifications") == 1 && !state().isLoading; }));
    QCoreApplication::processEvents();
  }
  NotificationTile* tile(const QString& id) {
    for (NotificationTile* t : screen->tiles())
      if (t->notification().id == id) return t;
    return nullptr;
  }
  // The tile once its list has been laid out (a rebuilt list gets its geometry a moment later),
  // so that a click lands on it.
  NotificationTile* placed(const QString& id) {
    waitUntil([this, id] {
      NotificationTile* t = tile(id);
      return t && t->isVisible() && !t->size().isEmpty();
    });
    return tile(id);
  }
  QPushButton* markAll() { return screen->findChild<QPushButton*>("markAllReadButton"); }
  int patches(const QString& id) { return server.countOf("PATCH", "/api/v1/notifications/" + id + "/read"); }
};

}  // namespace

class NotificationsScreenTest : public QObject {
  Q_OBJECT
 private slots:
  void markAllReadOnlyWhileUnread() {
    NotificationsScreenWorld w;
    w.open({Note{"a", "daily_report", true}, Note{"b", "product_expiring", true}});
    QVERIFY(!w.markAll()->isVisibleTo(w.window.get()));

    NotificationsScreenWorld unread;
    unread.open({Note{"a"}, Note{"b", "product_expiring", true}});
    QVERIFY(unread.markAll()->isVisibleTo(unread.window.get()));
    QCOMPARE(unread.markAll()->text(), QString("Mark all read"));
    unread.server.onJson("POST", "/api/v1/notifications/read-all", 200, QJsonObject{});
    QVERIFY(waitUntil([&unread] { return !unread.markAll()->size().isEmpty(); }));
    QTest::mouseClick(unread.markAll(), Qt::LeftButton);
    QTRY_VERIFY(!unread.markAll()->isVisibleTo(unread.window.get()));
    QCOMPARE(unread.server.countOf("POST", "/api/v1/notifications/read-all"), 1);
    QVERIFY(unread.tile("a")->notification().isRead);
  }

  // Loaded again with the same notifications, the rows stay as they are (the keyboard on its row)
  // and tell again how long ago each came.
  void sameNotificationsKeepTheirRows() {
    NotificationsScreenWorld w;
    w.clock->set(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc()));
    w.open({Note{"a"}, Note{"b", "product_expiring", true}});
    const QPointer<NotificationTile> shown = w.placed("a");
    QVERIFY(shown);
    shown->setFocus();
    QVERIFY(shown->accessibleDescription().endsWith("2h ago"));
    w.clock->set(QDateTime(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc()));
    w.load();
    QCOMPARE(w.tile("a"), shown.data());
    QVERIFY(shown->hasFocus());
    QVERIFY2(shown->accessibleDescription().endsWith("5h ago"), qPrintable(shown->accessibleDescription()));
  }

  // Mark read first, then open the report; once read, a tap (here by keyboard) only opens it.
  void unreadDailyReportMarksThenOpens() {
    NotificationsScreenWorld w;
    w.open({Note{"n1", "daily_report", false, "report-1"}, Note{"n2"}});
    QCOMPARE(w.state().unreadCount, 2);
    w.server.onJson("PATCH", "/api/v1/notifications/n1/read", 200,
                    notifications_test::json(Note{"n1", "daily_report", true, "report-1"}));
    QTest::mouseClick(w.placed("n1"), Qt::LeftButton);
    QTRY_COMPARE(w.location(), QString("/daily-reports/report-1"));
    QCOMPARE(w.patches("n1"), 1);
    QCOMPARE(w.state().unreadCount, 1);
    QCOMPARE(w.tile("n1")->title(), QString("Daily report"));

    w.container->read(routerProvider).pop();
    QTRY_COMPARE(w.location(), QString("/notifications"));
    w.placed("n1")->setFocus();
    QTest::keyClick(w.tile("n1"), Qt::Key_Return);
    QTRY_COMPARE(w.location(), QString("/daily-reports/report-1"));
    QCOMPARE(w.patches("n1"), 1);
  }

  // What a tap opens after marking: a product without an id nothing, an unknown kind nothing
  // (and no request when it is read already), a failed mark still the product.
  void tapRules() {
    NotificationsScreenWorld w;
    w.open({Note{"p", "product_expiring"}, Note{"x", "stock_transfer", true, "t-9", "Stock transfer received"},
            Note{"q", "product_expired", false, "milk"}});
    w.server.onJson("PATCH", "/api/v1/notifications/p/read", 200,
                    notifications_test::json(Note{"p", "product_expiring", true}));
    QTest::mouseClick(w.placed("p"), Qt::LeftButton);
    QTRY_VERIFY(w.tile("p") && w.tile("p")->notification().isRead);
    QCOMPARE(w.location(), QString("/notifications"));

    QCOMPARE(w.tile("x")->title(), QString("Stock transfer received"));
    QTest::mouseClick(w.placed("x"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(w.patches("x"), 0);
    QCOMPARE(w.location(), QString("/notifications"));

    w.toasts.clear();
    w.server.onJson("PATCH", "/api/v1/notifications/q/read", 500, QJsonObject{{"detail", "Could not mark"}});
    QTest::mouseClick(w.placed("q"), Qt::LeftButton);
    QTRY_COMPARE(w.location(), QString("/inventory/products/milk"));
    QTRY_COMPARE(w.toasts.count(), 1);
    QCOMPARE(w.toasts.last(), QString("error: Could not mark"));
    // The mark's failure is the tap's own; the state's error text stays the load's.
    QVERIFY(!w.state().errorMessage);
  }

  // Ids go into paths as one segment and reach the page whole.
  void idsAreEncoded() {
    NotificationsScreenWorld w;
    w.open({Note{"a/b", "product_expired", false, "p/1?x#y"}});
    w.server.on("PATCH", "^/api/v1/notifications/.+/read$", [](const RecordedRequest&) {
      return FakeResponse::json(notifications_test::json(Note{"a/b", "product_expired", true, "p/1?x#y"}));
    });
    QTest::mouseClick(w.placed("a/b"), Qt::LeftButton);
    QTRY_VERIFY(w.location().startsWith("/inventory/products/"));
    QCOMPARE(w.server.requests().back().method, QString("PATCH"));
    QCOMPARE(w.server.requests().back().encodedPath, QString("/api/v1/notifications/a%2Fb/read"));
    QCOMPARE(w.openedId(), QString("p/1?x#y"));
  }

  // A failed "Mark all read" is that press's toast, once per press, and the button is back; a
  // load's failure shows once, whoever started the load, and keeps the list on screen.
  void eachNewErrorShowsOnce() {
    NotificationsScreenWorld w;
    w.open({Note{"a"}});
    w.toasts.clear();
    w.server.onJson("POST", "/api/v1/notifications/read-all", 500, QJsonObject{{"detail", "Server down"}});
    for (int press = 1; press <= 2; ++press) {
      QVERIFY(waitUntil([&w] { return w.markAll()->isEnabled() && !w.markAll()->size().isEmpty(); }));
      QTest::mouseClick(w.markAll(), Qt::LeftButton);
      QTRY_COMPARE(w.toasts.count(), press);
      QCOMPARE(w.toasts.last(), QString("error: Server down"));
    }
    QVERIFY(w.markAll()->isVisibleTo(w.window.get()));
    QVERIFY(!w.state().errorMessage);
    w.server.onJson("GET", "/api/v1/notifications", 500, QJsonObject{{"detail", "Server down"}});
    w.load();
    QCOMPARE(w.toasts.count(), 3);
    QCOMPARE(w.screen->tiles().size(), 1);
    // A mark started elsewhere than on this page fails there, quietly here.
    QCOMPARE(failureText(w.notifier().markAllRead()), QString("Server down"));
    QCOMPARE(w.toasts.count(), 3);
  }

  void cardsOnDesktopWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cards");
    QTest::addColumn<int>("dividers");
    QTest::newRow("narrow") << 800 << false << 2;
    QTest::newRow("desktop") << 1300 << true << 0;
  }
  void cardsOnDesktopWidth() {
    QFETCH(int, width);
    QFETCH(bool, cards);
    QFETCH(int, dividers);
    NotificationsScreenWorld w;
    w.open({Note{"a"}, Note{"b", "daily_report", true}, Note{"c"}}, width);
    for (NotificationTile* tile : w.screen->tiles()) QCOMPARE(tile->isCard(), cards);
    int lines = 0;
    for (QFrame* frame : w.screen->findChild<QWidget*>("notificationsList")->findChildren<QFrame*>())
      if (frame->property("variant").toString() == "divider") ++lines;
    QCOMPARE(lines, dividers);
  }

  void emptyList() {
    NotificationsScreenWorld w;
    w.open({});
    QVERIFY(w.screen->findChild<QWidget*>("notificationsEmpty")->isVisibleTo(w.window.get()));
    QCOMPARE(w.screen->findChild<QLabel*>("notificationsEmptyText")->text(), QString("No notifications yet"));
    QVERIFY(!w.markAll()->isVisibleTo(w.window.get()));
  }
};

ZORVEK_TEST(NotificationsScreenTest);
#include "test_notifications_screen.moc"
