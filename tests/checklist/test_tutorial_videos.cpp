// How-to videos: reading the server's records, one fetch per run, the share of each tab, the
// address rule, the remembered button choice, and the button and sheet a person sees.
#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include "checklist/checklist_fixture.h"
#include "widgets/overlay_host.h"
#include "providers/navigation_provider.h"
#include "providers/tutorial_provider.h"
#include "screens/tutorial/tutorial_fab.h"
#include "screens/tutorial/tutorial_videos_sheet.h"
#include "screens/tutorial/video_player_sheet.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"

using namespace checklist_test;

namespace {

QJsonObject video(const QString& title, const QJsonValue& category, const QString& url = {}) {
  QJsonObject v{{"id", title}, {"title", title}, {"video_url", url.isEmpty() ? "https://videos.example.com/" + title : url}};
  // Only QJsonValue::Undefined leaves the key out. A null QJsonValue is not undefined, so it would
  // be stored as a null category. Callers pass Undefined to test a record that has no category key
  // at all.
  if (!category.isUndefined()) v["category"] = category;
  return v;
}

// Keeps list order. An absent value, from a list still loading or one that failed, yields an empty
// list, so a comparison fails cleanly instead of dereferencing nothing.
QStringList titles(const AsyncValue<TutorialVideoList>& videos) {
  QStringList out;
  if (videos.value)
    for (const auto& v : *videos.value) out << v.title;
  return out;
}

// Returns a reference into the container's per-tab family provider. Callers keep it and re-read
// state() after waiting.
TabTutorialVideosNotifier& forTab(ChecklistFixture& f, const QString& tab) {
  return f.container->read(tutorialVideosForTabProvider, tab);
}

}  // namespace

class TutorialVideoReadingTest : public QObject {
  Q_OBJECT
 private slots:
  // The rows pin the reading rules. A missing or null category becomes "general". video_url is
  // tried before videoUrl, and a null value counts as absent while an empty string counts as
  // present. Numbers keep their text form: 37 becomes "37" and 2.5 becomes "2.5".
  void fromJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("duration");  // "-" for none
    QTest::newRow("empty record") << QByteArray("{}") << "" << "" << "general" << "-";
    QTest::newRow("null url falls back to the camel-case key")
        << QByteArray("{\"video_url\": null, \"videoUrl\": \"https://a.example/1\", \"durationLabel\": \"1:05\"}") << ""
        << "https://a.example/1" << "general" << "1:05";
    QTest::newRow("snake-case key wins when both are there")
        << QByteArray("{\"video_url\": \"https://a.example/snake\", \"videoUrl\": \"https://a.example/camel\"}") << ""
        << "https://a.example/snake" << "general" << "-";
    // The empty video_url beats the camel-case address. The empty duration_label gives an empty
    // label, not the "-" marker, so an empty string is kept as a present value.
    QTest::newRow("an empty first value still wins")
        << QByteArray("{\"video_url\": \"\", \"videoUrl\": \"https://a.example/camel\", \"duration_label\": \"\"}") << "" << ""
        << "general" << "";
    QTest::newRow("null category is general") << QByteArray("{\"category\": null}") << "" << "" << "general" << "-";
    QTest::newRow("numbers in their text form")
        << QByteArray("{\"title\": 37, \"category\": 2.5, \"duration_label\": 90}") << "37" << "" << "2.5" << "90";
  }
  void fromJson() {
    QFETCH(QByteArray, json);
    const TutorialVideo v = TutorialVideo::fromJson(QJsonDocument::fromJson(json).object());
    QTEST(v.title, "title");
    QTEST(v.videoUrl, "url");
    QTEST(v.category, "category");
    // durationLabel is optional. value_or turns absence into "-", so the column can tell an absent
    // label from an empty one.
    QTEST(v.durationLabel.value_or(QStringLiteral("-")), "duration");
  }
};

