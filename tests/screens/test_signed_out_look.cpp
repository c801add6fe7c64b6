// How the signed-out screens look and answer the keyboard: readable hero text, one look for
// buttons and fields that follows the theme, a sign-in sheet that never overlaps itself, slides
// that follow their texts, and forms and slides that work from the keyboard.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include "widgets/overlay_host.h"
#include "providers/locale_provider.h"
#include "providers/onboarding_step_provider.h"
#include "router/router_provider.h"
#include "screens/login_screen.h"
#include "app/my_app.h"
#include "screens/shell_fixture.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icon.h"
#include "widgets/motion/motion.h"

namespace {

// The router's pages in a window of `width` x `height`, starting at `location`.
struct LookWindow {
  ScopedInstantMotion instant;
  ShellWorld world;
  ProviderContainer& container = world.c();
  QWidget window;

  LookWindow(const QString& location, int width, int height = 900, bool swahili = false) {
    container.overrideProvider(localeProvider, [swahili](ProviderContainer& c) {
      return std::make_shared<LocaleNotifier>(c.read(languagePreferenceServiceProvider),
                                              swahili ? LocaleNotifier::swahili() : LocaleNotifier::english());
    });
    container.read(localeProvider);
    // The pages take their language from the window's.
    window.setLocale(swahili ? LocaleNotifier::swahili() : LocaleNotifier::english());
    auto& router = container.read(routerProvider);
    router.navigator()->setParent(&window);
    window.resize(width, height);
    router.navigator()->resize(window.size());
    window.show();
    window.activateWindow();
    QCoro::waitFor(router.go(location));
    QCoreApplication::processEvents();
  }
  AppRouter& router() { return container.read(routerProvider); }
  template <class T = QWidget>
  T* find(const QString& name) {
    return window.findChild<T*>(name);
  }
  // Opens the sign-in sheet of the narrow layout.
  QWidget* openSheet() {
    QTest::mouseClick(find<QPushButton>("openSignInButton"), Qt::LeftButton);
    waitUntil([this] { return find("loginFormSheet") != nullptr; });
    QCoreApplication::processEvents();
    return find("loginFormSheet");
  }
};

// The theme in force for one test; light again afterwards.
struct ScopedTheme {
  explicit ScopedTheme(Brightness b) { applyAppTheme(AppTheme::forBrightness(b)); }
  ~ScopedTheme() { applyAppTheme(AppTheme::lightTheme()); }
};

double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `over` (maybe translucent) drawn on the opaque `base`.
QColor composite(const QColor& over, const QColor& base) {
  const double a = over.alphaF();
  return QColor::fromRgbF(float(over.redF() * a + base.redF() * (1 - a)),
                          float(over.greenF() * a + base.greenF() * (1 - a)),
                          float(over.blueF() * a + base.blueF() * (1 - a)));
}

// The lowest contrast of text in `color` over any pixel of `area` of `background`.
double worstContrast(const QImage& background, const QRect& area, const QColor& color) {
  double worst = 21;
  const QRect inside = area.intersected(background.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor base = background.pixelColor(x, y);
      worst = std::min(worst, contrast(composite(color, base), base));
    }
  return worst;
}

// The fill of a rendered button (beside its left edge, mid-height) and the colour of its label
// (the pixel that differs most from the fill).
std::pair<QColor, QColor> fillAndLabel(QWidget* button) {
  const QImage image = button->grab().toImage();
  const QColor fill = image.pixelColor(16, image.height() / 2);
  QColor label = fill;
  double best = 1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 16; x < image.width() - 16; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (const double k = contrast(c, fill); k > best) best = k, label = c;
    }
  return {fill, label};
}

QRect in(const QWidget* w, const QWidget* ancestor) { return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size()); }

