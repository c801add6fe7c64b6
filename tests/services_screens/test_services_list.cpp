#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "services_screens/services_screens_world.h"
#include "router/routes.h"
#include "support/test_registry.h"
#include "widgets/pull_to_refresh_area.h"

namespace {

QStringList allThree() { return {"Delivery", "Kupiga pasi", "Phone repair"}; }

void search(ServicesScreensWorld& w, const QString& text) {
  auto* field = w.inList<QLineEdit>("servicesSearchField");
  field->clear();
  QTest::keyClicks(field, text);
}

// Lets queued work run; a push happens at once, so nothing later can still open a page.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

bool clearShown(ServicesScreensWorld& w) {
  return w.inList<QLineEdit>("servicesSearchField")->findChild<QAction*>("servicesSearchClear")->isVisible();
}

}  // namespace

// The services list: what it shows by state, width and permission.
class ServicesListTest : public QObject {
  Q_OBJECT

 private slots:
  void permissions_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<bool>("manages");
    QTest::newRow("owner") << "owner" << QStringList() << true;
    QTest::newRow("manager with the key") << "manager" << services_screens::manager << true;
    QTest::newRow("cashier without it") << "cashier" << services_screens::viewer << false;
  }
  void permissions() {
    QFETCH(QString, role);
    QFETCH(QStringList, permissions);
    QFETCH(bool, manages);
    ServicesScreensWorld w(role, permissions);
    QCOMPARE(w.shownInList("servicesNewButton"), manages);
    QCOMPARE(w.listView()->isTappable(), manages);
    QVERIFY(w.clickTile("Delivery"));
    settle();
    QCOMPARE(w.form() != nullptr, manages);
    if (manages) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QVERIFY(waitUntil([&] { return w.depth() == 1; }));
    }
    // Opened from anywhere else (the create sheet, the checklist), the form too needs the key.
    ServiceFormScreen::open(*w.container);
    settle();
    QCOMPARE(w.form() != nullptr, manages);
    if (manages) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QVERIFY(waitUntil([&] { return w.depth() == 1; }));
    }
    search(w, "zzz");
    QVERIFY(waitUntil([&] { return w.listPage() == QStringLiteral("empty"); }));
    QCOMPARE(w.shownInList("servicesEmptyNew"), manages);
  }

  // The session changes while the list and a form are shown.
  void permissionsFollowTheSession() {
    ServicesScreensWorld w(QStringLiteral("manager"), services_screens::manager);
    QVERIFY(w.clickTile("Delivery"));
    ServiceFormScreen* form = w.waitForForm();
    QVERIFY(form);

    w.grant(QStringLiteral("manager"), services_screens::viewer);
    QVERIFY(!w.shownInList("servicesNewButton"));
    QVERIFY(!w.listView()->isTappable());
    // The open form writes nothing for a user who lost the key, and leaves.
    form->findChild<QLineEdit*>("servicePriceField")->setText("2500");
    QTest::mouseClick(form->findChild<QAbstractButton*>("serviceFormSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.depth() == 1; }));
    QCoreApplication::processEvents();
    QCOMPARE(w.queuedWrites(), QStringList());
    QCOMPARE(w.localService("srv-delivery")->price, 2000.0);
    // A form that reaches the screen without `open` (its route pushed) leaves at once as well.
    w.router().pushDetached(Routes::newService());
    QVERIFY(waitUntil([&] { return w.depth() == 2; }));
    QVERIFY(waitUntil([&] { return w.depth() == 1; }));

    w.grant(QStringLiteral("manager"), services_screens::manager);
    QVERIFY(w.shownInList("servicesNewButton"));
    QVERIFY(w.clickTile("Delivery"));
    QVERIFY(w.waitForForm());
  }

  void searchFiltersByName() {
    ServicesScreensWorld w;
    QVERIFY(!clearShown(w));
    search(w, "PA");
    QVERIFY(waitUntil([&] { return w.tileNames() == QStringList({"Kupiga pasi", "Phone repair"}); }));
    QVERIFY(clearShown(w));
    search(w, "zzz");
    QVERIFY(waitUntil([&] { return w.listPage() == QStringLiteral("empty"); }));
    QCOMPARE(w.inList<QLabel>("servicesEmptyTitle")->text(), QStringLiteral("No services yet"));
    QVERIFY(w.shownInList("servicesEmptyNew"));
    w.inList<QLineEdit>("servicesSearchField")->findChild<QAction*>("servicesSearchClear")->trigger();
    QVERIFY(waitUntil([&] { return w.listPage() == QStringLiteral("list"); }));
    QCOMPARE(w.tileNames(), allThree());
    QVERIFY(!clearShown(w));

    // A list built anew starts with an empty field over the search the state kept; its clear
    // button shows and resets both.
    search(w, "deliv");
    QVERIFY(waitUntil([&] { return w.tileNames() == QStringList({"Delivery"}); }));
    ServicesListScreen again(*w.container);
    again.resize(800, 600);
    again.show();
    auto* field = again.findChild<QLineEdit*>("servicesSearchField");
    QCOMPARE(field->text(), QString());
    auto* clear = field->findChild<QAction*>("servicesSearchClear");
    QVERIFY(clear->isVisible());
    QCOMPARE(again.findChild<ServiceListView*>("servicesList")->services()->rowCount(), 1);
    clear->trigger();
    QCOMPARE(w.services().state().searchQuery, QString());
    QVERIFY(!clear->isVisible());
  }

  // A search's results start at the top, wherever the list stood when it was typed.
  void searchResultsStartAtTheTop_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("800") << 800;
    QTest::newRow("1300") << 1300;
  }
  void searchResultsStartAtTheTop() {
    QFETCH(int, width);
    QJsonArray many;
    for (int i = 0; i < 60; ++i)
      many << services_screens::serviceJson(QStringLiteral("srv-%1").arg(i), QStringLiteral("Service %1").arg(i, 2, 10, QLatin1Char('0')),
                                            1000 + i);
    ServicesScreensWorld w(QStringLiteral("owner"), {}, many, width);
    auto* view = w.inList<ServiceListView>("servicesList");
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(waitUntil([bar] { return bar->maximum() > 200; }));
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    search(w, "Service 1");
    QVERIFY(waitUntil([&] { return w.tileNames().size() == 10; }));
    settle();
    QCOMPARE(bar->value(), 0);
  }

  // Desktop-wide: two columns of cards 82 high with a gap of 12, and the New Service button;
  // narrower: one column of rows and no button. The arrows move as the tiles stand.
  void widthDecidesGridAndButton() {
    ServicesScreensWorld w(QStringLiteral("owner"), {}, services_screens::shopServices(), 800);
    QVERIFY(!w.shownInList("servicesNewButton"));
    QVERIFY(!w.listView()->isWide());
    QRect delivery = w.tileRect("Delivery");
    QRect iron = w.tileRect("Kupiga pasi");
    QVERIFY(delivery.bottom() < iron.top());
    QCOMPARE(delivery.x(), iron.x());

    w.window->resize(1300, 800);
    QVERIFY(waitUntil([&] { return w.listView()->isWide(); }));
    QVERIFY(w.shownInList("servicesNewButton"));
    delivery = w.tileRect("Delivery");
    iron = w.tileRect("Kupiga pasi");
    const QRect repair = w.tileRect("Phone repair");
    QCOMPARE(delivery.y(), iron.y());
    QCOMPARE(iron.x() - (delivery.x() + delivery.width()), 12);
    QCOMPARE(delivery.width(), iron.width());
    QCOMPARE(repair.y(), delivery.y() + 82 + 12);
    QCOMPARE(repair.x(), delivery.x());
    for (const QRect& tile : {delivery, iron, repair}) QCOMPARE(tile.height(), 82);
    QVERIFY(iron.right() < w.listView()->viewport()->width());
    // The cards end where the New Service button does, though no vertical bar shows.
    QWidget* button = w.find<QWidget>(QStringLiteral("servicesNewButton"));
    const int buttonEnd = button->mapTo(w.window.get(), QPoint(button->width(), 0)).x();
    const int cardsEnd = w.listView()->viewport()->mapTo(w.window.get(), QPoint(iron.x() + iron.width(), 0)).x();
    QVERIFY2(qAbs(cardsEnd - buttonEnd) <= 2,  // two cells take a pixel or two less than the line
              qPrintable(QStringLiteral("%1 / %2").arg(cardsEnd).arg(buttonEnd)));

    ServiceListView* view = w.listView();
    view->setFocus(Qt::TabFocusReason);
    QCOMPARE(view->currentIndex(), w.tileIndex("Delivery"));
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->currentIndex(), w.tileIndex("Kupiga pasi"));
    QTest::keyClick(view, Qt::Key_Down);  // the next line has no second card: its first
    QCOMPARE(view->currentIndex(), w.tileIndex("Phone repair"));
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->currentIndex(), w.tileIndex("Delivery"));

    w.window->resize(900, 800);
    QVERIFY(waitUntil([&] { return !w.listView()->isWide(); }));
    QVERIFY(!w.shownInList("servicesNewButton"));
    QCOMPARE(w.tileRect("Phone repair").y(), w.tileRect("Kupiga pasi").bottom() + 1);
    QCOMPARE(view->currentIndex(), w.tileIndex("Delivery"));  // the keyboard stays where it was
    QTest::keyClick(view, Qt::Key_Return);  // the owner opens it
    QVERIFY(w.waitForForm());
  }

  // Each service reads as its name with its price in shillings, to a person and to assistive
  // tools, in the order of the names (byte order: capitals and signs first).
  void tilesShowNameAndPrice() {
    QJsonArray services = services_screens::shopServices();
    services.append(services_screens::serviceJson("srv-html", "<b>Ufundi</b> & Co", 1234.5));
    ServicesScreensWorld w(QStringLiteral("owner"), {}, services);
    QCOMPARE(w.tileNames(), (QStringList{"<b>Ufundi</b> & Co", "Delivery", "Kupiga pasi", "Phone repair"}));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.listView());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Services"));
    QCOMPARE(list->childCount(), 4);
    const QList<QPair<QString, QString>> expected{{"<b>Ufundi</b> & Co", "TZS 1,235"},
                                                  {"Delivery", "TZS 2,000"},
                                                  {"Kupiga pasi", "TZS 250"},
                                                  {"Phone repair", "TZS 15,000"}};
    for (int i = 0; i < expected.size(); ++i) {
      QAccessibleInterface* row = list->child(i);
      QVERIFY(row);
      QCOMPARE(row->text(QAccessible::Name), expected[i].first);
      QCOMPARE(row->text(QAccessible::Description), expected[i].second);
    }
  }

  // Another account's list loads anew behind the skeleton; pulling the list runs the seed again.
  void skeletonAndPullToRefresh() {
    ServicesScreensWorld w;
    QJsonArray more = services_screens::shopServices();
    more.append(services_screens::serviceJson("srv-tailor", "Kushona", 5000));
    w.serveServices(more);
    AuthState other = scripted_session::owner();
    other.user->id = QStringLiteral("juma@duka.co.tz");
    w.session->publish(other);
    QCOMPARE(w.listPage(), QStringLiteral("loading"));
    QVERIFY(waitUntil([&] { return w.tileNames().size() == 4; }));

    const int fetched = w.server.countOf("GET", "/api/v1/services");
    QJsonArray five = more;
    five.append(services_screens::serviceJson("srv-wash", "Kufua", 3000));
    w.serveServices(five);
    auto* pull = w.inList<PullToRefreshArea>("servicesPull");
    QVERIFY(pull->refresh());
    QVERIFY(pull->isRefreshing());
    QVERIFY(waitUntil([&] { return !pull->isRefreshing(); }));
    QCOMPARE(w.server.countOf("GET", "/api/v1/services"), fetched + 1);
    QVERIFY(waitUntil([&] { return w.tileNames().contains("Kufua"); }));
  }
};

ZORVEK_TEST(ServicesListTest);

#include "test_services_list.moc"
