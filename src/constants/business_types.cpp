/*
 * Finds a business type by its exact stored value, scanning the options in table order.
 */
#include "constants/business_types.h"

std::optional<BusinessTypeOption> businessTypeByValue(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  for (const BusinessTypeOption& option : businessTypeOptions)
    if (*value == QLatin1String(option.value)) return option;
  return std::nullopt;
}
