#pragma once

#include <functional>
#include <optional>

#include "constants/tanzania_regions.h"
#include "widgets/searchable_dropdown.h"

// The region picker: a searchable dropdown over the regions of Tanzania, searched by label as the
// user types. A value outside the table is shown as it is; no value (or the empty text) shows the
// hint. Reports the chosen region's value.
class RegionDropdown : public SearchableDropdown<TanzaniaRegion> {
 public:
  static QString hintText() { return QStringLiteral("Select region"); }

  RegionDropdown(const std::optional<QString>& value, std::function<void(QString)> onChanged,
                 QWidget* parent = nullptr);

  const std::optional<QString>& value() const { return value_; }
  void setValue(std::optional<QString> value);

 private:
  std::optional<QString> value_;
};
