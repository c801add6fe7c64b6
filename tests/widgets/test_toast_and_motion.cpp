/*
 * Checks toasts and motion widgets. For toasts, it covers replacement, placement, error colour,
 * timed and swipe dismissal, and a null context. For motion, it covers `MotionBox` entrances and
 * exits with instant and real animation, a box growing with its child, and `HoverLift` on enter
 * and leave. `initTestCase` applies the light theme once. `cleanup` dismisses any current toast
 * and flushes deferred deletes, so each test starts with no current toast.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "support/test_env.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/app_toast.h"
#include "widgets/motion/hover_lift.h"
#include "widgets/motion/motion.h"
#include "widgets/motion/motion_box.h"

namespace {
// Counts only visible toasts, because a replaced toast can remain a child of the window while it
// is hidden or waiting to be deleted.
QList<AppToast*> visibleToasts(QWidget& window) {
  QList<AppToast*> shown;
  for (AppToast* t : window.findChildren<AppToast*>())
    if (t->isVisible()) shown << t;
  return shown;
}
}  // namespace

class AppToastTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { applyAppTheme(AppTheme::lightTheme()); }
  void cleanup() {
    if (AppToast* t = AppToast::current()) t->dismiss();
    // Processes pending `deleteLater` calls now, so dismissed toasts are gone before the next test
    // looks for children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The toast is raised from an inner label yet placed against the window: left 16, width 800 - 32
  // = 768, and its box within 8 to 80 from the top.
  void newestReplacesTheOneShown() {
    ScopedInstantMotion instant;
    QWidget window;
    window.resize(800, 600);
    auto* inner = new QLabel("page", &window);
    window.show();
    showAppToast(inner, "Customer added");
    showAppToast(inner, "Payment recorded");
    const auto shown = visibleToasts(window);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->message(), QString("Payment recorded"));
    QCOMPARE(AppToast::current(), shown.first());
    // At the top of the window, 16 in from each side.
    const QRect g = shown.first()->geometry();
    QCOMPARE(g.left(), 16);
    QCOMPARE(g.width(), 800 - 32);
    QVERIFY(g.top() >= 8 && g.bottom() <= 8 + 56 + 16);
  }

  // With real motion, the old toast reports that it is leaving while `current()` already names the
  // new one; `waitUntil` then polls until only the new toast is visible.
  void replacingWhileAnimatedNeverStacks() {
    // With real animations, the old toast leaves and the new one follows it.
    QWidget window;
    window.resize(600, 400);
    window.show();
    showAppToast(&window, "first");
    AppToast* first = AppToast::current();
    showAppToast(&window, "second");
    QVERIFY(first->isLeaving());
    QCOMPARE(AppToast::current()->message(), QString("second"));
    QVERIFY(waitUntil([&] { return visibleToasts(window).size() == 1 && visibleToasts(window).first()->message() == "second"; }));
  }

  // Samples the top-middle pixel of each grab, expecting the inverse surface colour for a plain
  // toast and the error colour for an error toast; equal image sizes show that nothing but the
  // colour changed.
  void errorDiffersOnlyInColour() {
    ScopedInstantMotion instant;
    QWidget window;
    window.resize(600, 400);
    window.show();
    showAppToast(&window, "Saved");
    const QImage plain = AppToast::current()->grab().toImage();
    QVERIFY(!AppToast::current()->isError());
    showAppToast(&window, "Saved", true);
    QVERIFY(AppToast::current()->isError());
    const QImage error = AppToast::current()->grab().toImage();
    const auto& c = colors(&window);
    QCOMPARE(plain.pixelColor(plain.width() / 2, 4), c.inverseSurface());
    QCOMPARE(error.pixelColor(error.width() / 2, 4), c.error);
    QCOMPARE(plain.size(), error.size());
  }

  void goesAwayByItself() {
    ScopedInstantMotion instant;
    ScopedManualClock clock;  // display time scaled to nothing
    QWidget window;
    window.resize(600, 400);
    window.show();
    showAppToast(&window, "Saved");
    // Polls until the timed dismissal has run and no toast remains visible.
    QVERIFY(waitUntil([&] { return visibleToasts(window).isEmpty(); }));
    QCOMPARE(AppToast::current(), nullptr);
  }

  void swipeUpDismisses() {
    ScopedInstantMotion instant;
    QWidget window;
    window.resize(600, 400);
    window.show();
    showAppToast(&window, "Saved");
    AppToast* toast = AppToast::current();
    const QPoint start(toast->width() / 2, toast->height() / 2);
    QTest::mousePress(toast, Qt::LeftButton, {}, start);
    // The move carries `LeftButton` in its held buttons, so the toast reads it as a drag 40 up
    // from the centre.
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() - 40), toast->mapToGlobal(QPointF(start.x(), start.y() - 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(toast, &move);
    QTest::mouseRelease(toast, Qt::LeftButton, {}, QPoint(start.x(), start.y() - 40));
    // Instant motion lets the swiped toast vanish as soon as the release is handled.
    QVERIFY(visibleToasts(window).isEmpty());
  }

  void withoutContextShowsNothing() {
    // With no widget to attach to, no toast is created.
    showAppToast(nullptr, "nothing");
    QCOMPARE(AppToast::current(), nullptr);
  }
};
ZORVEK_TEST(AppToastTest);

class MotionBoxTest : public QObject {
  Q_OBJECT
 private slots:
  // With instant motion, exit and enter each finish synchronously and emit `finished` once; after
  // the exit the child sits wholly outside the box, and after the entrance it is back at the
  // origin.
  void instantMovesJumpToTheEnd() {
    ScopedInstantMotion instant;
    MotionBox box(new QLabel("x"));
    box.resize(100, 30);
    box.show();
    QSignalSpy finished(&box, &MotionBox::finished);
    box.exit(MotionBox::fade(Motion::medium));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!box.rect().intersects(box.child()->geometry()));
    box.enter(MotionBox::staggered(3, Motion::medium));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(box.child()->pos(), QPoint(0, 0));
  }

  // With real motion, the child is moved out of the box's rect while the box plays, `finished`
  // arrives within 2000 ms, and the child is then put back at the origin.
  void playsAPictureThenRestoresTheChild() {
    MotionBox box(new QLabel("x"));
    box.resize(100, 30);
    box.show();
    QSignalSpy finished(&box, &MotionBox::finished);
    box.enter(MotionBox::slideUp(Motion::fast));
    QVERIFY(box.isPlaying());
    QVERIFY(!box.rect().intersects(box.child()->geometry()));
    QVERIFY(finished.wait(2000));
    QVERIFY(!box.isPlaying());
    QCOMPARE(box.child()->pos(), QPoint(0, 0));
  }

  // A part of the child shown after the box is laid out (an error line) makes the box, and the
  // column around it, give the child its new height instead of squeezing it into the old one.
  void growsWithItsChild() {
    // The layout below has a trailing stretch, so the box gets only the height it asks for, and
    // any growth must come from the box's own hint following its child.
    ScopedInstantMotion instant;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* child = new QWidget;
    auto* childColumn = new QVBoxLayout(child);
    auto* line = new QPushButton("line");
    line->setMinimumHeight(40);
    auto* later = new QPushButton("shown later");
    later->setMinimumHeight(40);
    later->hide();
    childColumn->addWidget(line);
    childColumn->addWidget(later);
    auto* box = new MotionBox(child);
    column->addWidget(box);
    column->addStretch();
    window.resize(300, 400);
    window.show();
    box->enter(MotionBox::slideUp(Motion::medium));
    QTRY_VERIFY(box->height() >= child->sizeHint().height());

    later->show();
    // Polls until the box has taken the child's new hint; the child must then match the box
    // exactly, and neither button may drop below its 40 minimum.
    QTRY_VERIFY(box->height() >= child->sizeHint().height());
    QCOMPARE(child->height(), box->height());
    QVERIFY(later->height() >= 40 && line->height() >= 40);
  }

  // With instant motion, Enter sets the lift to 1.0 at once and Leave sets it back to 0.0.
  void hoverLiftFollowsThePointer() {
    ScopedInstantMotion instant;
    QWidget card;
    auto* lift = new HoverLift(&card);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&card, &enter);
    QCOMPARE(lift->lift(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    QCOMPARE(lift->lift(), 0.0);
  }
};
ZORVEK_TEST(MotionBoxTest);

#include "test_toast_and_motion.moc"
