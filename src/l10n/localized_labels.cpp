#include "l10n/localized_labels.h"

#include <array>

#include "l10n/app_localizations.h"

namespace {

struct Label {
  const char* value;
  const char* english;
  const char* swahili;
};

constexpr std::array<Label, 11> kBusinessTypes{{
    {"retail_shop", "Retail Shop", "Duka la Reja Reja"},
    {"wholesale", "Wholesale", "Jumla"},
    {"restaurant", "Restaurant / Food", "Mgahawa / Chakula"},
    {"salon_barber", "Salon / Barber", "Saluni / Kinyozi"},
    {"pharmacy", "Pharmacy", "Duka la Dawa"},
    {"hardware", "Hardware Store", "Duka la Vifaa vya Ujenzi"},
    {"electronics", "Electronics", "Vifaa vya Umeme"},
    {"clothing", "Clothing / Boutique", "Mavazi / Buti"},
    {"mobile_money_agent", "Mobile Money Agent", "Wakala wa Pesa za Simu"},
    {"service_business", "Service Business", "Biashara ya Huduma"},
    {"other", "Other", "Nyingine"},
}};

constexpr std::array<Label, 9> kReferralSources{{
    {"friend_family", "Friend or Family", "Rafiki au Familia"},
    {"facebook", "Facebook", "Facebook"},
    {"instagram", "Instagram", "Instagram"},
    {"tiktok", "TikTok / Social Media", "TikTok / Mitandao ya Kijamii"},
    {"google_search", "Google Search", "Utafutaji wa Google"},
    {"trade_fair", "Trade Fair or Event", "Maonyesho ya Biashara au Tukio"},
    {"sales_rep", "Sales Rep Visit", "Ziara ya Muuzaji"},
    {"existing_customer", "I'm an existing customer", "Mimi ni mteja wa zamani"},
    {"other", "Other", "Nyingine"},
}};

template <std::size_t N>
QString lookup(const std::array<Label, N>& table, const AppLocalizations& l10n, const QString& value) {
  for (const Label& row : table) {
    if (value == QLatin1String(row.value))
      return l10n.text(QString::fromUtf8(row.english), QString::fromUtf8(row.swahili));
  }
  return value;
}

}  // namespace

QString localizedBusinessType(const AppLocalizations& l10n, const QString& value) {
  return lookup(kBusinessTypes, l10n, value);
}

QString localizedReferralSource(const AppLocalizations& l10n, const QString& value) {
  return lookup(kReferralSources, l10n, value);
}
