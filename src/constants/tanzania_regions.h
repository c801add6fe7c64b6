#pragma once

// The regions of Tanzania a business can be in: the machine value the server stores and the
// label, which is the same in English and Swahili. Ordered by value; pickers list them so.

#include <QList>
#include <QString>

#include <array>
#include <optional>

struct TanzaniaRegion {
  const char* value;
  const char* label;
};

inline constexpr std::array<TanzaniaRegion, 31> tanzaniaRegions{{
    {"arusha", "Arusha"},
    {"dar_es_salaam", "Dar es Salaam"},
    {"dodoma", "Dodoma"},
    {"geita", "Geita"},
    {"iringa", "Iringa"},
    {"kagera", "Kagera"},
    {"katavi", "Katavi"},
    {"kigoma", "Kigoma"},
    {"kilimanjaro", "Kilimanjaro"},
    {"lindi", "Lindi"},
    {"manyara", "Manyara"},
    {"mara", "Mara"},
    {"mbeya", "Mbeya"},
    {"morogoro", "Morogoro"},
    {"mtwara", "Mtwara"},
    {"mwanza", "Mwanza"},
    {"njombe", "Njombe"},
    {"pemba_north", "Pemba North"},
    {"pemba_south", "Pemba South"},
    {"pwani", "Pwani"},
    {"rukwa", "Rukwa"},
    {"ruvuma", "Ruvuma"},
    {"shinyanga", "Shinyanga"},
    {"simiyu", "Simiyu"},
    {"singida", "Singida"},
    {"songwe", "Songwe"},
    {"tabora", "Tabora"},
    {"tanga", "Tanga"},
    {"unguja_north", "Unguja North"},
    {"unguja_south", "Unguja South"},
    {"zanzibar_urban_west", "Zanzibar Urban West"},
}};

// The icon of a region field.
inline constexpr const char* regionIcon = "location_on";

// The label of the first region whose value equals `value` exactly; the value itself when no
// region has it; the empty text for no value.
QString regionLabel(const std::optional<QString>& value);

// The regions whose label contains the query, trimmed and in lower case, as a substring
// (case-insensitively), in table order; every region for an empty query. Values are not searched.
QList<TanzaniaRegion> searchTanzaniaRegions(const QString& query);
