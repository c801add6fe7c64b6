#pragma once

// How an owner heard of the service: the machine value the server stores, the label in English
// and in Swahili, and the icon (a name of the application's icon set) the pickers show, in the
// order the pickers list them.

#include <QString>

#include <array>
#include <optional>

struct ReferralSourceOption {
  const char* value;
  const char* label;         // English
  const char* swahiliLabel;
  const char* icon;
};

inline constexpr std::array<ReferralSourceOption, 9> referralSourceOptions{{
    {"friend_family", "Friend or Family", "Rafiki au Familia", "people"},
    {"facebook", "Facebook", "Facebook", "groups"},
    {"instagram", "Instagram", "Instagram", "photo_camera"},
    {"tiktok", "TikTok / Social Media", "TikTok / Mitandao ya Kijamii", "smart_display"},
    {"google_search", "Google Search", "Utafutaji wa Google", "search"},
    {"trade_fair", "Trade Fair or Event", "Maonyesho ya Biashara au Tukio", "event"},
    {"sales_rep", "Sales Rep Visit", "Ziara ya Muuzaji", "badge"},
    {"existing_customer", "I'm an existing customer", "Mimi ni mteja wa zamani", "verified"},
    {"other", "Other", "Nyingine", "more_horiz"},
}};

// The icon a referral-source field shows while no known source is chosen (a megaphone).
inline constexpr const char* referralSourceFallbackIcon = "campaign";

// The first option whose value equals `value` exactly (case-sensitive); none for no value.
std::optional<ReferralSourceOption> referralSourceByValue(const std::optional<QString>& value);
