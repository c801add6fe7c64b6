/*
 * Turns a server value for a business type or referral source into its label in the current
 * language by looking it up in the matching table.
 */
#include "l10n/localized_labels.h"

#include "constants/business_types.h"
#include "constants/referral_sources.h"
#include "l10n/app_localizations.h"

namespace {

template <class Option>
QString labelOf(const std::optional<Option>& option, const AppLocalizations& l10n, const QString& value) {
  // A value missing from the table is shown exactly as the server sent it.
  if (!option) return value;
  return l10n.text(QString::fromUtf8(option->label), QString::fromUtf8(option->swahiliLabel));
}

}  // namespace

QString localizedBusinessType(const AppLocalizations& l10n, const QString& value) {
  return labelOf(businessTypeByValue(value), l10n, value);
}

QString localizedReferralSource(const AppLocalizations& l10n, const QString& value) {
  return labelOf(referralSourceByValue(value), l10n, value);
}
