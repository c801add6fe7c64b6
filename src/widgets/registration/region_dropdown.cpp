/*
 * Wires the region table into a generic searchable dropdown: searches go to an in-memory table
 * lookup, the stored value is turned into a display label, and a pick reports the region's value
 * string through onChanged.
 */
#include "widgets/registration/region_dropdown.h"

#include "widgets/app_icon.h"

namespace {

// Answers at once: the table is searched in memory.
QCoro::Task<QList<TanzaniaRegion>> searchRegions(QString query) { co_return searchTanzaniaRegions(query); }

std::optional<QString> shownLabel(const std::optional<QString>& value) {
  const QString label = regionLabel(value);
  // An empty label becomes nullopt, so the dropdown shows its hint rather than a blank selection.
  return label.isEmpty() ? std::nullopt : std::optional<QString>(label);
}

}  // namespace

RegionDropdown::RegionDropdown(const std::optional<QString>& value, std::function<void(QString)> onChanged,
                               QWidget* parent)
    : SearchableDropdown<TanzaniaRegion>(
          {.hint = hintText(),
           .selectedLabel = shownLabel(value),
           .search = &searchRegions,
           .itemLabel = [](const TanzaniaRegion& region) { return QString::fromLatin1(region.label); },
           .onSelected =
               [onChanged = std::move(onChanged)](const TanzaniaRegion& region) {
                 if (onChanged) onChanged(QString::fromLatin1(region.value));
               },
           .icon = new AppIcon(QString::fromLatin1(regionIcon), 20)},
          parent),
      value_(value) {
  setObjectName(QStringLiteral("regionDropdown"));
}

void RegionDropdown::setValue(std::optional<QString> value) {
  // Keeps value_ and the displayed label in step.
  value_ = std::move(value);
  setSelectedLabel(shownLabel(value_));
}
