#pragma once

#include <QCoro/QCoroTask>
#include <QLocale>

#include <memory>

#include "platform/provider_container.h"
#include "services/language_preference_service.h"

// The interface language in force: English or Swahili, as a locale without meaning for the
// country. It starts from the device language, then takes the stored choice as soon as the
// preferences store answers; only `setLocale` changes it afterwards.
class LocaleNotifier : public StateNotifier<QLocale> {
 public:
  // `device` is the operating system's primary locale (tests pass their own).
  explicit LocaleNotifier(LanguagePreferenceService& preferences, const QLocale& device = QLocale::system());

  // Applies `locale` at once (every view relabels), then stores its language code. Asking for
  // the language already in force does nothing; a failure to store is logged, not raised, and
  // the new language stays in force for the run.
  QCoro::Task<> setLocale(QLocale locale);

  // Swahili when the device language is Swahili (any country), English for every other one.
  static QLocale resolveDeviceDefault(const QLocale& device);

  static QLocale english() { return QLocale(QLocale::English); }
  static QLocale swahili() { return QLocale(QLocale::Swahili); }

 private:
  QCoro::Task<> loadStored();

  LanguagePreferenceService& preferences_;
};

inline const Provider<LanguagePreferenceService> languagePreferenceServiceProvider{
    "languagePreferenceServiceProvider",
    [](ProviderContainer&) { return std::make_shared<LanguagePreferenceService>(); }};

inline const Provider<LocaleNotifier> localeProvider{
    "localeProvider",
    [](ProviderContainer& c) { return std::make_shared<LocaleNotifier>(c.read(languagePreferenceServiceProvider)); }};

// The two-letter language code of a locale ("en", "sw", "fr").
QString languageCodeOf(const QLocale& locale);
