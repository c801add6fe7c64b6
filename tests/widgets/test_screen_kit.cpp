#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include <qcoro/qcorotimer.h>

#include "platform/notifier.h"
#include "support/await_task.h"
#include "router/back_handler.h"
#include "support/screen_world.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "support/scoped_connection.h"
#include "widgets/busy_button.h"
#include "widgets/elided_label.h"
#include "widgets/enter_presses_buttons.h"
#include "widgets/floating_action_button.h"
#include "widgets/form_field.h"
#include "theme/app_theme.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "utils/superseded.h"
#include "widgets/form_submit_button.h"
#include "widgets/named_item_sheet.h"
#include "widgets/page.h"
#include "widgets/run_action.h"

namespace {

// A page that counts its first loads and holds a list item to scroll to.
class KitPage : public Page {
  Q_OBJECT

 public:
  explicit KitPage(ProviderContainer& c, QWidget* parent = nullptr) : Page(c, {.name = QStringLiteral("kit")}, parent) {
    setTitle(QStringLiteral("Kit"));
    auto* last = new QLabel(QStringLiteral("last"));
    last->setObjectName(QStringLiteral("lastItem"));
    body()->addWidget(last);
  }
  int firstLoads = 0;

 protected:
  void onFirstShow() override { ++firstLoads; }
};

// A page whose back arrow always shows and steps back inside the page first.
class SteppedPage : public Page {
  Q_OBJECT

 public:
  explicit SteppedPage(ProviderContainer& c)
      : Page(c, {.name = QStringLiteral("stepped"), .alwaysShowsBack = true}) {}
  int backs = 0;

 protected:
  void onBack() override { ++backs; }
};

// A page that takes back requests while `holds` is set (a step inside it, a running action).
class GuardedPage : public Page, public BackHandler {
  Q_OBJECT

 public:
  explicit GuardedPage(ProviderContainer& c) : Page(c, {.name = QStringLiteral("guarded")}) {}
  bool holds = true;
  int asked = 0;
  bool handleBack() override {
    ++asked;
    return holds;
  }
};

struct LoadState {
  std::optional<QString> errorMessage;
};

class LoadNotifier : public StateNotifier<LoadState> {
 public:
  void fail(std::optional<QString> text) { setState({std::move(text)}); }
};

// A task that ends when `gate` is opened, with `value` or the failure `error`.
struct Gate {
  bool open = false;
  bool finished = false;
};
QCoro::Task<int> gated(std::shared_ptr<Gate> gate, int value, QString error) {
  while (!gate->open) {
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(1));
    co_await std::move(turn);
  }
  gate->finished = true;
  if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
  co_return value;
}

// A task that fails with `failure` once it is awaited.
QCoro::Task<> failingWith(std::exception_ptr failure) {
  auto turn = QCoro::sleepFor(std::chrono::milliseconds(1));
  co_await std::move(turn);
  std::rethrow_exception(failure);
}

// A button named "kitAction" of `page` and what shows its action busy: "submit" and "busy" the
// button's own spinner, "disabling" a plain button disabled, "hiding" a plain button hidden.
std::pair<QPushButton*, ActionBusy> busyButton(const QString& kind, QWidget* page) {
  QPushButton* button = nullptr;
  ActionBusy busy;
  if (kind == QStringLiteral("submit")) {
    auto* submit = new FormSubmitButton({.label = QStringLiteral("Save")}, page);
    busy = ActionBusy::of(submit);
    button = submit;
  } else if (kind == QStringLiteral("busy")) {
    auto* spinning = new BusyButton(page);
    spinning->setLabel(QStringLiteral("Save"));
    busy = ActionBusy::of(spinning);
    button = spinning;
  } else {
    button = new QPushButton(QStringLiteral("Save"), page);
    busy = kind == QStringLiteral("hiding") ? ActionBusy::hiding(button) : ActionBusy::disabling(button);
  }
  button->setObjectName(QStringLiteral("kitAction"));
  return {button, busy};
}

}  // namespace

class ScreenKitTest : public QObject {
  Q_OBJECT