// The colour a field's leading icon is drawn in (its most opaque pixel).
QColor iconColor(QLineEdit* edit) {
  auto* icon = edit->findChild<AppIcon*>(QStringLiteral("fieldLeadingIcon"));
  if (!icon) return Qt::transparent;
  const QImage image = icon->grab().toImage();
  QColor best(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
  best.setAlpha(255);
  return best;
}

// Tabs through the focus chain from the focus widget and answers the stops inside `root`.
QList<QWidget*> tabStops(QWidget* root, int limit = 30) {
  QList<QWidget*> stops;
  for (int i = 0; i < limit; ++i) {
    QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : root->window();
    QTest::keyClick(from, Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (!now || stops.contains(now)) break;
    if (root->isAncestorOf(now)) stops << now;
  }
  return stops;
}

}  // namespace

class SignedOutLookTest : public QObject {
  Q_OBJECT
 private slots:
  // The narrow hero's headline and subtitle read at 4.5:1 or better over every pixel of the
  // picture behind them.
  void heroTextContrast_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<bool>("dark");
    for (int height : {600, 700})
      for (bool swahili : {false, true})
        for (bool dark : {false, true})
          QTest::addRow("800x%d %s %s", height, swahili ? "sw" : "en", dark ? "dark" : "light")
              << height << swahili << dark;
  }
  void heroTextContrast() {
    QFETCH(int, height);
    QFETCH(bool, swahili);
    QFETCH(bool, dark);
    ScopedTheme theme(dark ? Brightness::dark : Brightness::light);
    LookWindow w("/login", 800, height, swahili);
    auto* hero = w.find("loginHero");
    auto* headline = w.find<QLabel>("loginHeadline");
    auto* subtitle = w.find<QLabel>("loginSubtitle");
    // The picture alone, without the text on it.
    QImage background(hero->size(), QImage::Format_RGB32);
    hero->render(&background, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    static const QRegularExpression colour(R"(color:\s*(#[0-9a-fA-F]{6}|white))");
    auto matches = colour.globalMatch(headline->text());
    int spans = 0;
    while (matches.hasNext()) {
      const QColor ink(matches.next().captured(1));
      const double worst = worstContrast(background, in(headline, hero), ink);
      QVERIFY2(worst >= 4.5, qPrintable(QStringLiteral("headline %1: %2:1").arg(ink.name()).arg(worst)));
      ++spans;
    }
    QCOMPARE(spans, 2);
    const QColor subtitleInk = subtitle->palette().color(QPalette::WindowText);
    const double worst = worstContrast(background, in(subtitle, hero), subtitleInk);
    QVERIFY2(worst >= 4.5, qPrintable(QStringLiteral("subtitle: %1:1").arg(worst)));
  }

  // The main buttons are the theme's filled button: 52 px high, a label in the on-primary colour
  // that reads on the fill; they and the fields take a new theme while the screen is open.
  void buttonsAndFieldsFollowTheTheme() {
    LookWindow w("/login", 1300);
    auto* submit = w.find<QPushButton>("signInButton");
    auto* field = w.find<QLineEdit>("identifierField");
    const QColor lightIcon = iconColor(field);
    QCOMPARE(lightIcon, colors(field).onSurfaceVariant);
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      ScopedTheme theme(b);
      QCoreApplication::processEvents();
      const auto& c = colors(submit);
      QCOMPARE(submit->height(), 52);
      const auto [fill, label] = fillAndLabel(submit);
      QCOMPARE(fill, c.primary);
      QVERIFY2(contrast(fill, label) >= 4.5, qPrintable(QStringLiteral("%1 on %2").arg(label.name(), fill.name())));
      // A filled field when idle; the icons drawn in the theme's colour.
      const QImage idle = field->grab().toImage();
      QCOMPARE(idle.pixelColor(field->width() / 2, 4), c.surfaceContainerHighest);
      QCOMPARE(iconColor(field), c.onSurfaceVariant);
      QCOMPARE(iconColor(w.find<QLineEdit>("passwordField")), c.onSurfaceVariant);
      // The form panel's surface too.
      QCOMPARE(w.find("loginFormPanel")->grab().toImage().pixelColor(4, 4), c.surface);
    }
  }

  // A field in error wears the error colour around it; a corrected one loses it.
  void fieldInErrorIsOutlined() {
    LookWindow w("/login", 1300);
    auto* field = w.find<QLineEdit>("identifierField");
    QTest::mouseClick(w.find<QPushButton>("signInButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    const QColor error = colors(field).error;
    const QImage marked = field->grab().toImage();
    QCOMPARE(marked.pixelColor(field->width() / 2, 0), error);
    QTest::keyClicks(field, "asha@duka.co.tz");
    QTest::mouseClick(w.find<QPushButton>("signInButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(field->grab().toImage().pixelColor(field->width() / 2, 0) != error);
  }

  // With both error lines showing, nothing in the sheet stands over anything else, and the form
  // scrolls to its last link.
  void sheetKeepsItsRowsApartAfterErrors_data() {
    QTest::addColumn<bool>("swahili");
    QTest::newRow("en") << false;
    QTest::newRow("sw") << true;
  }
  void sheetKeepsItsRowsApartAfterErrors() {
    QFETCH(bool, swahili);
    LookWindow w("/login", 800, 600, swahili);
    QWidget* sheet = w.openSheet();
    QVERIFY(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton*>("signInButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(sheet->findChild<QLabel*>("identifierError")->isVisible());
    QVERIFY(sheet->findChild<QLabel*>("passwordError")->isVisible());
    auto* form = sheet->findChild<QWidget*>("loginFormContent");
    QVERIFY(form);
    QWidget* previous = nullptr;
    for (const char* name : {"loginTitle", "identifierField", "identifierError", "passwordField", "passwordError",
                             "forgotPasswordLink", "signInButton", "createBusinessLink"}) {
      auto* widget = sheet->findChild<QWidget*>(name);
      QVERIFY2(widget && widget->isVisible(), name);
      if (previous)
        QVERIFY2(in(widget, form).top() >= in(previous, form).bottom(),
                 qPrintable(QStringLiteral("%1 over %2").arg(name, previous->objectName())));
      previous = widget;
    }
    auto* scroll = sheet->findChild<QScrollArea*>("loginFormScroll");
    auto* create = sheet->findChild<QWidget*>("createBusinessLink");
    scroll->ensureWidgetVisible(create);
    QCoreApplication::processEvents();
    QVERIFY(scroll->viewport()->rect().contains(in(create, scroll->viewport())));
  }

  // Forms open ready to type into: sign-in (embedded and in the sheet) and recovery.
  void formsOpenWithTheFirstFieldFocused() {
    {
      LookWindow w("/login", 1300);
      QVERIFY(waitUntil([&] { return w.window.focusWidget() == w.find("identifierField"); }));
    }
    LookWindow w("/login", 800);
    QWidget* sheet = w.openSheet();
    QVERIFY(waitUntil([&] { return w.window.focusWidget() == sheet->findChild<QWidget*>("identifierField"); }));
    closeAppBottomSheet(sheet);
    w.router().pushDetached("/forgot-password");
    QVERIFY(waitUntil([&] { return w.router().location() == "/forgot-password"; }));
    QVERIFY(waitUntil([&] { return w.window.focusWidget() == w.find("phoneField"); }));
  }

  // Enter in recovery's field sends the code, and the code's field takes the focus.
  void enterInRecoverySendsTheCode() {
    LookWindow w("/forgot-password", 800);
    auto* phone = w.find<QLineEdit>("phoneField");
    QTest::keyClicks(phone, "0712345678");
    QTest::keyClick(phone, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.world.recoveries().size() == 1; }));
    QCOMPARE(w.world.recoveries()[0], QStringLiteral("forgot:+255712345678"));
    QVERIFY(waitUntil([&] { return w.find("recoveryStep2")->isVisible(); }));
    QVERIFY(waitUntil([&] { return w.window.focusWidget() == w.find("codeField"); }));
  }

  // Every push button and link of the sign-in sheet looks different while it has the focus.
  void focusShowsOnEveryButtonAndLink() {
    LookWindow w("/login", 800);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QWidget* sheet = w.openSheet();
    const QList<QWidget*> stops = tabStops(sheet);
    QStringList buttons;
    for (QWidget* stop : stops) {
      if (!qobject_cast<QPushButton*>(stop)) continue;
      buttons << stop->objectName();
      stop->setFocus(Qt::TabFocusReason);
      const QImage focused = stop->grab().toImage();
      sheet->findChild<QWidget*>("identifierField")->setFocus(Qt::TabFocusReason);
      QVERIFY2(focused != stop->grab().toImage(), qPrintable(stop->objectName()));
    }
    QCOMPARE(buttons, QStringList({"forgotPasswordLink", "signInButton", "createBusinessLink"}));
  }

  // On the slides Skip, Back and Continue take the focus in that order; Enter presses the one
  // focused and the arrow keys still turn the slides while a button has the focus.
  void slidesFromTheKeyboard() {
    LookWindow w("/onboarding", 800, 700);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto& step = w.container.read(onboardingStepProvider);
    step.goToStep(1);
    QCoreApplication::processEvents();
    auto* screen = w.find("onboardingScreen");
    screen->setFocus();
    QStringList names;
    for (QWidget* stop : tabStops(screen))
      if (qobject_cast<QAbstractButton*>(stop) && stop->objectName() != "languageToggleEn" &&
          stop->objectName() != "languageToggleSw")
        names << stop->objectName();
    QCOMPARE(names, QStringList({"skipButton", "backButton", "primaryAction"}));

    auto* primary = w.find<QPushButton>("primaryAction");
    primary->setFocus(Qt::TabFocusReason);
    QTest::keyClick(primary, Qt::Key_Return);
    QCOMPARE(step.state(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(step.state(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(step.state(), 2);
    auto* back = w.find<QToolButton>("backButton");
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Enter);
    QCOMPARE(step.state(), 1);
    auto* skip = w.find<QPushButton>("skipButton");
    skip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(skip, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.router().location() == "/login"; }));
  }

  // A language switch on the last slide of a low window: the card takes its new texts' height
  // and needs no scroll bar of its own.
  void slideCardFollowsItsTextAfterALanguageSwitch() {
    ScopedInstantMotion instant;
    ShellWorld world;
    ProviderContainer& container = world.c();
    container.overrideProvider(localeProvider, [](ProviderContainer& c) {
      return std::make_shared<LocaleNotifier>(c.read(languagePreferenceServiceProvider), LocaleNotifier::english());
    });
    MyApp root(container);
    root.resize(800, 600);
    root.show();
    container.read(onboardingStepProvider).goToStep(4);
    QVERIFY(QCoro::waitFor(container.read(routerProvider).go("/onboarding")));
    QCoreApplication::processEvents();
    auto* toggle = root.findChild<QWidget*>("onboardingLanguageToggle");
    auto* scroll = root.findChild<QScrollArea*>("onboardingCardScroll");
    auto* card = root.findChild<QWidget*>("onboardingCard");
    for (const char* language : {"languageToggleSw", "languageToggleEn", "languageToggleSw"}) {
      QTest::mouseClick(toggle->findChild<QWidget*>(language), Qt::LeftButton);
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      QVERIFY2(scroll->verticalScrollBar()->maximum() == 0, language);
      QCOMPARE(scroll->height(), card->heightForWidth(scroll->width()));
    }
    QSettings().clear();
    QLocale::setDefault(QLocale(QLocale::English));
  }
};

ZORVEK_TEST(SignedOutLookTest);
#include "test_signed_out_look.moc"
