/*
 * Builds the business-type picker's config from the businessTypeOptions table, keeping table
 * order, and hands it to OptionDropdown.
 */
#include "widgets/registration/business_type_dropdown.h"

#include "constants/business_types.h"
#include "l10n/localized_labels.h"

OptionPickerConfig BusinessTypeDropdown::config() {
  OptionPickerConfig config;
  for (const BusinessTypeOption& option : businessTypeOptions)
    config.options << PickerOption{QString::fromLatin1(option.value), QString::fromLatin1(option.icon)};
  // Labels come from localizedBusinessType, so the field and its sheet follow the current
  // language.
  config.labelOf = &localizedBusinessType;
  config.emptyEnglish = QStringLiteral("Select business type");
  config.emptySwahili = QStringLiteral("Chagua aina ya biashara");
  config.titleEnglish = QStringLiteral("What kind of business?");
  config.titleSwahili = QStringLiteral("Aina ya biashara gani?");
  config.fallbackIcon = QString::fromLatin1(businessTypeFallbackIcon);
  // The object names become "businessTypeDropdown" and "businessTypeSheet".
  config.name = QStringLiteral("businessType");
  return config;
}

BusinessTypeDropdown::BusinessTypeDropdown(std::optional<QString> value, std::function<void(QString)> onChanged,
                                           QWidget* parent)
    : OptionDropdown(config(), std::move(value), std::move(onChanged), parent) {}
