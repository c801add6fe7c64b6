/*
 * Turns stored region values into labels, falling back to the raw value, and filters regions by a
 * substring of their lower-cased labels.
 */
#include "constants/tanzania_regions.h"

QString regionLabel(const std::optional<QString>& value) {
  if (!value) return QString();
  for (const TanzaniaRegion& region : tanzaniaRegions)
    if (*value == QLatin1String(region.value)) return QString::fromLatin1(region.label);
  return *value;
}

QList<TanzaniaRegion> searchTanzaniaRegions(const QString& query) {
  // For example, "  DAR " becomes "dar", which matches "Dar es Salaam".
  const QString needle = query.trimmed().toLower();
  QList<TanzaniaRegion> found;
  for (const TanzaniaRegion& region : tanzaniaRegions)
    if (needle.isEmpty() || QString::fromLatin1(region.label).toLower().contains(needle)) found << region;
  return found;
}
