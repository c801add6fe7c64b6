/*
 * Checks how the app settles on English or Swahili and switches between them. Locale tests build a
 * LocaleNotifier over the stored setting and a device locale, and check the starting language and
 * what setLocale signals and stores. Localization tests check language support, the two-language
 * text pairs and the labels for server values. The switch test checks that one setLocale call
 * relabels every shown widget synchronously, both those bound through relabelOnLanguageChange and
 * those using changeEvent. init and cleanup clear QSettings, so a stored code never carries over
 * between tests.
 */
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_sw.h"
#include "l10n/localization_scope.h"
#include "l10n/localized_labels.h"
#include "l10n/relabel_on_language_change.h"
#include "providers/locale_provider.h"
#include "support/test_registry.h"

namespace {

// Clears all settings first, then writes the code only when one is given. sync ensures a notifier
// built next reads it from storage.
void storeLanguage(const std::optional<QString>& code) {
  QSettings settings;
  settings.clear();
  if (code) settings.setValue("app_language_code", *code);
  settings.sync();
}

// Tells an absent key apart from a stored value, so tests can check that nothing was written.
std::optional<QString> storedLanguage() {
  QSettings settings;
  if (!settings.contains("app_language_code")) return std::nullopt;
  return settings.value("app_language_code").toString();
}

// Relabels the Qt way, through changeEvent.
class QtIdiomLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Counts LanguageChange events delivered to this label.
  int languageChanges = 0;

 protected:
  // Relabels on LanguageChange and then passes every event on to QLabel.
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::LanguageChange) {
      ++languageChanges;
      setText(AppLocalizations::of(this).text("Sales", "Mauzo"));
    }
    QLabel::changeEvent(event);
  }
};

}  // namespace

class LocaleNotifierTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { storeLanguage(std::nullopt); }
  void cleanup() { storeLanguage(std::nullopt); }

  // A stored code wins only when it is exactly sw or en; otherwise the device language decides.
  // Swahili maps to sw whatever the country, and any other language falls back to en.
  void startLanguage_data() {
    QTest::addColumn<QLocale>("device");
    QTest::addColumn<QString>("stored");  // empty: nothing stored
    QTest::addColumn<QString>("expected");
    QTest::newRow("swahili device") << QLocale("sw_TZ") << "" << "sw";
    QTest::newRow("swahili of another country") << QLocale("sw_KE") << "" << "sw";
    QTest::newRow("english device") << QLocale("en_GB") << "" << "en";
    QTest::newRow("french device") << QLocale("fr_FR") << "" << "en";
    QTest::newRow("stored sw beats english device") << QLocale("en_US") << "sw" << "sw";
    QTest::newRow("stored en beats swahili device") << QLocale("sw_TZ") << "en" << "en";
    QTest::newRow("capitalised code ignored") << QLocale("en_US") << "SW" << "en";
    QTest::newRow("other language ignored") << QLocale("sw_TZ") << "fr" << "sw";
  }
  void startLanguage() {
    QFETCH(QLocale, device);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // An empty column means nothing stored, so the key is left absent rather than stored empty.
    storeLanguage(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
    LanguagePreferenceService preferences;
    LocaleNotifier notifier(preferences, device);
    QCOMPARE(languageCodeOf(notifier.state()), expected);
    // The localizations picked for the state carry the same code.
    QCOMPARE(AppLocalizations::forLocale(notifier.state()).localeName, expected);
  }

  void switchingAppliesThenStores() {
    LanguagePreferenceService preferences;
    LocaleNotifier notifier(preferences, QLocale("en_US"));
    QSignalSpy changes(&notifier, &NotifierBase::changed);

    // One switch gives one changed signal and stores the new code.
    QCoro::waitFor(notifier.setLocale(LocaleNotifier::swahili()));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(languageCodeOf(notifier.state()), "sw");
    QCOMPARE(storedLanguage(), std::optional<QString>("sw"));

    // An English locale of another country is stored as the bare code en.
    QCoro::waitFor(notifier.setLocale(QLocale("en_GB")));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(storedLanguage(), std::optional<QString>("en"));
  }

  void pickingTheLanguageInForceWritesNothing() {
    LanguagePreferenceService preferences;
    LocaleNotifier notifier(preferences, QLocale("sw_TZ"));
    QSignalSpy changes(&notifier, &NotifierBase::changed);
    // sw_KE is the same language as the sw_TZ in force, so there is no signal and the setting
    // stays absent.
    QCoro::waitFor(notifier.setLocale(QLocale("sw_KE")));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(storedLanguage(), std::nullopt);
  }
};
ZORVEK_TEST(LocaleNotifierTest);