class TutorialVideosTest : public QObject {
  Q_OBJECT
 private slots:
  // The array mixes records with a number and a string. Tabs get general videos, their own
  // category, and records without a category, in server order, with the non-objects gone. "Cased"
  // reaches neither inventory nor sales, so categories match with case kept. The "more" tab is
  // read after the list arrived and still gets its share without a second GET.
  void fetchedOncePerRunAndSharedOutPerTab() {
    ChecklistFixture f;
    f.server.onJson("GET", videosPath, 200,
                    QJsonArray{video("Tour", "general"), video("Sell", "sales"), 42, video("Stock", "inventory"),
                               "not a record", video("Cased", "Inventory"), video("NoCategory", QJsonValue::Undefined)});
    auto& sales = forTab(f, "sales");
    auto& inventory = forTab(f, "inventory");
    // Checked right after the read, so the fetch must not finish synchronously.
    QVERIFY(sales.state().isLoading);
    // Only inventory is waited on. Sales is then read at once, so both tabs are expected to come
    // from the same single response.
    QVERIFY(waitUntil([&] { return !inventory.state().isLoading; }));
    auto& more = forTab(f, "more");  // asked after the list arrived
    QCOMPARE(titles(sales.state()), (QStringList{"Tour", "Sell", "NoCategory"}));
    QCOMPARE(titles(inventory.state()), (QStringList{"Tour", "Stock", "NoCategory"}));
    QCOMPARE(titles(more.state()), (QStringList{"Tour", "NoCategory"}));
    QCOMPARE(f.server.countOf("GET", videosPath), 1);
  }

  // A 500 must leave the tab in error. A 200 whose body is an object rather than an array is not
  // an error, yet it must still leave the button hidden.
  void failureOrOddBodyHidesTheButtonForTheRun_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("failed");
    QTest::newRow("server error") << 500 << QByteArray("{\"detail\":\"boom\"}") << true;
    QTest::newRow("object instead of array") << 200 << QByteArray("{\"items\":[{\"title\":\"x\"}]}") << false;
  }
  void failureOrOddBodyHidesTheButtonForTheRun() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, failed);
    ChecklistFixture f;
    f.server.onResponse("GET", videosPath, FakeResponse{status, body, "application/json", {}, {}, false, false});
    ValueNotifier<QString> tab(QStringLiteral("home"));
    QWidget window;
    // Given an explicit tab notifier and parented to the window, which owns and deletes it.
    auto* fab = new TutorialFab(*f.container, tab, &window);
    window.show();
    auto& home = forTab(f, "home");
    QVERIFY(waitUntil([&] { return !home.state().isLoading; }));
    QCOMPARE(home.state().hasError(), failed);
    QVERIFY(!fab->isVisible());
    // Nothing asks again in this run, whatever tab comes into view.
    f.server.onJson("GET", videosPath, 200, QJsonArray{video("Tour", "general")});
    tab.setValue(QStringLiteral("sales"));
    // A fixed wait rather than a condition, because the expected outcome is that nothing happens.
    QTest::qWait(50);
    QVERIFY(!fab->isVisible());
    QCOMPARE(f.server.countOf("GET", videosPath), 1);
  }

  // Only http and https addresses with a host are opened, and the scheme is matched regardless of
  // case. Empty, file, script, other schemes, host-less, scheme-relative and plain paths are
  // refused.
  void onlyWebAddressesAreOpened_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://videos.example.com/watch?v=1" << true;
    QTest::newRow("http with port") << "http://10.0.0.5:8080/v/2" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://VIDEOS.EXAMPLE.COM/a" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("other scheme") << "ftp://videos.example.com/a" << false;
    QTest::newRow("no host") << "https:///watch" << false;
    QTest::newRow("relative") << "//videos.example.com/a" << false;
    QTest::newRow("local path") << "/tmp/video.mp4" << false;
  }
  void onlyWebAddressesAreOpened() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    ChecklistFixture f;
    TutorialVideo v;
    v.title = QStringLiteral("Tour");
    v.videoUrl = address;
    session_test::await(VideoPlayerSheet::show(*f.container, v));
    QCOMPARE(f.opened->size(), opened ? size_t(1) : size_t(0));
    // Hosts are compared in lower case, so the capitalised row matches whatever case the fixture's
    // opened list holds.
    if (opened) QCOMPARE(f.opened->front().host().toLower(), QUrl(address).host().toLower());
  }

  void buttonChoiceIsRemembered() {
    ChecklistFixture f;
    // With nothing stored, the button counts as shown.
    QVERIFY(f.container->read(tutorialButtonVisibleProvider).state());  // nothing stored: shown
    session_test::await(f.container->read(tutorialButtonVisibleProvider).hide());
    QVERIFY(!f.container->read(tutorialButtonVisibleProvider).state());
    // A default-constructed QSettings uses the application's organisation and name, the same store
    // the notifier writes under kKey.
    QCOMPARE(QSettings().value(TutorialButtonVisibleNotifier::kKey), QVariant(false));

    // Restarting between steps shows the choice is read back from storage, not only kept by the
    // notifier.
    f.restart();
    QVERIFY(!f.container->read(tutorialButtonVisibleProvider).state());
    session_test::await(f.container->read(tutorialButtonVisibleProvider).setVisible(true));
    f.restart();
    QVERIFY(f.container->read(tutorialButtonVisibleProvider).state());
  }
};

