/*
 * Seeds the in-memory demo business that every demo route reads and changes, and collects the
 * route functions that each area registers. DemoStore's constructor fills data_ with a tenant, two
 * branches, four users, three categories, five products, two customers and three orders, building
 * records through the product, order and line helpers so tenant and branch values stay fixed. Each
 * ZORVEK_DEMO_ROUTES block calls registerDemoRoutes during static initialisation, which appends to
 * routeRegistry. installDemoRoutes later runs every registered function with one FakeServer and
 * one DemoStore.
 */
#include "support/demo/demo_store.h"

#include <QDateTime>
#include <QJsonDocument>

#include <utility>
#include <vector>

#include "support/demo/demo_api.h"
#include "support/fake_server.h"

namespace {
using demo::isoDaysAgo;

// A function-local static is built on its first call. Registrations made from other files' static
// initialisers, whose order across files C++ does not fix, therefore never find the vector
// unconstructed.
std::vector<std::pair<const char*, DemoRoutes>>& routeRegistry() {
  static std::vector<std::pair<const char*, DemoRoutes>> all;
  return all;
}


// Seeded products carry unit "pcs", is_active true and the demo tenant, and both timestamps are
// set relative to the current day through isoDaysAgo. The price is stored as unit_price.
QJsonObject product(const char* id, const char* name, const char* sku, double price, double cost, double stock,
                    double reorder, const char* category) {
  return QJsonObject{{"id", id},           {"name", name},         {"sku", sku},
                     {"unit_price", price}, {"cost_price", cost},   {"stock_quantity", stock},
                     {"reorder_level", reorder}, {"category_id", category}, {"unit", "pcs"},
                     {"is_active", true},  {"tenant_id", DemoStore::tenantId},
                     {"created_at", isoDaysAgo(30, 9, 0)}, {"updated_at", isoDaysAgo(1, 9, 0)}};
}

// Subtotal always equals the total, with tax and discount 0, and every seeded order sits in the
// main branch. customer_id is null unless one is given.
QJsonObject order(const char* id, const char* number, double total, const char* status, const char* paymentMethod,
                  int daysAgo, int hour, const QJsonArray& items, const QJsonValue& customerId = QJsonValue()) {
  return QJsonObject{{"id", id},
                     {"order_number", number},
                     {"total_amount", total},
                     {"subtotal", total},
                     {"tax_amount", 0},
                     {"discount_amount", 0},
                     {"status", status},
                     {"payment_method", paymentMethod},
                     {"customer_id", customerId},
                     {"branch_id", DemoStore::mainBranchId},
                     {"created_at", isoDaysAgo(daysAgo, hour, 15)},
                     {"items", items}};
}

QJsonObject line(const char* id, const char* productId, const char* name, double qty, double price) {
  // total_price is quantity times price: line-2's 2 × 3500 gives 7000, which is order-2's total.
  return QJsonObject{{"id", id},          {"product_id", productId}, {"product_name", name},
                     {"quantity", qty},   {"unit_price", price},     {"total_price", qty * price}};
}
}  // namespace

