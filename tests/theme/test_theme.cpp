/*
 * Tests the theme layer: reading and writing the stored theme mode through QSettings, publishing
 * it through a notifier, and what applying a light or dark theme does to widgets, colours, colour
 * blends and the chart palette. Further cases cover how ThemeController switches between following
 * the system appearance and keeping a fixed choice. ThemeModeTest clears settings before each
 * case, and AppThemeTest puts the light theme back after each case, so no case sees the previous
 * one's store or theme. Many checks read colours through colors, chartColors and appBackground
 * with a null widget.
 */
#include <QCoro/QCoroTask>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "platform/provider_container.h"
#include "support/test_registry.h"
#include "theme/app_semantic_colors.h"
#include "theme/app_theme.h"
#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "theme/theme_mode.h"
#include "support/test_env.h"
#include "widgets/motion/cross_fade.h"
#include "widgets/motion/motion.h"

// QTest::addColumn<ThemeMode> and QFETCH can only carry a type known to the Qt metatype system, so
// the enum must be declared here before the data rows use it.
Q_DECLARE_METATYPE(ThemeMode)

namespace {
// Removes every key from the application's default settings and flushes the removal, so the next
// QSettings object finds no stored mode.
void clearSettings() {
  QSettings s;
  s.clear();
  s.sync();
}

// Reads the raw stored value, or an invalid QVariant when nothing is stored, so tests can check
// what was written without going through the service's own parsing.
QVariant storedMode() {
  QSettings s;
  return s.value(ThemePreferenceService::key);
}
}  // namespace

class ThemeModeTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before every case and every data row, so each row of fromName starts with an empty store.
  void init() { clearSettings(); }

  // Only the three exact lowercase names map to their own modes. Anything else comes back as
  // system: other letter case ("Dark"), surrounding whitespace, an unknown word, an empty string,
  // a missing key, or a value that is not text.
  void fromName_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<ThemeMode>("expected");
    QTest::newRow("system") << QVariant("system") << ThemeMode::system;
    QTest::newRow("light") << QVariant("light") << ThemeMode::light;
    QTest::newRow("dark") << QVariant("dark") << ThemeMode::dark;
    QTest::newRow("capitalised") << QVariant("Dark") << ThemeMode::system;
    QTest::newRow("padded") << QVariant(" light") << ThemeMode::system;
    QTest::newRow("unknown") << QVariant("auto") << ThemeMode::system;
    QTest::newRow("empty") << QVariant("") << ThemeMode::system;
    QTest::newRow("absent") << QVariant() << ThemeMode::system;
    QTest::newRow("not a text") << QVariant(2) << ThemeMode::system;
  }
  void fromName() {
    QFETCH(QVariant, stored);
    QFETCH(ThemeMode, expected);
    // The "absent" row writes nothing, so the read meets a missing key rather than a stored
    // invalid value.
    if (stored.isValid()) QSettings().setValue(ThemePreferenceService::key, stored);
    // getThemeMode is a coroutine task; waitFor runs an event loop until the task finishes and
    // returns its result.
    QCOMPARE(QCoro::waitFor(ThemePreferenceService().getThemeMode()), expected);
  }

  void storedModeComesBack() {
    ThemePreferenceService service;
    // The loop ends on system, so every write replaces a different earlier value. Each step checks
    // both the stored text and the mode the service reads back.
    for (ThemeMode m : {ThemeMode::dark, ThemeMode::light, ThemeMode::system}) {
      QCoro::waitFor(service.setThemeMode(m));
      QCOMPARE(storedMode().toString(), themeModeName(m));
      QCOMPARE(QCoro::waitFor(service.getThemeMode()), m);
    }
  }

  void notifierPublishesThenStores() {
    ProviderContainer c;
    // Overriding initialThemeModeProvider seeds the notifier with light without writing settings.
    // The later "dark" in the store can then only come from setThemeMode.
    c.overrideWithValue(initialThemeModeProvider, std::make_shared<ThemeMode>(ThemeMode::light));
    auto& notifier = c.read(themeModeProvider);
    QCOMPARE(notifier.state(), ThemeMode::light);
    QSignalSpy changed(&notifier, &NotifierBase::changed);
    QCoro::waitFor(notifier.setThemeMode(ThemeMode::dark));
    QCOMPARE(notifier.state(), ThemeMode::dark);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(storedMode().toString(), QString("dark"));
  }

  void sameChoiceWritesNothing() {
    ProviderContainer c;
    // The notifier already holds dark, so choosing dark again must neither emit changed nor write.
    // The planted "light" would read "dark" if a write had happened.
    c.overrideWithValue(initialThemeModeProvider, std::make_shared<ThemeMode>(ThemeMode::dark));
    auto& notifier = c.read(themeModeProvider);
    // Something else in the store proves whether the notifier wrote.
    QSettings().setValue(ThemePreferenceService::key, "light");
    QSignalSpy changed(&notifier, &NotifierBase::changed);
    QCoro::waitFor(notifier.setThemeMode(ThemeMode::dark));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(storedMode().toString(), QString("light"));
  }
};
ZORVEK_TEST(ThemeModeTest);