class TutorialViewsTest : public QObject {
  Q_OBJECT
 private slots:
  // The home tab has no videos, so the button hides there. Sales shows it with its tooltip. The
  // hide control hides it for every tab, and the next run starts hidden without fetching.
  void buttonFollowsTheTabAndItsBadgeHidesIt() {
    ChecklistFixture f;
    f.server.onJson("GET", videosPath, 200, QJsonArray{video("Sell", "sales"), video("Stock", "inventory")});
    ValueNotifier<QString> tab(QStringLiteral("home"));
    QWidget window;
    window.resize(400, 400);
    auto* fab = new TutorialFab(*f.container, tab, &window);
    window.show();
    QVERIFY(waitUntil([&] { return !forTab(f, "home").state().isLoading; }));
    QVERIFY(!fab->isVisible());  // no videos of the home tab
    tab.setValue(QStringLiteral("sales"));
    // Not waited on: once the list is loaded, a tab change must update the button before control
    // returns.
    QVERIFY(fab->isVisible());
    QCOMPARE(fab->findChild<QAbstractButton*>("tutorialFabButton")->toolTip(), QStringLiteral("Watch how-to videos"));

    QTest::mouseClick(fab->findChild<QAbstractButton*>("tutorialFabHide"), Qt::LeftButton);
    // Waited on, unlike tab changes, because hiding goes through the notifier's asynchronous
    // hide().
    QVERIFY(waitUntil([&] { return !fab->isVisible(); }));
    tab.setValue(QStringLiteral("inventory"));
    QVERIFY(!fab->isVisible());

    // The next run starts hidden and does not even fetch the list.
    f.restart();
    // Clears earlier requests so the zero count below covers only the new run.
    f.server.clearRequests();
    ValueNotifier<QString> nextTab(QStringLiteral("sales"));
    QWidget nextWindow;
    auto* nextFab = new TutorialFab(*f.container, nextTab, &nextWindow);
    nextWindow.show();
    QTest::qWait(50);
    QVERIFY(!nextFab->isVisible());
    QCOMPARE(f.server.countOf("GET", videosPath), 0);
  }

  // The button reads the tab in view from the layout's navigation state: a staff member without
  // the catalog never gets the catalog's videos, and position 1 is the expenses tab for them.
  void buttonFollowsTheLayoutsVisibleTab() {
    ChecklistFixture f;
    f.server.onJson("GET", videosPath, 200, QJsonArray{video("Stock", "inventory"), video("Costs", "expenses")});
    // Signs in a staff member whose only permission is expenses:view, which sets which tabs the
    // layout has.
    installScriptedSession(*f.container).publish(scripted_session::signedIn("staff", {"expenses:view"}));
    QWidget window;
    // Built without a tab notifier, so the tab comes from bottomNavIndexProvider. The test
    // therefore waits on the whole list provider instead of a per-tab one.
    auto* fab = new TutorialFab(*f.container, &window);
    window.show();
    QVERIFY(waitUntil([&] { return !f.container->read(tutorialVideosProvider).state().isLoading; }));
    QVERIFY(!fab->isVisible());  // home
    f.container->read(bottomNavIndexProvider).setValue(1);
    QVERIFY(fab->isVisible());
    QTest::mouseClick(fab->findChild<QAbstractButton*>("tutorialFabButton"), Qt::LeftButton);
    OverlayHost* host = OverlayHost::of(&window);
    // The sheet opens on the window's overlay host, and its panel appears only after the click's
    // events run.
    QVERIFY(waitUntil([&] { return host->topPanel() != nullptr; }));
    const auto tiles = host->topPanel()->findChildren<QWidget*>("videoTile");
    QCOMPARE(tiles.size(), 1);
    QCOMPARE(tiles[0]->accessibleName(), QStringLiteral("Costs"));
    host->dismissTop();
    f.container->read(bottomNavIndexProvider).setValue(2);  // more
    QVERIFY(!fab->isVisible());
  }