// Writes data_ without the mutex, because no handler can reach the store before its constructor
// has finished.
DemoStore::DemoStore() {
  data_["tenant"] = QJsonObject{{"id", tenantId}, {"name", "Duka la Mama Asha"}, {"subdomain", "mama-asha"},
                                {"business_type", "retail_shop"}, {"region", "dar_es_salaam"},
                                {"daily_report_time", "21:00"}};
  data_["branches"] = QJsonArray{
      QJsonObject{{"id", mainBranchId}, {"name", "Kariakoo"}, {"is_main", true}},
      QJsonObject{{"id", "branch-2"}, {"name", "Mwenge"}, {"is_main", false}},
  };
  // The owner has no staff_id. The three staff accounts take their IDs, e-mails, phones and
  // passwords from the header's constants, and only user-newstaff starts with must_change_password
  // set.
  data_["users"] = QJsonArray{
      QJsonObject{{"id", "user-owner"},
                  {"full_name", "Asha Mwinyi"},
                  {"email", ownerEmail},
                  {"phone", ownerPhone},
                  {"role", "owner"},
                  {"password", ownerPassword},
                  {"permissions", QJsonArray{}}},
      QJsonObject{{"id", "user-staff"},
                  {"full_name", "Juma Said"},
                  {"email", staffEmail},
                  {"phone", staffPhone},
                  {"staff_id", staffId},
                  {"role", "staff"},
                  {"password", staffPassword},
                  {"permissions", QJsonArray{"expenses:view", "expenses:record"}}},
      QJsonObject{{"id", "user-stock"},
                  {"full_name", "Rehema Ally"},
                  {"email", stockClerkEmail},
                  {"phone", stockClerkPhone},
                  {"staff_id", stockClerkId},
                  {"role", "staff"},
                  {"password", stockClerkPassword},
                  {"permissions", QJsonArray{"inventory:view", "inventory:record"}}},
      QJsonObject{{"id", "user-newstaff"},
                  {"full_name", "Halima Juma"},
                  {"email", newStaffEmail},
                  {"phone", newStaffPhone},
                  {"staff_id", newStaffId},
                  {"role", "staff"},
                  {"password", newStaffPassword},
                  {"must_change_password", true},
                  {"permissions", QJsonArray{"sales:view", "sales:record"}}},
  };
  data_["categories"] = QJsonArray{
      QJsonObject{{"id", "cat-drinks"}, {"name", "Vinywaji"}},
      QJsonObject{{"id", "cat-food"}, {"name", "Chakula"}},
      QJsonObject{{"id", "cat-home"}, {"name", "Nyumbani"}},
  };
  // Water (stock 6, reorder level 10) and sugar (stock 0, reorder level 5) start at or below their
  // reorder levels.
  data_["products"] = QJsonArray{
      product("prod-soda", "Soda 500ml", "SODA-500", 1000, 700, 48, 12, "cat-drinks"),
      product("prod-water", "Maji 1L", "MAJI-1L", 800, 500, 6, 10, "cat-drinks"),
      product("prod-rice", "Mchele 1kg", "MCH-1KG", 3500, 2800, 25, 5, "cat-food"),
      product("prod-sugar", "Sukari 1kg", "SUK-1KG", 3200, 2600, 0, 5, "cat-food"),
      product("prod-soap", "Sabuni", "SAB-01", 1500, 1000, 30, 6, "cat-home"),
  };
  // cust-2's balance of 7000 equals the pending credit order, order-2.
  data_["customers"] = QJsonArray{
      QJsonObject{{"id", "cust-1"}, {"name", "Neema Kweka"}, {"phone", "+255713111222"}, {"email", ""},
                  {"balance", 0}, {"created_at", isoDaysAgo(20, 10, 0)}},
      QJsonObject{{"id", "cust-2"}, {"name", "Baraka Mushi"}, {"phone", "+255754333444"}, {"email", ""},
                  {"balance", 7000}, {"created_at", isoDaysAgo(10, 11, 0)}},
  };
  // Orders here keep "credit" as a payment method; the sync routes' seed normaliser later turns
  // that into sale_type.
  data_["orders"] = QJsonArray{
      order("order-1", "SO-0001", 5000, "completed", "cash", 0, 9,
            QJsonArray{line("line-1", "prod-soda", "Soda 500ml", 5, 1000)}),
      order("order-2", "SO-0002", 7000, "pending", "credit", 0, 11,
            QJsonArray{line("line-2", "prod-rice", "Mchele 1kg", 2, 3500)}, "cust-2"),
      order("order-3", "SO-0003", 4300, "completed", "mobile_money", 1, 15,
            QJsonArray{line("line-3", "prod-sugar", "Sukari 1kg", 1, 3200), line("line-4", "prod-water", "Maji 1L", 1, 800)}),
  };
}

// Returns true only so the macro can use the call to initialise a static bool. The same name
// registered twice adds two entries, and both run.
bool registerDemoRoutes(const char* name, DemoRoutes routes) {
  routeRegistry().emplace_back(name, std::move(routes));
  return true;
}

void installDemoRoutes(FakeServer& server, DemoStore& store) {
  // Calls each registered function once, in the order the functions were registered.
  for (auto& [name, routes] : routeRegistry()) routes(server, store);
}

// A fixed answer that needs no store access.
ZORVEK_DEMO_ROUTES(health) {
  server.onJson("GET", "/api/v1/health", 200, QJsonObject{{"status", "ok"}});
}
