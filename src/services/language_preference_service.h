#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Reads and writes the chosen interface language ("en" or "sw") in the preferences store.
// Holds no state; the store is the application's QSettings.
class LanguagePreferenceService {
 public:
  static constexpr const char* kKey = "app_language_code";

  // The stored text, or nothing when the user has not picked a language yet.
  QCoro::Task<std::optional<QString>> getLanguageCode() const;
  // Stores `code` (QSettings writes it to disk on its own schedule).
  QCoro::Task<> setLanguageCode(QString code) const;
};
