// The keyboard and the colours every screen shares: Enter and Return press the focused button,
// labels on status fills and status texts read at 4.5:1 (read from rendered pixels), and a
// destructive question sets its two answers apart.
#include <algorithm>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include "app/app_routes.h"
#include "app/my_app.h"
#include "platform/secure_store.h"
#include "providers/registration_flow_provider.h"
#include "repositories/database_providers.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/registration/register_flow_screen.h"
#include "services/connectivity_service.h"
#include "services/session_signals.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/demo/demo_store.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fake_server.h"
#include "support/screen_world.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/form_submit_button.h"
#include "widgets/motion/motion.h"
#include "widgets/status_badge.h"
#include "widgets/toggle_switch.h"

namespace {

void applyTheme(bool dark) { applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme()); }

// A button of `kind` as the application makes them: "tool" (a tool button that takes the focus),
// "switch", "link", "text", "outlined", "disabled" or a filled push button.
QAbstractButton* buttonOfKind(const QString& kind, QWidget* parent) {
  if (kind == "tool") {
    auto* tool = new QToolButton(parent);
    tool->setText("+");
    tool->setFocusPolicy(Qt::StrongFocus);
    return tool;
  }
  if (kind == "switch") return new ToggleSwitch(parent);
  auto* push = new QPushButton(kind == "link" ? "Forgot password?" : kind == "text" ? "Add Service" : "Create Product", parent);
  if (kind == "link") setVariant(push, Variant::link);
  if (kind == "text") setVariant(push, Variant::text);
  if (kind == "outlined") setVariant(push, Variant::outlined);
  push->setEnabled(kind != "disabled");
  return push;
}

// The colour of `image` inside `area` that stands out most from `fill`: a label's own colour
// (its antialiased edges only blend towards the fill).
QColor strongestAgainst(const QImage& image, const QRect& area, const QColor& fill) {
  QColor best = fill;
  double bestRatio = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const double ratio = contrastRatio(pixel, fill);
      if (ratio > bestRatio) {
        bestRatio = ratio;
        best = pixel;
      }
    }
  return best;
}

bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage picture(QWidget* w) {
  QImage image = w->grab().toImage();
  image.setDevicePixelRatio(1.0);
  return image.scaled(w->size());
}

// Whether `w` only holds others: a page body or a scroll area that takes the keyboard does
// nothing with it and shows no ring; a sentence with links that has none of them chosen neither.
bool onlyHoldsOthers(QWidget* w) {
  if (qobject_cast<QAbstractItemView*>(w)) return false;
  if (auto* text = qobject_cast<QTextEdit*>(w)) return text->isReadOnly();
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->isReadOnly();
  if (qobject_cast<QAbstractScrollArea*>(w)) return true;
  if (auto* label = qobject_cast<QLabel*>(w)) return !label->hasSelectedText();
  return false;
}

QString describe(QWidget* w) {
  if (!w) return QStringLiteral("<nothing>");
  QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) name += QStringLiteral(" \"%1\"").arg(button->text());
  return name;
}

// A small window of its own: activating it takes the keyboard out of the application's window
// without moving its focus (a label keeps the link it is on), so that window shows no focus.
struct Elsewhere {
  QWidget window;
  Elsewhere() {
    window.setWindowTitle(QStringLiteral("elsewhere"));
    window.resize(40, 40);
    window.move(2000, 2000);
  }
  bool take() {
    window.show();
    window.activateWindow();
    return waitUntil([&] { return QApplication::activeWindow() == &window; });
  }
};

// The area of `w` and a few pixels around it, in `top`'s coordinates, within `top`.
QRect around(QWidget* w, QWidget* top) {
  return QRect(w->mapTo(top, QPoint(0, 0)), w->size()).adjusted(-4, -4, 4, 4).intersected(top->rect());
}

QImage grabbed(QWidget* top, const QRect& area) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  QImage image = top->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1.0);
  return image.scaled(area.size());
}

