#pragma once

#include <functional>
#include <optional>

#include "widgets/registration/option_dropdown.h"

// The referral-source picker: the ways an owner can have heard of the service, in table order,
// labelled in the current language.
class ReferralSourceDropdown : public OptionDropdown {
  Q_OBJECT
 public:
  static OptionPickerConfig config();

  ReferralSourceDropdown(std::optional<QString> value, std::function<void(QString)> onChanged,
                         QWidget* parent = nullptr);
};
