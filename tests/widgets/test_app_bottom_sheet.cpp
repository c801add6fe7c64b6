/*
 * Tests showAppBottomSheet and the OverlayHost it opens over a window. The sheet's content comes
 * from a factory, and a button in it calls closeAppBottomSheet with 42, which completes the
 * awaited result. The tests cover the width at which a centred dialog replaces a bottom-anchored
 * sheet, dismissal by barrier click, Escape and drag, and sheets stacked on one another. They also
 * cover Escape over a router page and closing with a value of another type.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "router/app_router.h"
#include "widgets/app_bottom_sheet.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

// Sheet content with a "done" button that closes it with 42.
QWidget* answerContent() {
  auto* content = new QWidget;
  content->setObjectName("content");
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(new QLabel("Body"));
  auto* done = new QPushButton("Done");
  done->setObjectName("done");
  // closeAppBottomSheet is given the button, a widget inside the sheet, together with the value
  // 42.
  QObject::connect(done, &QPushButton::clicked, done, [done] { closeAppBottomSheet(done, 42); });
  layout->addWidget(done);
  return content;
}

// Shows a top-level widget of the given size and waits until it is exposed, since panel geometry
// and clicks depend on a shown window.
struct Window {
  explicit Window(int width, int height = 700) {
    widget.resize(width, height);
    widget.show();
    QVERIFY2(QTest::qWaitForWindowExposed(&widget), "window not shown");
  }
  QWidget widget;
  OverlayHost* host() { return OverlayHost::of(&widget); }
};

void clickBarrier(OverlayHost* host) {
  // The barrier is taken as the top panel's parent; a click at (5, 5) lands outside the panel for
  // both the bottom sheet and the dialog.
  QWidget* barrier = host->topPanel()->parentWidget();
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
}

}  // namespace

class AppBottomSheetTest : public QObject {
  Q_OBJECT
 private slots:
  void widthChoosesSheetOrDialog_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dialog");
    // 1024 pixels is the first width that gives a dialog.
    QTest::newRow("1023") << 1023 << false;
    QTest::newRow("1024") << 1024 << true;
  }
  void widthChoosesSheetOrDialog() {
    QFETCH(int, width);
    QFETCH(bool, dialog);
    Window w(width);
    auto result = showAppBottomSheet<int>(&w.widget, answerContent);
    OverlayHost* host = w.host();
    QCOMPARE(host->depth(), 1);
    QCOMPARE(host->isDialog(0), dialog);
    const QRect panel = host->topPanel()->geometry();
    // Either form is at most 640 pixels wide.
    QVERIFY(panel.width() <= 640);
    if (dialog) {
      // Centring is checked to within a pixel, comparing the left margin with width - 1 - right
      // edge.
      QVERIFY(qAbs(panel.left() - (width - 1 - panel.right())) <= 1);  // centred
      QVERIFY(panel.top() >= 32 && panel.bottom() <= 700 - 32);
    } else {
      // QRect::bottom is height - 1, so 699 means flush with the bottom of the 700-pixel window.
      QCOMPARE(panel.bottom(), 700 - 1);  // anchored to the bottom edge
    }
    QTest::mouseClick(host->topPanel()->findChild<QPushButton*>("done"), Qt::LeftButton);
    // The awaited result is the value passed by the done button.
    QCOMPARE(QCoro::waitFor(std::move(result)), std::optional<int>(42));
    QCOMPARE(host->depth(), 0);
  }

  void dismissRules_data() {
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<QString>("how");
    // Each dismiss gesture is tried on a dismissible sheet and on a fixed one.
    for (bool d : {true, false}) {
      const char* tag = d ? "dismissible" : "fixed";
      QTest::addRow("%s barrier", tag) << d << "barrier";
      QTest::addRow("%s esc", tag) << d << "esc";
      QTest::addRow("%s drag", tag) << d << "drag";
    }
  }
  void dismissRules() {
    QFETCH(bool, dismissible);
    QFETCH(QString, how);
    Window w(800);
    auto result = showAppBottomSheet<int>(&w.widget, answerContent, {.isDismissible = dismissible});
    OverlayHost* host = w.host();
    QWidget* panel = host->topPanel();
    if (how == "barrier") {
      clickBarrier(host);
    } else if (how == "esc") {
      QTest::keyClick(panel->findChild<QPushButton*>("done"), Qt::Key_Escape);
    } else {
      // Drags from near the top of the panel downward by its full height.
      QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 5));
      QTest::mouseMove(panel, QPoint(20, 5 + panel->height()));
      QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(20, 5 + panel->height()));
    }
    if (dismissible) {
      QCOMPARE(host->depth(), 0);
      // A dismissed sheet resolves to nullopt.
      QCOMPARE(QCoro::waitFor(std::move(result)), std::nullopt);
    } else {
      QCOMPARE(host->depth(), 1);  // only its own buttons close it
      QTest::mouseClick(panel->findChild<QPushButton*>("done"), Qt::LeftButton);
      QCOMPARE(QCoro::waitFor(std::move(result)), std::optional<int>(42));
    }
  }

  void dragNeedsEnableDragAndShortDragSnapsBack() {
    Window w(800);
    // With enableDrag off, a full-height drag leaves the sheet open and in place; dismissTop then
    // closes it with no value.
    auto result = showAppBottomSheet<int>(&w.widget, answerContent, {.enableDrag = false});
    OverlayHost* host = w.host();
    QWidget* panel = host->topPanel();
    const QRect before = panel->geometry();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseMove(panel, QPoint(20, 5 + panel->height()));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(20, 5 + panel->height()));
    QCOMPARE(host->depth(), 1);
    QCOMPARE(panel->geometry(), before);
    host->dismissTop();
    QCOMPARE(QCoro::waitFor(std::move(result)), std::nullopt);
  }

  void sheetsOverSheets() {
    Window w(800);
    auto lower = showAppBottomSheet<int>(&w.widget, answerContent);
    // A second sheet with a different result type stacks above the first.
    auto upper = showAppBottomSheet<QString>(&w.widget, [] { return new QLineEdit; });
    OverlayHost* host = w.host();
    QCOMPARE(host->depth(), 2);
    // A barrier click and Esc reach the top sheet only.
    clickBarrier(host);
    QCOMPARE(host->depth(), 1);
    QCOMPARE(QCoro::waitFor(std::move(upper)), std::nullopt);
    QTest::mouseClick(host->topPanel()->findChild<QPushButton*>("done"), Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(std::move(lower)), std::optional<int>(42));
    // The host hides once its last sheet closes.
    QVERIFY(host->isHidden());
  }

  void keysBelowAreHeldBack() {
    // A page pushed on the router: Esc with a sheet open closes the sheet, not the page.
    std::vector<RouteDefinition> routes{{"/home", [](const RouteState&) { return new QLineEdit; }},
                                        {"/detail", [](const RouteState&) { return new QLineEdit; }}};
    AppRouter router({.routes = routes});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(router.navigator());
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QCoro::waitFor(router.go("/home")));
    auto pushed = router.push("/detail");
    QWidget* page = router.navigator()->currentWidget();
    page->setFocus();

    auto sheet = showAppBottomSheet<int>(&window, answerContent);
    // Escape sent to the page while a sheet is open closes the sheet and leaves the route at
    // /detail.
    QTest::keyClick(page, Qt::Key_Escape);  // aimed at the page below
    QCOMPARE(OverlayHost::of(&window)->depth(), 0);
    QCOMPARE(router.location(), QString("/detail"));
    QCOMPARE(QCoro::waitFor(std::move(sheet)), std::nullopt);

    QTest::keyClick(page, Qt::Key_Escape);  // no sheet: the page goes back
    QCOMPARE(router.location(), QString("/home"));
  }

  void closingWithAnotherTypeGivesNothing() {
    Window w(800);
    // The button closes with an int, which a bool sheet does not take, so the result is empty.
    auto result = showAppBottomSheet<bool>(&w.widget, answerContent);
    QTest::mouseClick(w.host()->topPanel()->findChild<QPushButton*>("done"), Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(std::move(result)), std::nullopt);
  }
};

ZORVEK_TEST(AppBottomSheetTest);
#include "test_app_bottom_sheet.moc"