// What is wrong with the ring that `with` (the window has the keyboard) shows over `without` (it
// has not), or nothing: the pixels that change frame a box, each of its four sides at least 2 px
// thick at its middle (a 1 px box, or a ring clipped at one side, falls short).
QString ringFault(const QImage& with, const QImage& without) {
  auto changed = [&](const QPoint& p) { return !near(with.pixelColor(p), without.pixelColor(p), 40); };
  QRect box;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (changed({x, y})) box |= QRect(x, y, 1, 1);
  if (box.isEmpty()) return QStringLiteral("no ring");
  auto thickness = [&](QPoint p, const QPoint& step) {
    int n = 0;
    for (; box.contains(p) && changed(p); p += step) ++n;
    return n;
  };
  const QPoint mid = box.center();
  const int sides[] = {thickness({mid.x(), box.top()}, {0, 1}), thickness({box.right(), mid.y()}, {-1, 0}),
                       thickness({mid.x(), box.bottom()}, {0, -1}), thickness({box.left(), mid.y()}, {1, 0})};
  if (*std::min_element(std::begin(sides), std::end(sides)) >= 2) return {};
  return QStringLiteral("a ring of top %1, right %2, bottom %3, left %4 px").arg(sides[0]).arg(sides[1]).arg(sides[2]).arg(sides[3]);
}

// The control the keyboard is on in `top` is one that does something there, and shows the house
// ring (2 px on all four sides). Adds what is wrong to `faults`, named by `where`.
void checkStop(QWidget* top, Elsewhere& elsewhere, const QString& where, QStringList& faults) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !top->isAncestorOf(focus)) {
    faults << where + QStringLiteral(": the keyboard left the window (%1)").arg(describe(focus));
    return;
  }
  if (onlyHoldsOthers(focus)) {
    faults << where + QStringLiteral(": %1 takes the keyboard and does nothing").arg(describe(focus));
    return;
  }
  const QRect area = around(focus, top);
  if (area.isEmpty()) {
    faults << where + QStringLiteral(": %1 has the keyboard out of sight").arg(describe(focus));
    return;
  }
  const QImage with = grabbed(top, area);
  QImage without;
  if (auto* label = qobject_cast<QLabel*>(focus)) {
    // A label keeps its link's ring in a window without the keyboard: it is seen without by
    // leaving it, then Tab brings the keyboard back to the same link.
    const QString link = label->selectedText();
    top->setFocus(Qt::OtherFocusReason);
    without = grabbed(top, area);
    label->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8 && label->selectedText() != link; ++i) QTest::keyClick(label, Qt::Key_Tab);
  } else {
    if (!elsewhere.take()) {
      faults << where + QStringLiteral(": could not take the keyboard away");
      return;
    }
    without = grabbed(top, area);
    top->window()->activateWindow();
  }
  if (!waitUntil([&] { return QApplication::activeWindow() == top->window() && focus->hasFocus(); })) {
    faults << where + QStringLiteral(": the keyboard did not come back to %1").arg(describe(focus));
    return;
  }
  if (const QString fault = ringFault(with, without); !fault.isEmpty())
    faults << where + QStringLiteral(": %1 shows %2").arg(describe(focus), fault);
}

// Whatever has the keyboard in `top` (after a page opened, or a mouse click) shows no ring: the
// ring marks only where Tab brought the keyboard.
void checkNoRingShown(QWidget* top, Elsewhere& elsewhere, const QString& where, QStringList& faults) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !top->isAncestorOf(focus) || !focus->isVisible()) return;
  // The navigator holds the keyboard when no control should have it: it draws no ring.
  if (focus->objectName() == QLatin1String("navigatorStack")) return;
  const QRect area = around(focus, top);
  if (area.isEmpty()) return;
  const QImage after = grabbed(top, area);
  if (!elsewhere.take()) {
    faults << where + QStringLiteral(": could not take the keyboard away");
    return;
  }
  const QImage before = grabbed(top, area);
  top->window()->activateWindow();
  waitUntil([&] { return focus->hasFocus(); });
  int changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) changed += contrastRatio(after.pixelColor(x, y), before.pixelColor(x, y)) >= 3.0;
  if (changed >= 12)
    faults << where + QStringLiteral(": %1 shows a ring without Tab (%2 pixels)").arg(describe(focus)).arg(changed);
}

