#include "l10n/localization_scope.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include "providers/locale_provider.h"

LocalizationScope::LocalizationScope(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
  watchNotifier(container_.read(localeProvider), this, [this] { apply(); });
  apply();
}

LocalizationScope::~LocalizationScope() {
  if (qtTranslator_) QCoreApplication::removeTranslator(qtTranslator_.get());
}

void LocalizationScope::apply() {
  const QLocale locale = container_.read(localeProvider).state();
  installQtTranslation(locale);
  QLocale::setDefault(locale);
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    // A window with a locale of its own keeps it; every other one takes the new default and
    // passes it down to its children, each of which gets a LocaleChange event.
    if (!window->testAttribute(Qt::WA_SetLocale)) window->unsetLocale();
  }
  for (QWidget* window : windows) {
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &event);
  }
}

void LocalizationScope::installQtTranslation(const QLocale& locale) {
  if (qtTranslator_) {
    QCoreApplication::removeTranslator(qtTranslator_.get());
    qtTranslator_.reset();
  }
  // Debian ships Qt's translations for English but not for Swahili; without a file Qt's
  // built-in English texts stay in use.
  auto translator = std::make_unique<QTranslator>();
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), dir) ||
      translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), dir)) {
    QCoreApplication::installTranslator(translator.get());
    qtTranslator_ = std::move(translator);
  }
}