// A theme extension of another kind, for lerp.
class OtherExtension : public ThemeExtension {};

class AppThemeTest : public QObject {
  Q_OBJECT
 private slots:
  // Restores the light theme after each case, so a case that ends on dark does not change what the
  // next case starts from.
  void cleanup() { applyAppTheme(AppTheme::lightTheme()); }

  // What a widget draws at the theme's colours itself is drawn again after a theme change, and
  // no more once the widget is gone.
  void followThemeRedrawsOnEveryChange() {
    QList<QColor> drawn;
    QWidget page;  // a theme change reaches the widgets of the windows on screen
    auto widget = std::make_unique<QWidget>(&page);
    QWidget* w = widget.get();
    // Only the parent window is shown and the child stays hidden, yet the checks below expect its
    // callback to run on every theme change.
    widget->hide();
    page.show();
    // followTheme runs the callback once straight away, so drawn holds exactly the light primary
    // before any change.
    followTheme(w, [&drawn, w] { drawn << colors(w).primary; });
    QCOMPARE(drawn, QList<QColor>{AppColorScheme::light().primary});
    applyAppTheme(AppTheme::darkTheme());
    // Only the last entry is compared, because the number of redraws per change is not pinned
    // here.
    QVERIFY(!drawn.isEmpty());
    QCOMPARE(drawn.last(), AppColorScheme::dark().primary);
    applyAppTheme(AppTheme::lightTheme());
    QCOMPARE(drawn.last(), AppColorScheme::light().primary);
    // Destroying the widget must end its subscription: the next change leaves the size of drawn as
    // it was.
    widget.reset();
    const auto count = drawn.size();
    applyAppTheme(AppTheme::darkTheme());
    QCOMPARE(drawn.size(), count);
  }

  void semanticColorsPerTheme() {
    // Pins exact colours of both themes; a palette edit has to update these values.
    QCOMPARE(AppTheme::lightTheme().semanticColors.success, QColor("#16A34A"));
    QCOMPARE(AppTheme::lightTheme().semanticColors.onInfo, QColor("#FFFFFF"));
    QCOMPARE(AppTheme::darkTheme().semanticColors.warningContainer, QColor("#78350F"));
    QCOMPARE(AppTheme::darkTheme().semanticColors.onInfo, QColor("#172554"));
    QCOMPARE(AppTheme::lightTheme().background, QColor("#F8FAFC"));
    QCOMPARE(AppTheme::darkTheme().background, QColor("#020617"));
  }

  void lerpBlendsFieldByField() {
    const auto& a = AppSemanticColors::light();
    const auto& b = AppSemanticColors::dark();
    QVERIFY(a.lerp(&b, 0.0) == a);
    QVERIFY(a.lerp(&b, 1.0) == b);
    // t = 0 gives a and t = 1 gives b. Halfway through success, red averages 0x16 (22) and 0x4A
    // (74) to 48 = 0x30, green averages 0xA3 (163) and 0xDE (222) to 192.5, expected as 0xC1
    // (193), and blue averages 0x4A (74) and 0x80 (128) to 101 = 0x65.
    const AppSemanticColors mid = a.lerp(&b, 0.5);
    // #16A34A -> #4ADE80 halfway.
    QCOMPARE(mid.success, QColor(0x30, 0xC1, 0x65));
    // An extension of another type, or a null one, cannot be blended, so lerp returns a unchanged
    // in both cases.
    OtherExtension other;
    QVERIFY(a.lerp(&other, 0.5) == a);
    QVERIFY(a.lerp(nullptr, 0.5) == a);
  }