 private slots:
  // Alone in a window the page has no way back; pushed over home it has one, and pressing it
  // leaves. Its first load runs once, whatever hides and shows it again.
  void pageFrame() {
    ScreenWorld w;
    ProviderContainer* c = w.container.get();
    w.showRouter({{QStringLiteral("/kit"), [c](const RouteState&) -> QWidget* { return new KitPage(*c); }}});
    auto* page = w.push<KitPage>(QStringLiteral("/kit"));
    QVERIFY(page);
    QCOMPARE(page->objectName(), QString("kitScreen"));
    QCOMPARE(page->titleLabel()->fullText(), QString("Kit"));
    QVERIFY(page->backButton()->isVisible());
    QTRY_COMPARE(page->firstLoads, 1);
    page->hide();
    page->show();
    QCoreApplication::processEvents();
    QCOMPARE(page->firstLoads, 1);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QTRY_COMPARE(w.router().location(), QString("/home"));

    ScreenWorld alone;
    auto* shown = alone.show(new KitPage(*alone.container), 800);
    QVERIFY(!shown->backButton()->isVisible());
    QVERIFY(shown->isStillShown());

    // With nothing to pop, a page that always shows its back arrow still has one, and the arrow
    // goes to the page's own onBack.
    ScreenWorld stepped;
    auto* steps = stepped.show(new SteppedPage(*stepped.container), 800);
    QVERIFY(steps->backButton()->isVisible());
    QTest::mouseClick(steps->backButton(), Qt::LeftButton);
    QCOMPARE(steps->backs, 1);
  }

  // Esc, Alt+Left and the app bar's arrow ask the page on top first: while it takes the request
  // nothing pops; once it lets go, the same request leaves the page.
  void backRequestsAskThePageFirst() {
    ScreenWorld w;
    ProviderContainer* c = w.container.get();
    w.showRouter({{QStringLiteral("/guarded"), [c](const RouteState&) -> QWidget* { return new GuardedPage(*c); }}});
    auto* page = w.push<GuardedPage>(QStringLiteral("/guarded"));
    QVERIFY(page);
    QTest::keyClick(page, Qt::Key_Escape);
    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(page->asked, 3);
    QCOMPARE(w.router().location(), QString("/guarded"));

    page->holds = false;
    QTest::keyClick(page, Qt::Key_Escape);
    QTRY_COMPARE(w.router().location(), QString("/home"));
    page = w.push<GuardedPage>(QStringLiteral("/guarded"));
    QVERIFY(page);
    page->holds = false;
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QTRY_COMPARE(w.router().location(), QString("/home"));
  }

  // A floating button stands in the bottom end corner; scrolled to the end, the last item stays
  // above it.
  void floatingButtonKeepsTheLastItemFree() {
    ScreenWorld w;
    auto* page = w.show(new KitPage(*w.container), 800, false, 600);
    for (int i = 0; i < 30; ++i) page->body()->insertWidget(0, new QLabel(QStringLiteral("row %1").arg(i)));
    auto* fab = new QPushButton(QStringLiteral("+"));
    fab->setFixedSize(FloatingActionButton::kSize, FloatingActionButton::kSize);
    page->setFloatingButton(fab);
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    QCOMPARE(
        fab->geometry().bottomRight() + QPoint(1, 1),
        QPoint(page->width(), page->height()) - QPoint(FloatingActionButton::kMargin, FloatingActionButton::kMargin));
    QScrollArea* scroll = page->scrollArea();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    auto* last = w.find<QLabel>(QStringLiteral("lastItem"));
    const QRect lastOnPage(last->mapTo(page, QPoint(0, 0)), last->size());
    QVERIFY2(lastOnPage.bottom() < fab->geometry().top(),
             qPrintable(QStringLiteral("last item %1..%2, button from %3, scroll %4 of %5, page %6")
                            .arg(lastOnPage.top())
                            .arg(lastOnPage.bottom())
                            .arg(fab->geometry().top())
                            .arg(scroll->verticalScrollBar()->value())
                            .arg(scroll->verticalScrollBar()->maximum())
                            .arg(page->height())));
  }

