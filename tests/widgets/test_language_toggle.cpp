/*
 * Tests the two-segment language toggle (EN and SW buttons). Each case builds a provider container
 * whose locale notifier sees an en_US device, so English is in force at the start, and init and
 * cleanup wipe the stored preferences around every case. The cases drive the buttons by mouse and
 * by accessibility actions, then check the locale state, the stored language code and the checked
 * marks. The last case checks the capsule colour over a plain surface and over a coloured header.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoro/QCoroTask>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "l10n/app_localizations.h"
#include "providers/locale_provider.h"
#include "support/test_registry.h"
#include "theme/theme_controller.h"
#include "widgets/language_toggle.h"
#include "widgets/motion/motion.h"

namespace {

void clearPreferences() {
  QSettings settings;
  settings.clear();
  settings.sync();
}

// True only once a choice has been written under this key; choosing the language already in force
// must leave it absent.
bool hasStoredLanguage() { return QSettings().contains("app_language_code"); }

// A container whose device language is English.
std::unique_ptr<ProviderContainer> englishDevice() {
  auto container = std::make_unique<ProviderContainer>();
  // The notifier reads the preference service from the same container but is handed a fixed en_US
  // device locale, so the starting language does not depend on the machine running the test.
  container->overrideProvider(localeProvider, [](ProviderContainer& c) {
    return std::make_shared<LocaleNotifier>(c.read(languagePreferenceServiceProvider), QLocale("en_US"));
  });
  return container;
}

}  // namespace

class LanguageToggleTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { clearPreferences(); }
  void cleanup() { clearPreferences(); }

  void tapsSetTheLanguageAndTheSelectionFollows() {
    ScopedInstantMotion instant;
    auto container = englishDevice();
    auto& locale = container->read(localeProvider);
    LanguageToggle toggle(*container, false);
    toggle.show();
    auto* en = toggle.findChild<QAbstractButton*>("languageToggleEn");
    auto* sw = toggle.findChild<QAbstractButton*>("languageToggleSw");
    QVERIFY(en && sw);
    QCOMPARE(sw->accessibleName(), "SW");
    QVERIFY(en->isChecked());
    QVERIFY(!sw->isChecked());

    // Set up before the first click, so it counts every change notification the toggle causes from
    // here on.
    QSignalSpy changes(&locale, &NotifierBase::changed);
    QTest::mouseClick(en, Qt::LeftButton);  // already in force: nothing changes, nothing stored
    QCOMPARE(changes.count(), 0);
    QVERIFY(!hasStoredLanguage());
    QVERIFY(en->isChecked());

    QTest::mouseClick(sw, Qt::LeftButton);
    QCOMPARE(languageCodeOf(locale.state()), "sw");
    QCOMPARE(QSettings().value("app_language_code").toString(), "sw");
    QVERIFY(sw->isChecked());
    QVERIFY(!en->isChecked());

    // With the stored code wiped, a second tap on Swahili, now in force, must neither store it
    // again nor notify: the spy still holds only the change from the earlier tap.
    clearPreferences();
    QTest::mouseClick(sw, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QVERIFY(!hasStoredLanguage());
    QVERIFY(sw->isChecked());

    // A change made elsewhere (the settings screen's own toggle) shows here too.
    QCoro::waitFor(locale.setLocale(LocaleNotifier::english()));
    QVERIFY(en->isChecked());
    QVERIFY(!sw->isChecked());
  }

  // A screen reader hears each language as a toggle button, pressed while it is in force ("SW,
  // toggle button, not pressed"), never as a check box.
  void languagesAreToggleButtonsToAssistiveTools() {
    ScopedInstantMotion instant;
    auto container = englishDevice();
    LanguageToggle toggle(*container, false);
    toggle.show();
    // Queries the interface afresh on each call, so states read after an action reflect the widget
    // as it is then.
    const auto a11y = [&](const char* name) {
      return QAccessible::queryAccessibleInterface(toggle.findChild<QWidget*>(name));
    };
    QVERIFY(a11y("languageToggleEn") && a11y("languageToggleSw"));
    for (const char* name : {"languageToggleEn", "languageToggleSw"}) {
      QCOMPARE(a11y(name)->role(), QAccessible::Button);
      QVERIFY(a11y(name)->state().checkable);
    }
    QVERIFY(a11y("languageToggleEn")->state().checked);
    QVERIFY(!a11y("languageToggleSw")->state().checked);
    QCOMPARE(a11y("languageToggleSw")->text(QAccessible::Name), QString("SW"));
    a11y("languageToggleSw")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Polled rather than checked at once, so the checked state may update after doAction returns.
    QTRY_VERIFY(a11y("languageToggleSw")->state().checked);
    QVERIFY(!a11y("languageToggleEn")->state().checked);
  }

  // A screen reader's toggle asks for the language like a tap; toggling the one in force
  // leaves it marked.
  void assistiveToggleSetsTheLanguage() {
    ScopedInstantMotion instant;
    auto container = englishDevice();
    auto& locale = container->read(localeProvider);
    LanguageToggle toggle(*container, false);
    toggle.show();
    const auto toggleAction = [&](const char* name) {
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(toggle.findChild<QWidget*>(name));
      QVERIFY(a11y && a11y->actionInterface());
      a11y->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    auto* en = toggle.findChild<QAbstractButton*>("languageToggleEn");
    auto* sw = toggle.findChild<QAbstractButton*>("languageToggleSw");
    // Toggling English while it is in force must keep it checked and store nothing, unlike a plain
    // checkable button, which would uncheck.
    toggleAction("languageToggleEn");
    QVERIFY(en->isChecked());
    QVERIFY(!hasStoredLanguage());

    toggleAction("languageToggleSw");
    QTRY_COMPARE(languageCodeOf(locale.state()), "sw");
    QVERIFY(sw->isChecked());
    QVERIFY(!en->isChecked());
  }

  void capsuleColoursFollowTheBackground_data() {
    QTest::addColumn<bool>("onDarkBackground");
    QTest::newRow("surface") << false;
    QTest::newRow("coloured header") << true;
  }
  void capsuleColoursFollowTheBackground() {
    QFETCH(bool, onDarkBackground);
    ScopedInstantMotion instant;
    applyAppTheme(AppTheme::lightTheme());
    auto container = englishDevice();
    QWidget header;
    header.setAutoFillBackground(true);
    QPalette pal = header.palette();
    const QColor red(200, 0, 0);
    pal.setColor(QPalette::Window, red);
    header.setPalette(pal);
    auto* layout = new QVBoxLayout(&header);
    // The second argument selects the capsule colours meant for a dark, coloured background.
    auto* toggle = new LanguageToggle(*container, onDarkBackground, &header);
    layout->addWidget(toggle);
    header.show();

    const QImage image = header.grab().toImage();
    // Inside the capsule, left of the first segment, at mid height.
    const QColor seen = image.pixelColor(toggle->geometry().left() + 2, toggle->geometry().center().y());
    // On the coloured header each channel moves 16% of the way toward 255: red 200 + 0.16 × 55 =
    // 208.8 → 209, green and blue 0.16 × 255 = 40.8 → 41. On the surface the theme's
    // surfaceContainerHighest is expected.
    const QColor expected = onDarkBackground ? QColor(200 + qRound(55 * 0.16), qRound(255 * 0.16), qRound(255 * 0.16))
                                             : colors(toggle).surfaceContainerHighest;
    // A tolerance of 3 per channel absorbs rounding in the rendered blend.
    QVERIFY2(qAbs(seen.red() - expected.red()) <= 3 && qAbs(seen.green() - expected.green()) <= 3 &&
                 qAbs(seen.blue() - expected.blue()) <= 3,
             qPrintable(QString("seen %1, expected %2").arg(seen.name(), expected.name())));
  }
};
ZORVEK_TEST(LanguageToggleTest);

#include "test_language_toggle.moc"
