/*
 * Answers every bilingual pair with its English half and ignores the Swahili one.
 */
#include "l10n/app_localizations_en.h"

QString AppLocalizationsEn::text(const QString& english, const QString&) const { return english; }