  // For inventory the sheet lists Tour (general) and Stock, not Sell, in server order. Only a
  // record with a duration label gets the duration label widget. Tapping Tour opens its address,
  // while Stock's file address opens nothing and leaves the sheet in place.
  void sheetListsTheTabsVideosAndOpensThem() {
    ChecklistFixture f;
    QJsonObject tour = video("Tour", "general");
    tour["description"] = "Where everything lives.";
    tour["duration_label"] = "2:10";
    f.server.onJson("GET", videosPath, 200,
                    QJsonArray{tour, video("Sell", "sales"), video("Stock", "inventory", "file:///tmp/x.mp4")});
    QWidget window;
    window.resize(420, 700);
    window.show();
    // show() returns an awaitable that is kept and awaited only after the panel is dismissed, so
    // it can complete.
    auto sheet = TutorialVideosSheet::show(&window, *f.container, QStringLiteral("inventory"));
    OverlayHost* host = OverlayHost::of(&window);
    // Both tiles are awaited because the list arrives after the sheet is shown.
    QVERIFY(waitUntil([&] { return host->topPanel() && host->topPanel()->findChildren<QWidget*>("videoTile").size() == 2; }));
    auto* content = host->topPanel()->findChild<TutorialVideosSheet*>();
    QVERIFY(content);
    const auto tiles = content->findChildren<QWidget*>("videoTile");
    QCOMPARE(tiles[0]->accessibleName(), QStringLiteral("Tour"));
    QVERIFY(tiles[0]->findChild<QLabel*>("videoDuration"));
    QVERIFY(!tiles[1]->findChild<QLabel*>("videoDuration"));

    QTest::mouseClick(tiles[0], Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.opened->size() == 1; }));
    QCOMPARE(f.opened->front(), QUrl("https://videos.example.com/Tour"));
    QTest::mouseClick(tiles[1], Qt::LeftButton);  // a file address is refused
    QTest::qWait(20);
    QCOMPARE(f.opened->size(), size_t(1));
    // One panel deep: refusing an address stacks nothing over the sheet.
    QCOMPARE(host->depth(), 1);  // the sheet stays open

    host->dismissTop();
    session_test::await(std::move(sheet));
  }

  // A failed fetch and an empty tab each have their own message, in English or Swahili, picked by
  // the parent's locale.
  void sheetSaysWhyThereIsNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("message");
    QTest::newRow("failed") << 500 << false << "Couldn't load this video. Check your connection and try again.";
    QTest::newRow("failed, sw") << 500 << true
                                << "Imeshindwa kupakia video hii. Angalia muunganisho wako kisha ujaribu tena.";
    QTest::newRow("empty") << 200 << false << "No videos available yet. Check back soon.";
    QTest::newRow("empty, sw") << 200 << true << "Hakuna video bado. Tafadhali angalia tena baadaye.";
  }
  void sheetSaysWhyThereIsNothing() {
    QFETCH(int, status);
    QFETCH(bool, swahili);
    QFETCH(QString, message);
    ChecklistFixture f;
    // The 500 answers with an empty object. The 200 holds only a sales video, so home has nothing
    // to show and gets the empty message, not the error.
    f.server.onJson("GET", videosPath, status, status == 200 ? QJsonValue(QJsonArray{video("Sell", "sales")}) : QJsonValue(QJsonObject{}));
    auto& home = forTab(f, "home");
    QVERIFY(waitUntil([&] { return !home.state().isLoading; }));
    QWidget window;
    if (swahili) window.setLocale(QLocale(QLocale::Swahili));
    // Constructed directly, after the list has loaded, so the message is read as built, without
    // any overlay host.
    TutorialVideosSheet sheet(*f.container, QStringLiteral("home"), &window);
    QCOMPARE(sheet.findChild<QLabel*>("videosEmptyMessage")->text(), message);
    QCOMPARE(sheet.findChildren<QWidget*>("videoTile").size(), 0);
  }
};

ZORVEK_TEST(TutorialVideoReadingTest);
ZORVEK_TEST(TutorialVideosTest);
ZORVEK_TEST(TutorialViewsTest);
#include "test_tutorial_videos.moc"
