#pragma once

#include "l10n/app_localizations.h"

// The English text set: the first text of every pair.
class AppLocalizationsEn : public AppLocalizations {
 public:
  AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}
  QString text(const QString& english, const QString& swahili) const override;
};