  // Each new load failure is toasted once; the one present when the page opens, and the same
  // one published again, are not.
  void loadErrorsToastOnce() {
    ScreenWorld w;
    LoadNotifier notifier;
    notifier.fail(QStringLiteral("old"));
    auto* page = w.show(new KitPage(*w.container));
    page->toastLoadErrors(notifier, [](const LoadState& s) { return s.errorMessage; });
    notifier.fail(QStringLiteral("old"));
    notifier.fail(QStringLiteral("Network error"));
    notifier.fail(QStringLiteral("Network error"));
    notifier.fail(std::nullopt);
    notifier.fail(QStringLiteral("Network error"));
    QCOMPARE(w.toasts.shown, QStringList({"error: Network error", "error: Network error"}));
  }

  // The caption names the field (the hint when there is none) and is its buddy; an error shows
  // under it with the error outline; the parts are named after the input.
  void formField() {
    ScreenWorld w;
    auto* host = w.show(new QWidget);
    FormField* field = FormField::line(QStringLiteral("customerNameField"), host);
    field->setHint(QStringLiteral("Customer full name"));
    QCOMPARE(field->input()->accessibleName(), QString("Customer full name"));
    field->setCaption(QStringLiteral("Name"));
    QCOMPARE(field->input()->accessibleName(), QString("Name"));
    QCOMPARE(field->captionLabel()->buddy(), field->input());
    QCOMPARE(field->captionLabel()->objectName(), QString("customerNameLabel"));
    QCOMPARE(field->errorLabel()->objectName(), QString("customerNameError"));
    QCOMPARE(field->captionLabel()->textFormat(), Qt::PlainText);
    field->show();
    QVERIFY(!field->errorLabel()->isVisible());
    field->setError(QStringLiteral("Name is required"));
    QVERIFY(field->errorLabel()->isVisible());
    QCOMPARE(field->errorLabel()->text(), QString("Name is required"));
    QVERIFY(field->input()->property("error").toBool());
    field->setError(QString());
    QVERIFY(!field->errorLabel()->isVisible());
    QVERIFY(!field->input()->property("error").toBool());
  }

  // An error takes the room kept for it: the field and what follows it stay where they were
  // when the message shows and when it goes.
  void errorKeepsTheFieldStill_data() {
    QTest::addColumn<QString>("message");
    QTest::newRow("English") << QStringLiteral("Passwords do not match");
    QTest::newRow("Swahili") << QStringLiteral("Manenosiri hayalingani");
  }
  void errorKeepsTheFieldStill() {
    QFETCH(QString, message);
    ScreenWorld w;
    auto* host = w.show(new QWidget, 800);
    auto* column = new QVBoxLayout(host);
    FormField* field = FormField::line(QStringLiteral("confirmPasswordField"), host);
    field->setCaption(QStringLiteral("Confirm New Password"));
    auto* next = new QPushButton(QStringLiteral("Change Password"), host);
    column->addWidget(field);
    column->addWidget(next);
    column->addStretch(1);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const int height = field->height();
    const int nextTop = next->y();
    field->setError(message);
    QCoreApplication::processEvents();
    QVERIFY(field->errorLabel()->isVisible());
    QCOMPARE(field->height(), height);
    QCOMPARE(next->y(), nextTop);
    field->setError(QString());
    QCoreApplication::processEvents();
    QCOMPARE(field->height(), height);
    QCOMPARE(next->y(), nextTop);
  }