// Presses Tab from where the keyboard is until it comes back round (at most `limit` times),
// checking every stop; answers the stops seen.
QList<QWidget*> tabRound(QWidget* top, Elsewhere& elsewhere, const QString& where, QStringList& faults, int limit = 80) {
  QList<QWidget*> stops;
  QList<QPair<QWidget*, int>> seen;  // a label with links stops once per link
  for (int i = 0; i < limit; ++i) {
    QWidget* from = QApplication::focusWidget();
    QTest::keyClick(from ? from : top, Qt::Key_Tab);
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    int detail = 0;
    if (auto* label = qobject_cast<QLabel*>(focus)) detail = label->selectedText().size() + 1000 * label->hasSelectedText();
    if (seen.contains(qMakePair(focus, detail))) break;
    seen << qMakePair(focus, detail);
    stops << focus;
    checkStop(top, elsewhere, where + QStringLiteral(", stop %1").arg(stops.size()), faults);
  }
  return stops;
}

// The application's providers with the demo server behind every client and a database file of
// the test's own.
void wireDemo(ProviderContainer& container, FakeServer& server, TempDir& dir) {
  QSettings().clear();
  QSettings().setValue("app_language_code", "en");
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  monitor->kinds = {ConnectionKind::wifi};  // no offline pill over what the checks look at
  container.overrideProvider(connectivityMonitorProvider,
                             [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
  AppWorld::wire(container, server, std::make_shared<InMemorySecureStore>());
  const QString file = dir.file("zorvek.db");
  container.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
}

}  // namespace

class KeysAndColoursTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { applyTheme(false); }
  void cleanup() { applyTheme(false); }

  // Enter and Return press the focused button of any kind, once; with a modifier they stay
  // shortcuts; a disabled button stays unpressed.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    for (const char* kind : {"filled", "link", "tool", "switch"}) {
      QTest::addRow("%s, Return", kind) << QString(kind) << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
      QTest::addRow("%s, Enter", kind) << QString(kind) << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    }
    QTest::newRow("filled, Ctrl+Return") << "filled" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("disabled") << "disabled" << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
  }
  void enterPressesTheFocusedButton() {
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QPushButton("Before", &window);
    row->addWidget(before);
    QAbstractButton* button = buttonOfKind(kind, &window);
    row->addWidget(button);
    int clicked = 0;
    int beforeClicked = 0;
    connect(button, &QAbstractButton::clicked, &window, [&clicked] { ++clicked; });
    connect(before, &QAbstractButton::clicked, &window, [&beforeClicked] { ++beforeClicked; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    (kind == "disabled" ? static_cast<QWidget*>(before) : button)->setFocus();
    if (kind == "disabled") {
      QTest::keyClick(before, Qt::Key_Tab);  // the disabled button takes no focus
      QCOMPARE(QApplication::focusWidget(), before);
      QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    QCOMPARE(clicked, presses);
    QCOMPARE(beforeClicked, 0);
  }

  // A button pressed with the mouse shows no focus ring (it does not take the keyboard focus, which
  // stays where it was); reached with Tab, it does. Every kind of button, as the style sheet or its
  // own painting rings it.
  void aMouseClickLeavesNoRing_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"filled", "text", "link", "outlined", "tool", "switch"}) QTest::newRow(kind) << QString(kind);
  }
  void aMouseClickLeavesNoRing() {
    QFETCH(QString, kind);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    row->addWidget(before);
    QAbstractButton* button = buttonOfKind(kind, &window);
    row->addWidget(button);
    int clicked = 0;
    connect(button, &QAbstractButton::clicked, &window, [&clicked] { ++clicked; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    before->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(before->hasFocus());
    const QImage idle = button->grab().toImage();
    QTest::mouseClick(button, Qt::LeftButton);
    if (kind == "switch") QTest::mouseClick(button, Qt::LeftButton);  // and back to how it was
    QCOMPARE(clicked, kind == "switch" ? 2 : 1);
    QVERIFY2(!button->hasFocus(), qPrintable(kind));
    QCOMPARE(QApplication::focusWidget(), before);
    QTest::mouseMove(&window, QPoint(1, 1));  // no hover look left on it
    QCoreApplication::processEvents();
    QVERIFY2(button->grab().toImage() == idle, qPrintable(kind + ": a ring after the click"));
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY2(button->hasFocus(), qPrintable(kind));
    QVERIFY2(button->grab().toImage() != idle, qPrintable(kind + ": no ring from the keyboard"));
  }

  // Keyboard only, from sign-in to home to New Sale and back: no Tab stop of sign-in and New Sale
  // is a frame that does nothing and shows no ring (New Sale's page body right after the back
  // arrow at 800, the sign-in form's), and what has the keyboard after sign-in or after the back
  // arrow is clicked shows no ring, as nobody pressed Tab (the branch chip opened ringed).
  void everyTabStopDoesSomething_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("800, light") << 800 << false;
    QTest::newRow("1300, dark") << 1300 << true;
  }
  void everyTabStopDoesSomething() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    applyTheme(dark);
    ScopedInstantMotion instant;
    TempDir dir;
    FakeServer server;
    DemoStore store;
    installDemoRoutes(server, store);
    SessionSignals::instance().sessionExpired.setValue(false);
    ScopedManualClock clock;
    clock->timeScale = 0.02;
    Elsewhere elsewhere;
    QStringList faults;
    {
      ProviderContainer container;
      wireDemo(container, server, dir);
      MyApp root(container);
      root.resize(width, 800);
      root.show();
      root.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&root));
      auto& router = container.read(routerProvider);
      router.start();
      QVERIFY(waitUntil([&] { return router.location() == "/onboarding"; }));
      router.go(Routes::login());
      QVERIFY(waitUntil([&] { return router.location() == "/login"; }));
      clock->timeScale = 1.0;
      QWidget* form = nullptr;
      if (width >= 1024) {
        form = root.findChild<QWidget*>("loginFormEmbedded");
      } else {
        auto* open = root.findChild<QPushButton*>("openSignInButton");
        QVERIFY(waitUntil([&] { return open && open->isVisible(); }));
        QTest::mouseClick(open, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return (form = root.findChild<QWidget*>("loginFormSheet")) != nullptr; }));
      }
      QVERIFY(form);
      auto* identifier = form->findChild<QLineEdit*>("identifierField");
      auto* password = form->findChild<QLineEdit*>("passwordField");
      QVERIFY(waitUntil([&] { return identifier->isVisible(); }));
      identifier->setFocus(Qt::TabFocusReason);
      tabRound(&root, elsewhere, QStringLiteral("sign-in"), faults);
      identifier->setFocus(Qt::TabFocusReason);
      QTest::keyClicks(identifier, DemoStore::ownerEmail);
      QTest::keyClicks(password, DemoStore::ownerPassword);
      QTest::keyClick(password, Qt::Key_Return);
      QVERIFY(waitUntil([&] { return router.location() == "/home"; }));
      QVERIFY(waitUntil([&] { return root.findChild<QWidget*>("quickAction_newSale") != nullptr; }));
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      checkNoRingShown(&root, elsewhere, QStringLiteral("home after sign-in"), faults);
      // The how-to button floats over the page's corner, where a control at the end of a page that
      // does not scroll stands under it: its place is another check's, the ring is this one's.
      for (auto* fab : root.findChildren<QWidget*>(QStringLiteral("tutorialFab"))) fab->hide();
      tabRound(&root, elsewhere, QStringLiteral("home"), faults);

      router.push(Routes::newSale());
      QVERIFY(waitUntil([&] { return root.findChild<QWidget*>("cashSaleChoice") != nullptr; }));
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      checkNoRingShown(&root, elsewhere, QStringLiteral("new sale on opening"), faults);
      tabRound(&root, elsewhere, QStringLiteral("new sale"), faults);
      QAbstractButton* back = nullptr;
      for (auto* b : root.findChildren<QAbstractButton*>())
        if (b->property("variant").toString() == QLatin1String(Variant::appBarBack) && b->isVisible()) back = b;
      QVERIFY(back);
      QTest::mouseClick(back, Qt::LeftButton);
      QVERIFY(waitUntil([&] { return router.location() == "/home"; }));
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      checkNoRingShown(&root, elsewhere, QStringLiteral("home after the back arrow"), faults);
      root.close();
    }
    QSettings().clear();
    for (const QString& fault : faults) qWarning().noquote() << fault;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
  }

  // Every Tab stop of the sign-up's steps does something: the page body took the keyboard, and the
  // terms sentence did once with none of its links chosen (no ring, Enter did nothing).
  void everySignUpStopDoesSomething_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void everySignUpStopDoesSomething() {
    QFETCH(bool, dark);
    applyTheme(dark);
    ScopedInstantMotion instant;
    ScreenWorld w{AppWorld::Options{.demoRoutes = true}};
    std::vector<RouteDefinition> routes;
    for (RouteDefinition& route : AppRoutes::routeTable(*w.container))
      if (route.path == Routes::registerBusiness() || route.path == Routes::login()) routes.push_back(std::move(route));
    w.showRouter(std::move(routes), 800, false);
    w.window->resize(800, 900);
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    auto* screen = w.push<RegisterFlowScreen>(Routes::registerBusiness());
    QVERIFY(screen);
    Elsewhere elsewhere;
    QStringList faults;
    tabRound(w.window.get(), elsewhere, QStringLiteral("contact step"), faults);
    RegistrationFlowNotifier& flow = w.container->read(registrationFlowProvider);
    flow.setPhone(QStringLiteral("0787 654 321"));
    QVERIFY(awaitTask(flow.requestOtp()));
    screen->goTo(FlowStep::otp);
    tabRound(w.window.get(), elsewhere, QStringLiteral("code step"), faults);
    QVERIFY(awaitTask(flow.verifyOtp(QString::fromLatin1(DemoStore::registrationCode))));
    screen->goTo(FlowStep::business);
    tabRound(w.window.get(), elsewhere, QStringLiteral("business step"), faults);
    screen->goTo(FlowStep::owner);
    tabRound(w.window.get(), elsewhere, QStringLiteral("owner step"), faults);
    for (const QString& fault : faults) qWarning().noquote() << fault;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
  }

  // A label on a status fill reads at 4.5:1 or more; the fill stays the theme's status colour.
  void labelsOnStatusFillsRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("fill");
    for (bool dark : {false, true})
      for (const char* fill : {"warning", "success", "error", "primary"})
        QTest::addRow("%s, %s", dark ? "dark" : "light", fill) << dark << QString(fill);
  }
  void labelsOnStatusFillsRead() {
    QFETCH(bool, dark);
    QFETCH(QString, fill);
    applyTheme(dark);
    QWidget window;
    window.resize(320, 100);
    const AppSemanticColors& s = semanticColors(&window);
    const AppColorScheme& c = colors(&window);
    const QColor colour = fill == "warning" ? s.warning : fill == "success" ? s.success : fill == "error" ? c.error : c.primary;
    auto* button = new FormSubmitButton({.label = "Confirm Credit Sale", .color = colour}, &window);
    button->setGeometry(10, 10, 300, 52);
    window.show();
    const QImage image = picture(button);
    QVERIFY(near(image.pixelColor(6, 26), colour));
    const QColor label = strongestAgainst(image, QRect(12, 8, 276, 36), colour);
    QVERIFY2(contrastRatio(label, colour) >= 4.5,
             qPrintable(QString("%1 on %2: %3").arg(label.name(), colour.name()).arg(contrastRatio(label, colour))));
  }

  // Status badges: their words read at 4.5:1 on their tinted fill in both themes, the fill stays.
  void statusBadgesRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("status");
    for (bool dark : {false, true})
      for (const char* status : {"pending", "completed", "cancelled", "draft"})
        QTest::addRow("%s, %s", dark ? "dark" : "light", status) << dark << QString(status);
  }
  void statusBadgesRead() {
    QFETCH(bool, dark);
    QFETCH(QString, status);
    applyTheme(dark);
    QWidget window;
    window.resize(200, 60);
    auto* badge = new StatusBadge(status, &window);
    badge->move(10, 10);
    badge->resize(badge->sizeHint());
    window.show();
    const QImage image = picture(badge);
    const QColor fill = image.pixelColor(3, badge->height() / 2);
    const AppSemanticColors& s = semanticColors(&window);
    if (status == "pending") QVERIFY(near(fill, s.warningContainer));
    if (status == "completed") QVERIFY(near(fill, s.successContainer));
    const QColor text = strongestAgainst(image, badge->rect().adjusted(4, 2, -4, -2), fill);
    QVERIFY2(contrastRatio(text, fill) >= 4.5,
             qPrintable(QString("%1 on %2: %3").arg(text.name(), fill.name()).arg(contrastRatio(text, fill))));
  }

  // The darker (or lighter) tone keeps the hue, and a tone that reads already stays as it is.
  void readableToneKeepsTheHue() {
    const AppSemanticColors& s = AppSemanticColors::light();
    const QColor white(Qt::white);
    for (const QColor& tone : {s.warning, s.success}) {
      const QColor text = readableOn(tone, white);
      QVERIFY(contrastRatio(text, white) >= 4.5);
      QVERIFY(std::abs(text.toHsl().hslHue() - tone.toHsl().hslHue()) <= 3);
      QVERIFY(text.lightness() < tone.lightness());
    }
    QCOMPARE(readableOn(QColor(Qt::black), white), QColor(Qt::black));
  }

  // In a destructive question the destructive answer is filled in the error colour with its
  // on-colour label, and the safe one is outlined in neutral colours: no pixel of it is red.
  void destructiveQuestionSetsTheAnswersApart_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void destructiveQuestionSetsTheAnswersApart() {
    QFETCH(bool, dark);
    applyTheme(dark);
    ScopedInstantMotion instant;
    QWidget window;
    window.resize(600, 400);
    auto* sheet = new ConfirmationSheet(
        {.title = "Cancel Order", .message = "Cancel order #SO-0001?", .confirmLabel = "Cancel Order", .isDestructive = true},
        &window);
    sheet->setGeometry(0, 0, 600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* confirm = sheet->findChild<QPushButton*>("confirmationConfirm");
    auto* cancel = sheet->findChild<QPushButton*>("confirmationCancel");
    const AppColorScheme& c = colors(&window);
    const QImage yes = picture(confirm);
    QVERIFY2(near(yes.pixelColor(yes.width() / 2, 5), c.error),
             qPrintable(yes.pixelColor(yes.width() / 2, 5).name() + " vs " + c.error.name()));
    const QColor yesLabel = strongestAgainst(yes, confirm->rect().adjusted(8, 8, -8, -8), c.error);
    QVERIFY(contrastRatio(yesLabel, c.error) >= 4.5);
    const QImage no = picture(cancel);
    int red = 0;
    for (int y = 0; y < no.height(); ++y)
      for (int x = 0; x < no.width(); ++x)
        if (near(no.pixelColor(x, y), c.error, 40) || near(no.pixelColor(x, y), c.primary, 40)) ++red;
    QCOMPARE(red, 0);
    // Outlined: its edge differs from the sheet around it.
    const QColor edge = no.pixelColor(no.width() / 2, 0);
    const QColor inside = no.pixelColor(no.width() / 2, 4);
    QVERIFY2(!near(edge, inside, 10), qPrintable(edge.name() + " / " + inside.name()));
  }
};

ZORVEK_TEST(KeysAndColoursTest);
#include "test_keys_and_colours.moc"
