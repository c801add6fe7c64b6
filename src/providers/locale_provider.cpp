/*
 * Keeps the interface locale in force. The constructor publishes the device default and starts a
 * read of the stored language code without waiting for it; that read may replace the default when
 * the code is exactly "en" or "sw". setLocale publishes a new language before it stores its code.
 */
#include "providers/locale_provider.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

#include "platform/detach.h"

QString languageCodeOf(const QLocale& locale) { return QLocale::languageToCode(locale.language()); }

namespace {
Q_LOGGING_CATEGORY(localeLog, "zorvek.locale")
}

LocaleNotifier::LocaleNotifier(LanguagePreferenceService& preferences, const QLocale& device)
    : StateNotifier<QLocale>(resolveDeviceDefault(device)), preferences_(preferences) {
  // Not awaited: the first views use the device language until the store answers.
  detach(loadStored(), QStringLiteral("stored language"));
}

QLocale LocaleNotifier::resolveDeviceDefault(const QLocale& device) {
  // Only the language is compared, so Swahili for any country maps to the plain Swahili locale,
  // and French, for example, falls to English.
  return device.language() == QLocale::Swahili ? swahili() : english();
}

QCoro::Task<> LocaleNotifier::loadStored() {
  // The constructor does not await this read, so the notifier may be gone when the store answers;
  // the guard is checked after the await.
  QPointer<LocaleNotifier> self(this);
  std::optional<QString> stored;
  try {
    stored = co_await preferences_.getLanguageCode();
  } catch (const std::exception& e) {
    qCWarning(localeLog) << "Reading the stored language failed:" << e.what();
    co_return;
  }
  if (!self || !stored) co_return;
  // Only the exact codes count; anything else leaves the device default in force.
  QLocale next;
  if (*stored == QLatin1String("en")) {
    next = english();
  } else if (*stored == QLatin1String("sw")) {
    next = swahili();
  } else {
    co_return;
  }
  // Publishes only on a real change of language, so views do not relabel when the stored choice
  // equals the device default.
  if (next.language() != state().language()) setState(next);
}

QCoro::Task<> LocaleNotifier::setLocale(QLocale locale) {
  const QString code = languageCodeOf(locale);
  // Compared by two-letter code: asking for en_GB while en_US is in force does nothing.
  if (code == languageCodeOf(state())) co_return;
  LanguagePreferenceService& preferences = preferences_;  // outlives this notifier
  // The country is dropped, so the state is always a bare-language locale like english() and
  // swahili().
  setState(QLocale(locale.language()));
  try {
    co_await preferences.setLanguageCode(code);
  } catch (const std::exception& e) {
    qCWarning(localeLog) << "Storing the language failed:" << e.what();
  }
}