  // A focused field is ringed unlike a field in error: no red in its edge and a thicker line; a
  // field at rest has no red at all. (The primary colour is the error red here.)
  void focusLooksUnlikeAnError_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void focusLooksUnlikeAnError() {
    QFETCH(bool, dark);
    applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    ScreenWorld w;
    auto* host = w.show(new QWidget, 400, false, 300);
    auto* column = new QVBoxLayout(host);
    FormField* plain = FormField::line(QStringLiteral("plainField"), host);
    FormField* wrong = FormField::line(QStringLiteral("wrongField"), host);
    column->addWidget(plain);
    column->addWidget(wrong);
    column->addStretch(1);
    wrong->setError(QStringLiteral("Required"));
    QCoreApplication::processEvents();
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    const QColor red = colors(host).error;
    const auto isRed = [&red](const QColor& p) {
      return std::abs(p.red() - red.red()) < 40 && std::abs(p.green() - red.green()) < 40 &&
             std::abs(p.blue() - red.blue()) < 40;
    };
    // The top edge at the middle, row by row: how many rows are red, how many stand out.
    struct Edge {
      int red = 0;
      int lines = 0;
      bool anyRed = false;
    };
    const auto edgeOf = [&](QWidget* input) {
      QImage image = input->grab().toImage();
      image.setDevicePixelRatio(1.0);
      image = image.scaled(input->size());
      const QColor inside = image.pixelColor(image.width() / 2, image.height() / 2 - 8);
      Edge e;
      for (int y = 0; y < 5; ++y) {
        const QColor p = image.pixelColor(image.width() / 2, y);
        if (isRed(p)) ++e.red;
        if (contrastRatio(p, inside) > 1.6) ++e.lines;
      }
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) e.anyRed = e.anyRed || isRed(image.pixelColor(x, y));
      return e;
    };
    const Edge atRest = edgeOf(plain->input());
    QVERIFY(!atRest.anyRed);
    const Edge error = edgeOf(wrong->input());
    QVERIFY(error.red >= 1);
    plain->input()->setFocus();
    QVERIFY(waitUntil([&] { return plain->input()->hasFocus(); }));
    const Edge focused = edgeOf(plain->input());
    QCOMPARE(focused.red, 0);
    QVERIFY2(focused.lines > error.lines, qPrintable(QStringLiteral("%1 / %2").arg(focused.lines).arg(error.lines)));
    applyAppTheme(AppTheme::lightTheme());
  }

  void numberField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("value");
    QTest::newRow("empty") << "" << std::optional<double>();
    QTest::newRow("blanks") << "  " << std::optional<double>();
    QTest::newRow("whole") << "1200" << std::optional<double>(1200);
    QTest::newRow("decimal") << " 0.7 " << std::optional<double>(0.7);
    QTest::newRow("words") << "abc" << std::optional<double>();
    QTest::newRow("not a number") << "nan" << std::optional<double>();
    QTest::newRow("too large") << "1e400" << std::optional<double>();
  }
  void numberField() {
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, value);
    NumberField field(QStringLiteral("priceField"));
    field.setText(typed);
    QCOMPARE(field.value(), value);
  }

  // An action runs once at a time with its button busy; a failure is toasted with its text and
  // `done` runs only after a success.
  void actionRunsOnceAndReportsItsFailure() {
    ScreenWorld w;
    auto* page = w.show(new KitPage(*w.container));
    auto* button = new FormSubmitButton({.label = QStringLiteral("Save")}, page);
    auto gate = std::make_shared<Gate>();
    int done = 0;
    std::function<void(int)> onDone = [&done](int value) { done = value; };
    std::function<QCoro::Task<int>()> failing = [gate] { return gated(gate, 0, QStringLiteral("Name taken")); };
    QVERIFY(runAction<int>(page, ActionBusy::of(button), failing, onDone));
    QVERIFY(button->isLoading());
    int started = 0;
    std::function<QCoro::Task<int>()> second = [&started, gate] {
      ++started;
      return gated(gate, 2, {});
    };
    QVERIFY(!runAction<int>(page, ActionBusy::of(button), second, onDone));
    QCOMPARE(started, 0);
    gate->open = true;
    QTRY_VERIFY(!button->isLoading());
    QCOMPARE(done, 0);
    QCOMPARE(w.toasts.shown, QStringList({"error: Name taken"}));

    QVERIFY(runAction<int>(page, ActionBusy::of(button), second, onDone));
    QTRY_COMPARE(done, 2);
    QCOMPARE(w.toasts.count(), 1);
  }

  // Disabling or hiding the focused button would send Qt's focus on to the page's back arrow. While
  // the action runs the focus is on no control, so Enter pressed meanwhile leaves nothing; once it
  // failed the focus is back on the button and Enter retries. Whatever shows the busy state: the
  // button's own spinner, a plain button disabled, the button hidden.
  void failedActionLeavesTheFocusOnItsButton_data() {
    QTest::addColumn<QString>("busyKind");
    QTest::newRow("form submit button") << "submit";
    QTest::newRow("busy button") << "busy";
    QTest::newRow("plain button disabled") << "disabling";
    QTest::newRow("button hidden") << "hiding";
  }
  void failedActionLeavesTheFocusOnItsButton() {
    QFETCH(QString, busyKind);
    ScreenWorld w;
    ProviderContainer* c = w.container.get();
    w.showRouter({{QStringLiteral("/kit"), [c](const RouteState&) -> QWidget* { return new KitPage(*c); }}});
    installEnterPressesButtons(qApp);
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    auto* page = w.push<KitPage>(QStringLiteral("/kit"));
    QVERIFY(page && page->backButton()->isVisible());
    auto [button, busy] = busyButton(busyKind, page);
    page->body()->addWidget(button);
    auto gate = std::make_shared<Gate>();
    int presses = 0;
    ScopedConnection pressed(connect(button, &QPushButton::clicked, page, [&presses, gate, page, busy = busy] {
      ++presses;
      std::function<QCoro::Task<int>()> failing = [gate] { return gated(gate, 0, QStringLiteral("No answer")); };
      runAction<int>(page, busy, failing);
    }));
    auto enter = [&w] {
      QWidget* focused = QApplication::focusWidget();
      QTest::keyClick(focused ? focused : w.window.get(), Qt::Key_Return);
    };
    button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), button);

    enter();
    QCOMPARE(presses, 1);
    QCOMPARE(QApplication::focusWidget(), nullptr);
    enter();  // pressed again while it runs: nothing happens
    QCOMPARE(presses, 1);
    QCOMPARE(w.router().location(), QString("/kit"));
    gate->open = true;
    QTRY_COMPARE(w.toasts.shown, QStringList({"error: No answer"}));
    QCOMPARE(QApplication::focusWidget(), button);

    gate->open = false;
    enter();
    QCOMPARE(presses, 2);
    // Put somewhere else by the person meanwhile, the focus stays there.
    page->backButton()->setFocus(Qt::MouseFocusReason);
    gate->open = true;
    QTRY_COMPARE(w.toasts.count(), 2);
    QCOMPARE(QApplication::focusWidget(), page->backButton());
    QCOMPARE(w.router().location(), QString("/kit"));
  }

  // An action whose success leaves the page: the focus comes back to its button first, and the
  // page goes without anything touching it afterwards.
  void succeededActionMayLeaveThePage_data() {
    QTest::addColumn<QString>("busyKind");
    QTest::newRow("form submit button") << "submit";
    QTest::newRow("busy button") << "busy";
    QTest::newRow("plain button disabled") << "disabling";
  }
  void succeededActionMayLeaveThePage() {
    QFETCH(QString, busyKind);
    ScreenWorld w;
    ProviderContainer* c = w.container.get();
    w.showRouter({{QStringLiteral("/kit"), [c](const RouteState&) -> QWidget* { return new KitPage(*c); }}});
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QPointer<KitPage> page = w.push<KitPage>(QStringLiteral("/kit"));
    QVERIFY(page);
    auto [button, busy] = busyButton(busyKind, page);
    page->body()->addWidget(button);
    button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), button);
    auto gate = std::make_shared<Gate>();
    std::function<QCoro::Task<int>()> action = [gate] { return gated(gate, 1, {}); };
    QString focusedWhenDone;
    QVERIFY(runAction<int>(page, busy, action, [&focusedWhenDone, page](int) {
      if (QWidget* focused = QApplication::focusWidget()) focusedWhenDone = focused->objectName();
      page->leave();
    }));
    gate->open = true;
    QTRY_COMPARE(w.router().location(), QString("/home"));
    QTRY_VERIFY(!page);
    QCOMPARE(focusedWhenDone, QString("kitAction"));
  }

  // An action the person's own later request overtook (Superseded) ends quietly: no toast, no
  // `done`, the busy state over; the next failure is toasted as ever.
  void overtakenActionEndsQuietly() {
    ScreenWorld w;
    auto* page = w.show(new KitPage(*w.container));
    auto* button = new FormSubmitButton({.label = QStringLiteral("Switch")}, page);
    bool done = false;
    std::function<QCoro::Task<>()> overtaken = [] {
      return failingWith(std::make_exception_ptr(Superseded("overtaken")));
    };
    QVERIFY(runAction(page, ActionBusy::of(button), overtaken, [&done] { done = true; }));
    QTRY_VERIFY(!button->isLoading());
    std::function<QCoro::Task<>()> failing = [] {
      return failingWith(std::make_exception_ptr(std::runtime_error("No answer")));
    };
    QVERIFY(runAction(page, ActionBusy::of(button), failing));
    QTRY_COMPARE(w.toasts.shown, QStringList({"error: No answer"}));
    QVERIFY(!done);
  }

  // A page closed while its action runs is left alone when the action ends.
  void actionOfAClosedPageEndsQuietly() {
    ScreenWorld w;
    QPointer<KitPage> page = w.show(new KitPage(*w.container));
    auto gate = std::make_shared<Gate>();
    bool done = false;
    std::function<QCoro::Task<int>()> action = [gate] { return gated(gate, 1, {}); };
    runAction<int>(page, ActionBusy::of(page.data()), action, [&done](int) { done = true; });
    QVERIFY(page->isBusy());
    w.close();
    QVERIFY(!page);
    gate->open = true;
    QTRY_VERIFY(gate->finished);
    QCoreApplication::processEvents();
    QVERIFY(!done);
  }

  // A blank or taken name (in any case) is refused without a request; the request's failure
  // shows under the field; a success closes the sheet with the record.
  void namedItemSheet() {
    ScreenWorld w;
    auto* host = w.show(new QWidget);
    int requests = 0;
    bool failNext = true;
    std::function<QCoro::Task<QString>(QString)> create = [&](QString name) -> QCoro::Task<QString> {
      ++requests;
      const bool fail = std::exchange(failNext, false);
      return [](QString n, bool f) -> QCoro::Task<QString> {
        if (f) throw std::runtime_error("Category exists on the server");
        co_return QStringLiteral("id-") + n;
      }(std::move(name), fail);
    };
    NamedItemSheetSpec spec{.objectName = QStringLiteral("newThingSheet"), .texts = [](const AppLocalizations&) {
                              return NamedItemTexts{.title = "New",
                                                    .caption = "Name",
                                                    .submit = "Create",
                                                    .required = "Name is required",
                                                    .exists = "\"%1\" exists"};
                            }};
    auto opened = showNamedItemSheet<QString>(host, spec, {QStringLiteral("Drinks")}, create);
    QTRY_VERIFY(w.topSheet());
    auto* sheet = w.topSheet()->findChild<NamedItemSheet*>();
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("newCategoryName"));
    auto* submit = sheet->findChild<QPushButton*>(QStringLiteral("newCategorySubmit"));
    QTest::mouseClick(submit, Qt::LeftButton);
    QCOMPARE(sheet->errorText(), QString("Name is required"));
    QTest::keyClicks(name, QStringLiteral("drinks"));
    QTest::mouseClick(submit, Qt::LeftButton);
    QCOMPARE(sheet->errorText(), QString("\"drinks\" exists"));
    QCOMPARE(requests, 0);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Food"));
    QTest::mouseClick(submit, Qt::LeftButton);
    QTRY_COMPARE(sheet->errorText(), QString("Category exists on the server"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(awaitTask(std::move(opened)), std::optional<QString>("id-Food"));
    QCOMPARE(requests, 2);
  }
};

ZORVEK_TEST(ScreenKitTest);

#include "test_screen_kit.moc"
