#pragma once

#include <functional>
#include <optional>

#include "widgets/registration/option_dropdown.h"

// The business-type picker: the types in table order, labelled in the current language.
class BusinessTypeDropdown : public OptionDropdown {
  Q_OBJECT
 public:
  static OptionPickerConfig config();

  BusinessTypeDropdown(std::optional<QString> value, std::function<void(QString)> onChanged,
                       QWidget* parent = nullptr);
};
