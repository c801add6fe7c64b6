/*
 * Builds the option-picker configuration for the referral-source table and hands it to the shared
 * dropdown base.
 */
#include "widgets/registration/referral_source_dropdown.h"

#include "constants/referral_sources.h"
#include "l10n/localized_labels.h"

OptionPickerConfig ReferralSourceDropdown::config() {
  OptionPickerConfig config;
  for (const ReferralSourceOption& option : referralSourceOptions)
    config.options << PickerOption{QString::fromLatin1(option.value), QString::fromLatin1(option.icon)};
  config.labelOf = &localizedReferralSource;
  config.emptyEnglish = QStringLiteral("How did you hear about us?");
  config.emptySwahili = QStringLiteral("Ulisikiaje kuhusu sisi?");
  // The picker's title reuses the empty-state prompt in both languages.
  config.titleEnglish = config.emptyEnglish;
  config.titleSwahili = config.emptySwahili;
  config.fallbackIcon = QString::fromLatin1(referralSourceFallbackIcon);
  config.name = QStringLiteral("referralSource");
  return config;
}

ReferralSourceDropdown::ReferralSourceDropdown(std::optional<QString> value, std::function<void(QString)> onChanged,
                                               QWidget* parent)
    : OptionDropdown(config(), std::move(value), std::move(onChanged), parent) {}
