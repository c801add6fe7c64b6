/*
 * Looks up a referral source by its exact stored value, scanning in table order; no value gives
 * none.
 */
#include "constants/referral_sources.h"

std::optional<ReferralSourceOption> referralSourceByValue(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  for (const ReferralSourceOption& option : referralSourceOptions)
    if (*value == QLatin1String(option.value)) return option;
  return std::nullopt;
}
