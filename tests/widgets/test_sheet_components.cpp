/*
 * Drives confirmation sheets, bottom sheets, toasts, layout breakpoints, the loading submit
 * button, adaptive cards, responsive bodies and pull-to-refresh by building real widgets in a
 * shown window and sending them clicks, keys and wheel events. The sheet tests keep one order:
 * show a sheet, which hands back an awaitable answer task; act on the overlay host found for the
 * window; then run `QCoro::waitFor` on the moved task to read the answer. Widgets are found by
 * object name, so those names are part of what the tests pin down. The private `PullFixture` owns
 * a list inside a pull-to-refresh area and holds each refresh open until `finish()` completes its
 * gate.
 */
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorosignal.h>

#include "platform/pop_completion.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/adaptive_card.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_bottom_sheet_content.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/motion/motion.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/enter_presses_buttons.h"
#include "widgets/form_submit_button.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/responsive_body.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

// Searches all descendants by object name and returns null when nothing matches, so a renamed
// button surfaces as a failed click or property read in the caller.
QPushButton* button(QWidget* window, const char* name) { return window->findChild<QPushButton*>(name); }

// The message holds markup on purpose, so a test can check that it is shown as plain text;
// `cancelLabel` is left unset here, so the sheet's localized default appears.
ConfirmationSheetOptions deleteQuestion(bool destructive = false) {
  return {.title = "Delete expense?", .message = "<b>Rent</b> will be removed.", .confirmLabel = "Delete",
          .isDestructive = destructive};
}

}  // namespace