  void chartPaletteLeadsWithTheSchemeColours() {
    // For each theme the palette has eight entries, and the first five follow primary, secondary,
    // success, warning and info in that order. The remaining three are only checked by requiring
    // the light and dark palettes to differ.
    for (const AppThemeData& t : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
      const ChartPalette& p = chartPalette(t.brightness());
      QCOMPARE(p.size(), std::size_t(8));
      QCOMPARE(p[0], t.colors.primary);
      QCOMPARE(p[1], t.colors.secondary);
      QCOMPARE(p[2], t.semanticColors.success);
      QCOMPARE(p[3], t.semanticColors.warning);
      QCOMPARE(p[4], t.semanticColors.info);
    }
    QVERIFY(chartPalette(Brightness::light) != chartPalette(Brightness::dark));
  }

  void systemModeFollowsTheSystem() {
    ScopedInstantMotion instant;
    ProviderContainer c;
    auto& mode = c.read(themeModeProvider);  // system by default
    FixedSystemAppearance system(true);
    // The mode is system and the system reports dark, so the controller applies dark colours, the
    // dark chart palette and the dark background at once.
    ThemeController controller(mode, system);
    QVERIFY(colors(nullptr).isDark());
    QCOMPARE(chartColors(nullptr)[0], QColor("#F87171"));
    QCOMPARE(appBackground(nullptr), QColor("#020617"));

    QSignalSpy changed(&controller, &ThemeController::themeChanged);
    // Turning the system to light must emit themeChanged exactly once and switch both the colours
    // and the chart's first colour.
    system.setDark(false);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!colors(nullptr).isDark());
    QCOMPARE(chartColors(nullptr)[0], QColor("#DC2626"));

    // A fixed choice ignores the system from then on.
    QCoro::waitFor(mode.setThemeMode(ThemeMode::dark));
    // Once dark is chosen, switching the system on and off changes nothing. The application
    // palette's window colour then equals the dark background, so the theme reaches QPalette too.
    QVERIFY(colors(nullptr).isDark());
    system.setDark(true);
    system.setDark(false);
    QVERIFY(colors(nullptr).isDark());
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor("#020617"));
  }

  // A change of theme fades the old look out over the new one, then leaves nothing behind.
  void themeChangeFadesOver() {
    ProviderContainer c;
    // Starts at light with a light system, so choosing dark is a real change that starts a fade.
    c.overrideWithValue(initialThemeModeProvider, std::make_shared<ThemeMode>(ThemeMode::light));
    auto& mode = c.read(themeModeProvider);
    FixedSystemAppearance system(false);
    ThemeController controller(mode, system);
    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoro::waitFor(mode.setThemeMode(ThemeMode::dark));
    // Right after the switch a single CrossFade child exists while the colours already report
    // dark. The poll then waits for that child to remove itself.
    QCOMPARE(window.findChildren<CrossFade*>().size(), 1);
    QVERIFY(colors(&window).isDark());
    QVERIFY(waitUntil([&] { return window.findChildren<CrossFade*>().isEmpty(); }));
  }

  // The generated style sheet really reaches widgets: a filled button is drawn in primary.
  void filledButtonDrawnInPrimary_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void filledButtonDrawnInPrimary() {
    QFETCH(bool, dark);
    const AppThemeData theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    applyAppTheme(theme);
    QPushButton button("Save");
    button.resize(160, 52);
    // The button is never shown; grab renders it off screen at 160 by 52. The pixel at (10, 26)
    // lies at half the height near the left edge, inside the fill.
    const QImage picture = button.grab().toImage();
    QCOMPARE(picture.pixelColor(10, 26), theme.colors.primary);
  }

  // A text button in a column short of room keeps a full line of its label.
  void textButtonKeepsItsLabelWhenSqueezed() {
    applyAppTheme(AppTheme::lightTheme());
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QStringLiteral("+ New Category"));
    button->setProperty("variant", QStringLiteral("text"));
    layout->addWidget(button);
    // The column gets a height of 1 px, far below what the button asks for. processEvents lets the
    // layout run before the button's height is measured.
    column.resize(200, 1);
    column.show();
    QCoreApplication::processEvents();
    QVERIFY2(button->height() >= button->fontMetrics().height() + 20,
             qPrintable(QStringLiteral("%1 px high").arg(button->height())));
  }
};
ZORVEK_TEST(AppThemeTest);

#include "test_theme.moc"
