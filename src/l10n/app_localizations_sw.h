#pragma once

#include "l10n/app_localizations.h"

// The Swahili text set: the second text of every pair.
class AppLocalizationsSw : public AppLocalizations {
 public:
  AppLocalizationsSw() : AppLocalizations(QStringLiteral("sw")) {}
  QString text(const QString& english, const QString& swahili) const override;
};
