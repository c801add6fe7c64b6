#pragma once

#include <QLocale>
#include <QString>

#include <exception>
#include <memory>

#include "utils/api_error.h"

class ProviderContainer;
class QWidget;

// The text set of one interface language. Every bilingual text is written at its call site as
// a pair, English first, and the current set picks one:
//
//   const auto& l10n = AppLocalizations::of(this);
//   title->setText(l10n.text("Skip", "Ruka"));
//
// How a screen follows a language change: it sets its texts in one function and binds that
// function with `relabelOnLanguageChange` (l10n/relabel_on_language_change.h), which calls it
// at once and again whenever the language changes. Widgets that prefer the Qt idiom may instead
// handle QEvent::LanguageChange (or QEvent::LocaleChange) in `changeEvent`; code without a
// widget reads the set from the container with `of(container)` and watches `localeProvider`.
class AppLocalizations {
 public:
  virtual ~AppLocalizations() = default;

  // The canonical locale name: "en" or "sw".
  const QString localeName;

  bool isSwahili() const { return localeName == QStringLiteral("sw"); }

  // The text of a bilingual pair in this set's language.
  virtual QString text(const QString& english, const QString& swahili) const = 0;

  // What a person is shown for a failure: ApiError::message's text, in this set's language
  // where the cause is the app's own (the data file held by another program).
  QString failureText(std::exception_ptr failure, const QString& fallback = ApiError::defaultFallback()) const;

  // The set of the language in force where `widget` stands: the locale it inherits from the
  // window, which LocalizationScope keeps equal to `localeProvider`. A widget that is not (yet)
  // inside a window follows the application's default locale, which the scope sets as well.
  // Any language other than Swahili gives the English set.
  static const AppLocalizations& of(const QWidget* widget);
  // The set of the language held by `localeProvider`.
  static const AppLocalizations& of(ProviderContainer& container);
  // The shared set for a locale: Swahili of any country gives the Swahili set, anything else
  // the English one.
  static const AppLocalizations& forLocale(const QLocale& locale);

  // Answers which locales have a text set and loads it (never waits).
  class Delegate {
   public:
    bool isSupported(const QLocale& locale) const;
    std::shared_ptr<const AppLocalizations> load(const QLocale& locale) const;
    bool shouldReload() const { return false; }
  };
  static const Delegate delegate;

 protected:
  explicit AppLocalizations(QString name) : localeName(std::move(name)) {}
};

// A fresh text set for a locale by its language code; throws std::invalid_argument naming the
// locale for a language without one (Delegate::isSupported keeps callers from asking).
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);
