/*
 * Keeps the language code under kKey in a default QSettings. Neither coroutine awaits anything, so
 * both finish at once.
 */
#include "services/language_preference_service.h"

#include <QSettings>

QCoro::Task<std::optional<QString>> LanguagePreferenceService::getLanguageCode() const {
  QSettings settings;
  const QVariant stored = settings.value(kKey);
  // A missing key gives nothing; any stored value comes back as its string form.
  if (!stored.isValid()) co_return std::nullopt;
  co_return stored.toString();
}

QCoro::Task<> LanguagePreferenceService::setLanguageCode(QString code) const {
  QSettings settings;
  settings.setValue(kKey, code);
  co_return;
}
