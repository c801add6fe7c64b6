// The demo server's AI suggestions, and the demo business as a new one that has not set up its
// catalog yet (the checklist then offers its AI buttons).
#include <QJsonArray>
#include <QJsonObject>

#include "support/demo/demo_api.h"
#include "support/demo/demo_store.h"
#include "support/fake_server.h"

namespace {
using namespace demo;

QJsonObject suggestion(const char* en, const char* sw, const char* unit = nullptr, double price = 0) {
  return QJsonObject{{"name_en", QString::fromUtf8(en)},
                     {"name_sw", QString::fromUtf8(sw)},
                     {"unit", unit ? QJsonValue(QString::fromUtf8(unit)) : QJsonValue()},
                     {"price_hint", price > 0 ? QJsonValue(price) : QJsonValue()}};
}

QJsonArray suggestionsFor(const QString& type) {
  if (type == "products")
    return QJsonArray{suggestion("Sugar 1kg", "Sukari kilo 1", "kg", 3500),
                      suggestion("Cooking oil 1L", "Mafuta ya kupikia lita 1", "litre", 6000),
                      suggestion("Rice 5kg", "Mchele kilo 5", "bag", 16000),
                      suggestion("Bar soap", "Sabuni ya kipande"),  // no unit, no price
                      suggestion("Salt 500g", "Chumvi gramu 500", "pcs")};
  if (type == "product_categories")
    return QJsonArray{suggestion("Groceries", "Vyakula"), suggestion("Drinks", "Vinywaji"),
                      suggestion("Cleaning & Soap", "Usafi na Sabuni"), suggestion("Snacks", "Vitafunio"),
                      suggestion("Toiletries", "Vifaa vya choo")};
  if (type == "expense_categories")
    return QJsonArray{suggestion("Rent", "Kodi ya pango"), suggestion("Electricity", "Umeme"),
                      suggestion("Transport", "Usafiri"), suggestion("Salaries", "Mishahara"),
                      suggestion("Water", "Maji")};
  return {};
}

}  // namespace

void makeNewBusiness(DemoStore& store) {
  store.with([](QJsonObject& d) {
    // Nothing of the catalog or of what names it: a business on its first day.
    for (const char* key : {"categories", "products", "services", "expense_categories", "expenses", "stock_movements",
                            "orders", "payments", "invoices"})
      d[key] = QJsonArray{};
    d["ai_enabled"] = true;
  });
}

ZORVEK_DEMO_ROUTES(onboarding) {
  // One answer a minute per business; a second request within the minute is told to wait.
  server.on("POST", "/api/v1/onboarding/ai/suggest", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              const QString type = body.value("type").toString();
              if (type != "products" && type != "product_categories" && type != "expense_categories")
                return invalid("type", "Type must be products, product_categories or expense_categories");
              return store.with([&](QJsonObject& d) {
                const qint64 at = now().toMSecsSinceEpoch();
                const QJsonValue last = d.value("ai_last_suggest_ms");
                const bool limited = last.isDouble() && at - qint64(last.toDouble()) < 60'000;
                if (!limited) d["ai_last_suggest_ms"] = double(at);
                return FakeResponse::json(QJsonObject{{"suggestions", limited ? QJsonArray{} : suggestionsFor(type)},
                                                      {"ai_enabled", d.value("ai_enabled").toBool(false)},
                                                      {"cached", false},
                                                      {"error_code", limited ? QJsonValue("rate_limited") : QJsonValue()}});
              });
            }));
}