class AppLocalizationsTest : public QObject {
  Q_OBJECT
 private slots:
  void delegateSupportsOnlyEnglishAndSwahili() {
    const auto& delegate = AppLocalizations::delegate;
    // Support goes by language alone. Any Swahili or English locale loads, French is refused, and
    // the lookup function throws invalid_argument for it.
    QVERIFY(delegate.isSupported(QLocale("sw_KE")));
    QVERIFY(delegate.isSupported(QLocale("en_GB")));
    QVERIFY(!delegate.isSupported(QLocale("fr_FR")));
    const auto swahili = delegate.load(QLocale("sw_KE"));
    // A Swahili locale loads the Swahili subclass.
    QVERIFY(dynamic_cast<const AppLocalizationsSw*>(swahili.get()));
    QCOMPARE(swahili->localeName, "sw");
    QCOMPARE(delegate.load(QLocale("en_GB"))->localeName, "en");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, lookupAppLocalizations(QLocale("fr_FR")));
  }

  void pairsPickTheLanguageOfTheSet() {
    // text takes the English string first and the Swahili one second. An unsupported locale reads
    // English here, so forLocale does not throw where the lookup function does.
    QCOMPARE(AppLocalizations::forLocale(QLocale("sw_TZ")).text("Skip", "Ruka"), "Ruka");
    QCOMPARE(AppLocalizations::forLocale(QLocale("en_US")).text("Skip", "Ruka"), "Skip");
    QCOMPARE(AppLocalizations::forLocale(QLocale("fr_FR")).text("Skip", "Ruka"), "Skip");
  }

  // Matching is case-sensitive, and unknown or empty values come back unchanged. Each label
  // function knows only its own values, so a business type passed as a referral source is left as
  // it is. Brand names read the same in both languages.
  void serverValueLabels_data() {
    QTest::addColumn<bool>("referral");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("swahili");
    QTest::newRow("retail shop") << false << "retail_shop" << "Retail Shop" << "Duka la Reja Reja";
    QTest::newRow("mobile money") << false << "mobile_money_agent" << "Mobile Money Agent" << "Wakala wa Pesa za Simu";
    QTest::newRow("business other") << false << "other" << "Other" << "Nyingine";
    QTest::newRow("other letter case") << false << "Retail_Shop" << "Retail_Shop" << "Retail_Shop";
    QTest::newRow("unknown type") << false << "bakery" << "bakery" << "bakery";
    QTest::newRow("empty type") << false << "" << "" << "";
    QTest::newRow("facebook") << true << "facebook" << "Facebook" << "Facebook";
    QTest::newRow("existing customer") << true << "existing_customer" << "I'm an existing customer"
                                       << "Mimi ni mteja wa zamani";
    QTest::newRow("tiktok") << true << "tiktok" << "TikTok / Social Media" << "TikTok / Mitandao ya Kijamii";
    QTest::newRow("business value is no source") << true << "retail_shop" << "retail_shop" << "retail_shop";
    QTest::newRow("source upper case") << true << "FACEBOOK" << "FACEBOOK" << "FACEBOOK";
  }
  void serverValueLabels() {
    QFETCH(bool, referral);
    QFETCH(QString, value);
    QFETCH(QString, english);
    QFETCH(QString, swahili);
    // Both label functions share one signature, so a single test picks between them.
    auto label = referral ? localizedReferralSource : localizedBusinessType;
    QCOMPARE(label(AppLocalizations::forLocale(LocaleNotifier::english()), value), english);
    QCOMPARE(label(AppLocalizations::forLocale(LocaleNotifier::swahili()), value), swahili);
  }
};
ZORVEK_TEST(AppLocalizationsTest);

// Switching the language relabels every shown view at once, whichever way a view relabels.
class LanguageSwitchTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { storeLanguage(std::nullopt); }
  void cleanup() {
    storeLanguage(std::nullopt);
    // Also puts the process default locale back to C, so the next test starts from it.
    QLocale::setDefault(QLocale::c());
  }

  void everyShownViewRelabelsAtOnce() {
    ProviderContainer container;
    // Overrides the locale provider so the notifier starts in English whatever the device locale.
    container.overrideProvider(localeProvider, [](ProviderContainer& c) {
      return std::make_shared<LocaleNotifier>(c.read(languagePreferenceServiceProvider), QLocale("en_US"));
    });
    // Declared before the windows, so it is destroyed after the widgets that rely on it.
    LocalizationScope scope(container);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bound = new QLabel(&window);
    bound->setObjectName("bound");
    int relabels = 0;
    // The callback runs once at binding, setting the English text, and again on each switch;
    // relabels counts those calls.
    relabelOnLanguageChange(bound, [bound, &relabels](const AppLocalizations& l10n) {
      ++relabels;
      bound->setText(l10n.text("Skip", "Ruka"));
    });
    auto* idiom = new QtIdiomLabel(&window);
    layout->addWidget(bound);
    layout->addWidget(idiom);
    QWidget second;  // another window, e.g. a detached dialog
    auto* secondLabel = new QLabel(&second);
    relabelOnLanguageChange(secondLabel, [secondLabel](const AppLocalizations& l10n) {
      secondLabel->setText(l10n.text("Cancel", "Ghairi"));
    });
    window.show();
    second.show();
    QCOMPARE(bound->text(), "Skip");
    QCOMPARE(secondLabel->text(), "Cancel");

    // No event loop turn between the switch and the checks: relabelling is synchronous.
    auto& notifier = container.read(localeProvider);
    QCoro::waitFor(notifier.setLocale(LocaleNotifier::swahili()));
    QCOMPARE(bound->text(), "Ruka");
    QCOMPARE(idiom->text(), "Mauzo");
    QCOMPARE(secondLabel->text(), "Ghairi");
    // Two calls: one at binding and one for the switch.
    QCOMPARE(relabels, 2);
    // The container's localizations follow the notifier as well.
    QCOMPARE(AppLocalizations::of(container).localeName, "sw");

    // A view built after the switch, alone or inside the window, starts in the new language.
    auto* late = new QLabel;
    // A label bound after the switch starts in Swahili before it has a parent, and adding it to
    // the window keeps that text.
    relabelOnLanguageChange(late, [late](const AppLocalizations& l10n) { late->setText(l10n.text("Home", "Nyumbani")); });
    QCOMPARE(late->text(), "Nyumbani");
    layout->addWidget(late);
    QCOMPARE(late->text(), "Nyumbani");

    QCoro::waitFor(notifier.setLocale(LocaleNotifier::english()));
    QCOMPARE(bound->text(), "Skip");
    QCOMPARE(late->text(), "Home");
    QCOMPARE(idiom->text(), "Sales");
    // Third call of the bound label's callback; the late label's callback is not counted here.
    QCOMPARE(relabels, 3);
  }
};
ZORVEK_TEST(LanguageSwitchTest);

#include "test_localization.moc"