class SheetComponentsTest : public QObject {
  Q_OBJECT
 private slots:
  // Of the four ways to answer, only the confirm button yields true; cancel, a click on the
  // barrier and Escape all resolve the question as false.
  void confirmationAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("confirm") << "confirm" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("barrier") << "barrier" << false;
    QTest::newRow("esc") << "esc" << false;
  }
  // Each row opens exactly one sheet (depth 1), and every path must also close it, leaving depth 0
  // once the answer has resolved.
  void confirmationAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, expected);
    QWidget window;
    window.resize(1300, 800);
    window.show();
    auto answer = ConfirmationSheet::show(&window, deleteQuestion());
    OverlayHost* host = OverlayHost::of(&window);
    QCOMPARE(host->depth(), 1);
    if (how == "confirm") QTest::mouseClick(button(&window, "confirmationConfirm"), Qt::LeftButton);
    if (how == "cancel") QTest::mouseClick(button(&window, "confirmationCancel"), Qt::LeftButton);
    // The point (3,3) on the panel's parent lies outside the panel itself, so the click counts as
    // a tap on the barrier behind the sheet.
    if (how == "barrier") QTest::mouseClick(host->topPanel()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    if (how == "esc") QTest::keyClick(host->topPanel(), Qt::Key_Escape);
    // `waitFor` spins the event loop until the task resolves; the task is moved in because it is
    // consumed.
    QCOMPARE(QCoro::waitFor(std::move(answer)), expected);
    QCOMPARE(host->depth(), 0);
  }

  // Checks, in turn, the text format, the title, the default cancel label, the button variants and
  // their order, and then the localized and custom cancel labels.
  void confirmationLooksAsAsked() {
    QWidget window;
    window.resize(900, 800);
    window.show();
    auto answer = ConfirmationSheet::show(&window, deleteQuestion(true));
    // The message is plain text, never markup.
    auto* message = window.findChild<QLabel*>("confirmationMessage");
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QCOMPARE(window.findChild<QLabel*>("sheetTitle")->text(), QString("Delete expense?"));
    QCOMPARE(button(&window, "confirmationCancel")->text(), QString("Cancel"));
    // Destructive: the confirm action is filled in the error colour, cancel outlined and neutral.
    QCOMPARE(button(&window, "confirmationConfirm")->property("variant").toString(),
             QString::fromLatin1(Variant::sheetActionDanger));
    QCOMPARE(button(&window, "confirmationCancel")->property("variant").toString(),
             QString::fromLatin1(Variant::sheetActionSafe));
    // Cancel comes first in the action row.
    QVERIFY(button(&window, "confirmationCancel")->x() < button(&window, "confirmationConfirm")->x());
    // Closing without an answer resolves the task as false, which the next line asserts.
    OverlayHost::of(&window)->dismissTop();
    QVERIFY(!QCoro::waitFor(std::move(answer)));

    // The locale is set on the window rather than on the application, so the sheet must take its
    // default cancel label from its host window.
    window.setLocale(QLocale("sw_TZ"));
    auto swahili = ConfirmationSheet::show(&window, deleteQuestion());
    QCOMPARE(button(&window, "confirmationCancel")->text(), QString("Ghairi"));
    OverlayHost::of(&window)->dismissTop();
    // The answer is not checked here; waiting only drains the task before the next sheet opens.
    QCoro::waitFor(std::move(swahili));

    // An explicit `cancelLabel` overrides the localized default.
    auto custom = ConfirmationSheet::show(&window, {.title = "t", .message = "m", .confirmLabel = "Yes",
                                                     .cancelLabel = QString("Keep")});
    QCOMPARE(button(&window, "confirmationCancel")->text(), QString("Keep"));
    OverlayHost::of(&window)->dismissTop();
    QCoro::waitFor(std::move(custom));
  }

  // Every question opens with the keyboard on the safe answer, drawn as the lesser choice beside a
  // filled action; Enter presses the focused button, whichever it is.
  void confirmationKeyboardStartsSafe_data() {
    // `confirmVariant` is the style expected on the filled button, and `expected` is the answer
    // after Enter.
    QTest::addColumn<bool>("destructive");
    QTest::addColumn<QString>("confirmVariant");
    QTest::addColumn<int>("tabs");  // Tab presses before Enter
    QTest::addColumn<bool>("expected");
    for (bool destructive : {false, true}) {
      // A plain question fills confirm with the primary variant and a destructive one with the
      // danger variant; in both cases cancel stays the safe variant.
      const QString variant = QString::fromLatin1(destructive ? Variant::sheetActionDanger : Variant::sheetActionPrimary);
      const char* kind = destructive ? "destructive" : "plain";
      // With no Tab, Enter lands on the focused cancel button and answers false; one Tab moves
      // focus to confirm, so the answer is true.
      QTest::addRow("%s, Enter at once", kind) << destructive << variant << 0 << false;
      QTest::addRow("%s, Tab then Enter", kind) << destructive << variant << 1 << true;
    }
  }
  void confirmationKeyboardStartsSafe() {
    QFETCH(bool, destructive);
    QFETCH(int, tabs);
    // Installed on the whole application, so Return acts on whichever button holds focus; the
    // Enter step below depends on it.
    installEnterPressesButtons(qApp);
    QWidget window;
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    // The window has to be active before focus can land in the sheet; the polling compare on the
    // next lines waits for focus to move there after the sheet shows.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto answer = ConfirmationSheet::show(&window, deleteQuestion(destructive));
    QPushButton* cancel = button(&window, "confirmationCancel");
    QTRY_COMPARE(QApplication::focusWidget(), cancel);
    QCOMPARE(cancel->property("variant").toString(), QString::fromLatin1(Variant::sheetActionSafe));
    QTEST(button(&window, "confirmationConfirm")->property("variant").toString(), "confirmVariant");
    for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Pins down the Tab order: cancel first, then confirm.
    if (tabs > 0) QCOMPARE(QApplication::focusWidget(), button(&window, "confirmationConfirm"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTEST(QCoro::waitFor(std::move(answer)), "expected");
  }

  void toastOverSheetAndSecondReplacesFirst() {
    // Animations jump straight to their end state for this scope, so the replaced toast leaves
    // without a running transition.
    ScopedInstantMotion instant;
    QWidget window;
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    showAppToast(&window, "First");
    showAppToast(&window, "Second");
    auto sheet = ConfirmationSheet::show(&window, deleteQuestion());  // opened after the toast
    // The check polls because the replaced toast can linger as a child until it is deleted.
    QTRY_COMPARE(window.findChildren<AppToast*>().size(), 1);
    AppToast* toast = AppToast::current();
    QVERIFY(toast);
    QCOMPARE(toast->message(), QString("Second"));
    // Above the sheet: the topmost child of the window is the toast.
    QTRY_VERIFY(toast->isVisible());
    // `childAt` returns the topmost visible child at that point, so equality means the toast is
    // stacked over the sheet opened after it.
    QCOMPARE(window.childAt(toast->geometry().center()), toast);
    OverlayHost::of(&window)->dismissTop();
    QVERIFY(!QCoro::waitFor(std::move(sheet)));
  }

  // The action row exists only when buttons are passed; adding it must raise the height for a
  // given width by exactly 20 plus the row's own size hint, for example 68 when the row hints 48.
  void sheetContentWithoutActionsHasNoRow() {
    AppBottomSheetContent bare("Title", new QLabel("body"));
    QVERIFY(!bare.findChild<QWidget*>("sheetActions"));
    AppBottomSheetContent withAction("Title", new QLabel("body"), {new QPushButton("Ok")});
    QVERIFY(withAction.findChild<QWidget*>("sheetActions"));
    const int w = 500;
    QCOMPARE(withAction.heightForWidth(w) - bare.heightForWidth(w),
             20 + withAction.findChild<QWidget*>("sheetActions")->sizeHint().height());
  }

  // The window is 500 high, so a 2000-high body must be capped at 90 percent, 450, and scrolled
  // inside the panel.
  void sheetContentStaysBelowNinetyPercent() {
    QWidget window;
    window.resize(800, 500);
    window.show();
    auto* tall = new QWidget;
    tall->setMinimumHeight(2000);
    // The factory builds the content lazily; `tall` is captured by pointer and placed into that
    // content when it is built.
    auto sheet = showAppBottomSheet<int>(&window, [tall] { return new AppBottomSheetContent("Tall", tall); });
    QVERIFY(OverlayHost::of(&window)->topPanel()->height() <= 450);
    OverlayHost::of(&window)->dismissTop();
    QCoro::waitFor(std::move(sheet));
  }

  // A sheet whose body grows after it opened (an error line, a longer text) grows with it, at
  // the bottom and centred alike, instead of hiding its end behind a scroll bar.
  void sheetFollowsItsGrowingBody_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("bottom sheet") << 800;
    QTest::newRow("dialog") << 1300;
  }
  // At 800 wide the sheet sits at the bottom, and at 1300 it is centred; in both, raising a
  // label's minimum to 200 must raise the panel by at least 150 and leave the body with no visible
  // scroll bar.
  void sheetFollowsItsGrowingBody() {
    QFETCH(int, width);
    QWidget window;
    window.resize(width, 800);
    window.show();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* grows = new QLabel("One line");
    column->addWidget(grows);
    auto sheet = showAppBottomSheet<int>(&window, [body] { return new AppBottomSheetContent("Grows", body); });
    QWidget* panel = OverlayHost::of(&window)->topPanel();
    QTRY_VERIFY(panel->isVisible());
    // Lets the initial layout settle so the baseline height is read after the sheet has its first
    // size.
    QApplication::processEvents();
    const int before = panel->height();
    grows->setMinimumHeight(200);
    QTRY_VERIFY(panel->height() >= before + 150);
    auto* scroll = panel->findChild<QScrollArea*>("sheetBody");
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());  // once the panel has its new height
    OverlayHost::of(&window)->dismissTop();
    QCoro::waitFor(std::move(sheet));
  }

  // 1024 is the first desktop width: at 1023 the page padding is 16, and at 1024 it is 32.
  void pagePaddingAtTheBreakpoint_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("desktop");
    QTest::newRow("1023") << 1023 << 16 << false;
    QTest::newRow("1024") << 1024 << 32 << true;
  }
  // The window is never shown and the child keeps its default size, so both answers must follow
  // the enclosing window's width rather than the child's own.
  void pagePaddingAtTheBreakpoint() {
    QFETCH(int, width);
    QFETCH(int, padding);
    QFETCH(bool, desktop);
    QWidget window;
    window.resize(width, 600);
    auto* child = new QWidget(&window);
    QCOMPARE(AppLayout::isDesktop(child), desktop);
    QCOMPARE(AppLayout::pagePadding(child), padding);
  }

  // While loading, neither a mouse click nor Space reaches `onPressed`, and the button is
  // disabled; once loading is cleared, one click counts once. The button also keeps a 52 hint
  // height and expands horizontally.
  void formSubmitButtonWhileLoading() {
    int presses = 0;
    FormSubmitButton submit({.label = "Save", .onPressed = [&] { ++presses; }, .isLoading = true});
    submit.resize(300, 52);
    submit.show();
    QTest::mouseClick(&submit, Qt::LeftButton);
    QTest::keyClick(&submit, Qt::Key_Space);
    QCOMPARE(presses, 0);
    QVERIFY(!submit.isEnabled());
    submit.setLoading(false);
    QTest::mouseClick(&submit, Qt::LeftButton);
    QCOMPARE(presses, 1);
    QCOMPARE(submit.sizeHint().height(), 52);
    QCOMPARE(submit.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  }

  // At 700 the content is shown plainly, and at 1300 it is framed as a card.
  void adaptiveCardByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("card");
    QTest::newRow("narrow") << 700 << false;
    QTest::newRow("wide") << 1300 << true;
  }
  // In card mode the card is 620 wide and the inner widget is inset 32 from its left edge;
  // otherwise the inner widget fills the whole widget exactly.
  void adaptiveCardByWidth() {
    QFETCH(int, width);
    QFETCH(bool, card);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* inner = new QLabel("form");
    auto* adaptive = new AdaptiveCard(inner);
    // The layout offers the full window width, so the card decision rests only on the width
    // available.
    layout->addWidget(adaptive);  // offered the whole width
    window.resize(width, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(adaptive->isCard(), card);
    if (card) {
      QCOMPARE(adaptive->cardRect().width(), 620);
      QCOMPARE(inner->x() - adaptive->cardRect().x(), 32);
    } else {
      QVERIFY(adaptive->width() <= 620);
      QCOMPARE(inner->geometry(), adaptive->rect());
    }
  }

  // `ResponsiveBody` caps its child at 760 and centres it, for example x = (1300 - 760) / 2 = 270;
  // at 500 wide the child takes the full width. `ResponsiveContent` caps the label at 300, keeps
  // it at the top and gives it the height it needs at that width.
  void responsiveBodyAndContentLimitWidth() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Zero margins make the body as wide as the window, so the centring sum is exact.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bodyChild = new QWidget;
    auto* body = new ResponsiveBody(bodyChild, 760);
    layout->addWidget(body);
    window.resize(1300, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(bodyChild->width(), 760);
    QCOMPARE(bodyChild->height(), body->height());
    QCOMPARE(bodyChild->x(), (body->width() - 760) / 2);
    window.resize(500, 600);
    // Polls because the relayout after a resize arrives through posted events.
    QTRY_COMPARE(bodyChild->width(), 500);

    auto* label = new QLabel("A long line of text that wraps when narrow enough to need it");
    label->setWordWrap(true);
    ResponsiveContent content(label, 300);
    // Sized to its own height for 900, so the label's wrapped height decides the outer height.
    content.resize(900, content.heightForWidth(900));
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    QCOMPARE(label->width(), 300);
    QCOMPARE(label->y(), 0);
    QCOMPARE(label->height(), label->heightForWidth(300));
  }

  // Covers a direct refresh, the wheel past the top, the wheel while scrolled, and a drag down
  // from the top.
  void pullToRefreshTriggers() {
    PullFixture f;
    PullToRefreshArea& area = *f.area;
    int& refreshes = f.refreshes;

    // The control shows only while a pull is under way or a refresh runs.
    auto* control = area.findChild<QToolButton*>("refreshControl");
    QVERIFY(!control->isVisible());
    // `refresh()` returns true when it starts a refresh and false while one is already running.
    QVERIFY(area.refresh());
    QCOMPARE(refreshes, 1);
    QVERIFY(area.isRefreshing());
    QVERIFY(control->isVisible());
    QVERIFY(!area.refresh());  // one at a time
    f.finish();
    QVERIFY(!control->isVisible());

    // The wheel past the top: one notch is ordinary scrolling (the pull shows), three start a refresh.
    f.wheelUp(1);
    // A single notch at the top only shows the pull; it starts nothing.
    QCOMPARE(refreshes, 1);
    QVERIFY(area.isPulling() && control->isVisible());
    // Two more notches make three in the same gesture, the count that starts a refresh.
    f.wheelUp(2);
    QCOMPARE(refreshes, 2);
    f.finish();
    QVERIFY(!control->isVisible());

    // Not at the top: the wheel scrolls the list and refreshes nothing.
    f.list->verticalScrollBar()->setValue(10);
    f.wheelUp(3);
    QCOMPARE(refreshes, 2);
    f.list->verticalScrollBar()->setValue(0);

    // A drag down from the top.
    QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // The release lies exactly `dragThreshold` below the press, so reaching the threshold is
    // enough to trigger a refresh.
    QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, QPoint(20, 10 + PullToRefreshArea::dragThreshold));
    QCOMPARE(refreshes, 3);
    f.finish();
  }

  // A wheel spun on at the top refreshes once per gesture (steps without a pause), not once per
  // few notches; none while a refresh runs; and a gesture that scrolled the list up to the top
  // is scrolling, not a pull. A pause starts the next gesture.
  void aWheelGestureRefreshesAtMostOnce() {
    // With the manual clock, time moves only through `advance`, so gestures are separated only by
    // the explicit pauses below.
    ScopedManualClock clock;
    PullFixture f;
    const auto pause = [&] { clock->advance(std::chrono::seconds(1)); };

    f.wheelUp(3);
    QCOMPARE(f.refreshes, 1);
    // Notches spun while a refresh runs add nothing and start nothing.
    f.wheelUp(30);  // on during the refresh
    f.finish();
    // No time has passed since the last gesture, so these notches still belong to it and do not
    // start a second refresh.
    f.wheelUp(30);  // and after it, without a pause
    QCOMPARE(f.refreshes, 1);

    pause();
    f.wheelUp(3);
    QCOMPARE(f.refreshes, 2);
    f.finish();

    pause();
    // The list starts one step down; one notch brings it to the top, which makes this gesture a
    // scroll, so the 30 notches after it do not refresh.
    f.list->verticalScrollBar()->setValue(1);
    f.wheelUp(1);  // scrolls the list to its top
    QCOMPARE(f.list->verticalScrollBar()->value(), 0);
    f.wheelUp(30);
    QCOMPARE(f.refreshes, 2);
    pause();
    f.wheelUp(3);
    QCOMPARE(f.refreshes, 3);
    f.finish();
  }

 private:
  // A long list in a pull-to-refresh area whose refreshes wait until `finish`.
  struct PullFixture {
    QListWidget* list = new QListWidget;
    // Points at the gate inside the suspended coroutine's frame, and is null whenever no refresh
    // is waiting.
    PopCompletion* pending = nullptr;
    int refreshes = 0;
    // Each run counts the refresh, publishes a gate, and suspends until that gate's `completed`
    // signal fires.
    struct Runner : QObject {
      PullFixture* f;
      QCoro::Task<> run() {
        ++f->refreshes;
        // The gate lives in the coroutine frame, so `pending` stays valid until the coroutine
        // resumes.
        PopCompletion gate;
        f->pending = &gate;
        co_await qCoro(&gate, &PopCompletion::completed);
        // Cleared after resuming, so a `finish()` with no refresh outstanding fails its check.
        f->pending = nullptr;
      }
    } runner;
    // Declared after `runner`, so the area is destroyed before the runner whose coroutine it may
    // still hold.
    std::unique_ptr<PullToRefreshArea> area;

    PullFixture() {
      for (int i = 0; i < 50; ++i) list->addItem(QString::number(i));
      runner.f = this;
      // The area calls this for each refresh and receives the coroutine's task.
      area = std::make_unique<PullToRefreshArea>(list, [this] { return runner.run(); });
      area->resize(400, 300);
      area->show();
      QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    }
    // Completing the gate resumes the coroutine; the poll then waits until the area sees the task
    // end.
    void finish() {
      QVERIFY(pending);
      pending->complete({});
      QTRY_VERIFY(!area->isRefreshing());
    }
    void wheelUp(int notches) {
      for (int i = 0; i < notches; ++i) {
        // Each notch is one upward step of 120 angle units with no scroll phase, sent straight to
        // the list's viewport.
        QWheelEvent e(QPointF(10, 10), area->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &e);
      }
    }
  };
};

ZORVEK_TEST(SheetComponentsTest);
#include "test_sheet_components.moc"
