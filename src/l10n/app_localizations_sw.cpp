/*
 * Answers every bilingual pair with its Swahili half and ignores the English one.
 */
#include "l10n/app_localizations_sw.h"

QString AppLocalizationsSw::text(const QString&, const QString& swahili) const { return swahili; }
