/*
 * Picks a text set from a locale's language alone. The lookups for a widget and for the provider
 * container share two static sets that are built on first use. The delegate's load builds a fresh
 * set on each call and throws for a language that has none. Failure texts come from ApiError's
 * message and pass through ownFailureText with the current set.
 */
#include "l10n/app_localizations.h"

#include <QWidget>

#include <stdexcept>

#include "utils/busy_file.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_sw.h"
#include "l10n/own_failure_text.h"
#include "providers/locale_provider.h"

const AppLocalizations::Delegate AppLocalizations::delegate{};

QString AppLocalizations::failureText(std::exception_ptr failure, const QString& fallback) const {
  // A busy-file failure gets ApiError's busy-file text in place of the exception's own message.
  if (isBusyFile(failure)) return ownFailureText(*this, ApiError::busyFileText());
  return ownFailureText(*this, ApiError::message(failure, fallback));
}

const AppLocalizations& AppLocalizations::forLocale(const QLocale& locale) {
  // Built on first call and kept until exit, so the references handed out stay valid.
  static const AppLocalizationsEn english;
  static const AppLocalizationsSw swahili;
  if (locale.language() == QLocale::Swahili) return swahili;
  return english;
}

const AppLocalizations& AppLocalizations::of(const QWidget* widget) {
  // A null widget uses a default QLocale, which follows whatever QLocale::setDefault last set.
  return forLocale(widget ? widget->locale() : QLocale());
}

const AppLocalizations& AppLocalizations::of(ProviderContainer& container) {
  return forLocale(container.read(localeProvider).state());
}

bool AppLocalizations::Delegate::isSupported(const QLocale& locale) const {
  return locale.language() == QLocale::English || locale.language() == QLocale::Swahili;
}

std::shared_ptr<const AppLocalizations> AppLocalizations::Delegate::load(const QLocale& locale) const {
  return lookupAppLocalizations(locale);
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::English:
      return std::make_unique<AppLocalizationsEn>();
    case QLocale::Swahili:
      return std::make_unique<AppLocalizationsSw>();
    default:
      throw std::invalid_argument(
          ("AppLocalizations.delegate failed to load unsupported locale \"" + locale.name() + "\"").toStdString());
  }
}
