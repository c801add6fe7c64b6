/*
 * Tests AppUpdateGate, which stands in front of a page and either replaces it with a
 * required-upgrade screen or offers an optional update in a bottom sheet. Each case builds an
 * UpdateFixture, which supplies the fake server and recording launcher, and a GateWindow showing
 * the gate. Three sources drive the gate: a 426 answer to any API call, a required policy
 * published on SessionSignals before the gate exists, and a notifier check. The cases also check
 * that server texts are shown as plain text and that a build put off through "Later" is remembered
 * in QSettings.
 */
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/overlay_host.h"
#include "screens/update/app_update_gate.h"
#include "screens/update/required_upgrade_screen.h"
#include "services/session_signals.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "update_fixture.h"
#include "widgets/app_bottom_sheet_content.h"

namespace {

// A shown window holding the gate around a stand-in page.
struct GateWindow {
  QWidget window;
  QWidget* page = new QWidget;
  // The gate is created as a child of window; the page is created without a parent and handed to
  // the gate.
  AppUpdateGate* gate;

  explicit GateWindow(ProviderContainer& container) {
    page->setObjectName("page");
    gate = new AppUpdateGate(container, page, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gate);
    window.resize(1100, 800);
    window.show();
  }
  // requiredScreen is null while nothing blocks, so the page counts as shown only if it is visible
  // and no blocking screen exists.
  bool showsPage() const { return page->isVisible() && !gate->requiredScreen(); }
  // Counts the sheets open on the window's overlay host.
  int sheets() { return OverlayHost::of(&window)->depth(); }
  template <class W>
  W* find(const QString& name) { return window.findChild<W*>(name); }
};

// Fires an ordinary API call and swallows its ApiException, so a 426 answer can reach the gate
// without ending the test's coroutine.
QCoro::Task<> requestIgnoringFailure(ApiClient& api) {
  try {
    auto call = api.get(QStringLiteral("/sales/orders"));
    co_await std::move(call);
  } catch (const ApiException&) {
  }
}

}  // namespace

class AppUpdateGateTest : public QObject {
  Q_OBJECT

 private slots:
  void upgradeAnswerBlocksUntilRetryLiftsIt() {
    UpdateFixture f;
    GateWindow w(*f.container);
    QVERIFY(w.showsPage());

    // The 426 body carries the policy under "detail". The title holds markup, so the check below
    // can prove it is shown as literal text.
    QJsonObject policy = policyJson("required", 41, 40);
    policy["title"] = "<b>Old build</b>";
    f.server->onJson("GET", "/api/v1/sales/orders", 426, QJsonObject{{"detail", policy}});
    awaitTask(requestIgnoringFailure(f.container->read(apiClientProvider)));

    QVERIFY(w.gate->requiredScreen());
    QVERIFY(w.gate->requiredScreen()->isVisible());
    QVERIFY(!w.page->isVisible());
    auto* title = w.find<QLabel>("requiredUpgradeTitle");
    QCOMPARE(title->text(), QString("<b>Old build</b>"));
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(w.find<QLabel>("requiredUpgradeLatestVersion")->text(), QString("Latest version: 1.5.0"));

    // The block was cached, so a check without a connection keeps it.
    f.goOffline();
    // With the server gone the check fails. The required screen stays, because the earlier block
    // was cached.
    awaitTask(f.notifier().check());
    QVERIFY(w.gate->requiredScreen());

    // The update button hands the policy's store URL to the recording launcher, which is what
    // opened then holds.
    QTest::mouseClick(w.find<QPushButton>("requiredUpgradeUpdateButton"), Qt::LeftButton);
    QCOMPARE(f.opened->size(), size_t(1));
    QCOMPARE(f.opened->front(), QUrl("https://downloads.zorvek.test/win"));

    // The spy is created before the retry click so the signal is not missed. The new answer is
    // current with a minimum of 30, below the installed build 37, so the retry lifts the block.
    QSignalSpy lifted(w.gate, &AppUpdateGate::blockLiftedByRetry);
    f.goOnline();
    f.answerPolicy(policyJson("current", 41, 30));
    QTest::mouseClick(w.find<QPushButton>("requiredUpgradeRetryButton"), Qt::LeftButton);
    QVERIFY(lifted.wait());
    QVERIFY(w.showsPage());
  }

  void policyPublishedBeforeTheGateBlocks() {
    UpdateFixture f;
    // The policy is published before the gate is constructed, so the gate must block from the
    // moment it is built.
    SessionSignals::instance().upgradeRequired.setValue(AppUpdatePolicy::fromJson(policyJson("required", 41, 40)));
    GateWindow w(*f.container);
    QVERIFY(w.gate->requiredScreen());
    QVERIFY(!w.page->isVisible());
  }

  void optionalUpdateOfferedOncePerBuild() {
    UpdateFixture f;
    GateWindow w(*f.container);
    auto& updates = f.notifier();

    // An optional build 40 opens one sheet while the page stays visible behind it.
    f.answerPolicy(policyJson("optional", 40, 30));
    awaitTask(updates.check());
    QVERIFY(waitUntil([&] { return w.sheets() == 1; }));
    QVERIFY(w.showsPage());
    // The shared sheet layout; the server's texts are never read as markup.
    auto* sheet = qobject_cast<AppBottomSheetContent*>(w.find<QWidget>("optionalUpdateSheet"));
    QVERIFY(sheet);
    QCOMPARE(sheet->findChild<QLabel*>("sheetTitle")->textFormat(), Qt::PlainText);
    QCOMPARE(w.find<QLabel>("optionalUpdateMessage")->textFormat(), Qt::PlainText);

    // "Update now" opens the store and leaves the sheet open; the same build again opens no
    // second sheet.
    QTest::mouseClick(w.find<QPushButton>("optionalUpdateNowButton"), Qt::LeftButton);
    QCOMPARE(f.opened->size(), size_t(1));
    // A second check returns the same build 40; after a short wait there is still only one sheet.
    awaitTask(updates.check());
    QTest::qWait(20);
    QCOMPARE(w.sheets(), 1);

    // "Later" closes the sheet and stores 40 as the put-off build.
    QTest::mouseClick(w.find<QPushButton>("optionalUpdateLaterButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.sheets() == 0; }));
    QCOMPARE(QSettings().value("dismissed_update_build").toLongLong(), qlonglong(40));

    // Build 41 differs from the put-off 40, so the sheet is offered again.
    f.answerPolicy(policyJson("optional", 41, 30));
    awaitTask(updates.check());
    QVERIFY(waitUntil([&] { return w.sheets() == 1; }));
  }

  void putOffBuildIsNotOfferedInTheNextRun() {
    UpdateFixture f;
    // The put-off build 40 is stored before the gate exists, as if from an earlier run. An answer
    // for the same build then opens no sheet.
    QSettings().setValue("dismissed_update_build", 40);
    GateWindow w(*f.container);
    f.answerPolicy(policyJson("optional", 40, 30));
    awaitTask(f.notifier().check());
    QTest::qWait(20);
    QCOMPARE(w.sheets(), 0);
  }
};

ZORVEK_TEST(AppUpdateGateTest);
#include "test_app_update_gate.moc"
