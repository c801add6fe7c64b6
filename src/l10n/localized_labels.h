#pragma once

#include <QString>

class AppLocalizations;

// The label of a server value in the language of `l10n`. Values are matched exactly
// (case-sensitive); a value outside the table comes back unchanged.
QString localizedBusinessType(const AppLocalizations& l10n, const QString& value);
QString localizedReferralSource(const AppLocalizations& l10n, const QString& value);
