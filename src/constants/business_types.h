#pragma once

// The business types a shop can register with: the machine value the server stores, the label
// in English and in Swahili, and the icon (a name of the application's icon set) the pickers
// show. The order is the order every picker lists them in and every lookup scans.

#include <QString>

#include <array>
#include <optional>

struct BusinessTypeOption {
  const char* value;
  const char* label;         // English
  const char* swahiliLabel;
  const char* icon;
};

inline constexpr std::array<BusinessTypeOption, 11> businessTypeOptions{{
    {"retail_shop", "Retail Shop", "Duka la Reja Reja", "storefront"},
    {"wholesale", "Wholesale", "Jumla", "inventory_2"},
    {"restaurant", "Restaurant / Food", "Mgahawa / Chakula", "restaurant"},
    {"salon_barber", "Salon / Barber", "Saluni / Kinyozi", "content_cut"},
    {"pharmacy", "Pharmacy", "Duka la Dawa", "medication"},
    {"hardware", "Hardware Store", "Duka la Vifaa vya Ujenzi", "construction"},
    {"electronics", "Electronics", "Vifaa vya Umeme", "devices"},
    {"clothing", "Clothing / Boutique", "Mavazi / Buti", "checkroom"},
    {"mobile_money_agent", "Mobile Money Agent", "Wakala wa Pesa za Simu", "phone_android"},
    {"service_business", "Service Business", "Biashara ya Huduma", "handshake"},
    {"other", "Other", "Nyingine", "more_horiz"},
}};

// The icon a business-type field shows while no known type is chosen.
inline constexpr const char* businessTypeFallbackIcon = "business";

// The first option whose value equals `value` exactly (case-sensitive); none for no value.
std::optional<BusinessTypeOption> businessTypeByValue(const std::optional<QString>& value);
