#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class ProviderContainer;
class QTranslator;

// Puts the language of `localeProvider` in force across the application. The root view makes
// one for the run. On every change it
//  - makes the locale the application's default and re-resolves the locale of every window,
//    so each widget's inherited locale (the one AppLocalizations::of reads) follows and every
//    widget receives QEvent::LocaleChange at once, which relabelOnLanguageChange acts on;
//  - swaps Qt's own translation of its standard dialogs and text editing to the language,
//    where the system has one, and sends QEvent::LanguageChange to every window for widgets
//    that relabel in the Qt way.
class LocalizationScope : public QObject {
  Q_OBJECT
 public:
  explicit LocalizationScope(ProviderContainer& container, QObject* parent = nullptr);
  ~LocalizationScope() override;

 private:
  void apply();
  void installQtTranslation(const QLocale& locale);

  ProviderContainer& container_;
  std::unique_ptr<QTranslator> qtTranslator_;
};
