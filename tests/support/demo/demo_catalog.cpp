// The demo server's catalog routes: one product (read and edit) and the product categories,
// and the catalog's extra demo records (a product sold by weight, one expiring within the month,
// one past its expiry with stock to spare).
#include "support/demo/demo_api.h"

namespace {
using namespace demo;

// created_at and updated_at both take the same isoDaysAgo(10, 9, 0) value; the supplier is null,
// the product is active, and `expiry` is stored as given, with null meaning no expiry.
QJsonObject catalogProduct(const char* id, const char* name, const char* sku, const char* unit, double price,
                           double cost, double stock, int reorder, const char* category, const QJsonValue& expiry) {
  const QString at = isoDaysAgo(10, 9, 0);
  return QJsonObject{{"id", id},
                     {"tenant_id", DemoStore::tenantId},
                     {"category_id", category},
                     {"supplier_id", QJsonValue()},
                     {"sku", sku},
                     {"name", name},
                     {"unit", unit},
                     {"cost_price", cost},
                     {"selling_price", price},
                     {"reorder_level", reorder},
                     {"is_active", true},
                     {"stock_quantity", stock},
                     {"expiry_date", expiry},
                     {"created_at", at},
                     {"updated_at", at}};
}

void seed(QJsonObject& d) {
  if (indexOfId(d.value("products").toArray(), "prod-beans") < 0)
    append(d, "products",
           catalogProduct("prod-beans", "Maharage", "MAH-KG", "kg", 3000, 2200, 2.5, 1, "cat-food", QJsonValue()));
  if (indexOfId(d.value("products").toArray(), "prod-yoghurt") < 0)
    append(d, "products",
           catalogProduct("prod-yoghurt", "Mtindi 1L", "MTI-1L", "pcs", 2500, 1800, 8, 2, "cat-drinks",
                          now().date().addDays(20).toString(Qt::ISODate)));
  if (indexOfId(d.value("products").toArray(), "prod-milk") < 0)
    append(d, "products",
           catalogProduct("prod-milk", "Maziwa Fresh 500ml", "MAZ-500", "pcs", 1300, 900, 14, 4, "cat-drinks",
                          now().date().addDays(-3).toString(Qt::ISODate)));
}

// The stored category whose name matches `name` in any case, else -1.
int indexOfName(const QJsonArray& categories, const QString& name) {
  // This is a linear scan that returns the first match, so with duplicate names the earliest entry
  // wins.
  for (qsizetype i = 0; i < categories.size(); ++i)
    if (categories[i].toObject().value("name").toString().compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// Unlike branches, a duplicate name here answers 400 rather than 409.
FakeResponse createCategory(DemoStore& store, const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  const QString name = body.value("name").toString().trimmed();
  if (name.isEmpty()) return invalid("name", "Category name is required");
  return store.with([&](QJsonObject& d) {
    // The name is compared without regard to case: "drinks" against a stored "Drinks" is refused,
    // and nothing is appended.
    if (indexOfName(d.value("categories").toArray(), name) >= 0)
      return error(400, "A category with this name already exists");
    const QString at = nowIso();
    const QString description = body.value("description").toString().trimmed();
    // A description that is empty after trimming is stored as null rather than as "".
    const QJsonObject category{
        {"id", newId()},    {"tenant_id", DemoStore::tenantId},
        {"name", name},     {"description", description.isEmpty() ? QJsonValue() : QJsonValue(description)},
        {"created_at", at}, {"updated_at", at}};
    append(d, "categories", category);
    return FakeResponse::json(201, category);
  });
}

// The given keys over the stored product (its id and tenant stay).
FakeResponse updateProduct(DemoStore& store, const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  return store.with([&](QJsonObject& d) {
    QJsonObject updated;
    // `updated` is filled only inside the callback, so the response is chosen from updateById's
    // return value.
    const bool found = updateById(d, "products", r.pathParams.at(0), [&](QJsonObject& p) {
      for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "id" && it.key() != "tenant_id") p[it.key()] = it.value();
      p["updated_at"] = nowIso();
      updated = p;
    });
    return found ? FakeResponse::json(updated) : error(404, "Product not found");
  });
}
// The stored category named `name` (any letter case), made when there is none yet; its id.
QString categoryNamed(QJsonObject& d, const QString& name) {
  // The array is a copy taken before any append. Because the lookup ignores case, bulk items
  // naming "Food" and "food" share one category.
  const QJsonArray categories = d.value("categories").toArray();
  const int i = indexOfName(categories, name);
  if (i >= 0) return categories[i].toObject().value("id").toString();
  const QString at = nowIso();
  const QString id = newId();
  append(d, "categories",
         QJsonObject{{"id", id}, {"tenant_id", DemoStore::tenantId}, {"name", name}, {"description", QJsonValue()},
                     {"created_at", at}, {"updated_at", at}});
  return id;
}

// Up to 100 products at once: categories by name (made when new), the initial quantity as an
// opening stock movement. Each item succeeds or fails alone; a name already in the catalog (or
// earlier in the same request) fails its item.
FakeResponse bulkCreate(DemoStore& store, const RecordedRequest& r, const Caller& caller) {
  // A missing or non-array "items" reads as empty and gets 422; 101 items refuse the whole request
  // before anything is stored.
  const QJsonArray items = r.json().toObject().value("items").toArray();
  if (items.isEmpty()) return invalid("items", "At least one product is required");
  if (items.size() > 100) return invalid("items", "At most 100 products at a time");
  return store.with([&](QJsonObject& d) {
    QJsonArray results;
    int created = 0;
    int failed = 0;
    for (qsizetype index = 0; index < items.size(); ++index) {
      const QJsonObject item = items[index].toObject();
      const QString name = item.value("name").toString().trimmed();
      auto refuse = [&](const QString& why) {
        results.append(QJsonObject{{"index", index}, {"ok", false}, {"product", QJsonObject{{"name", name}}},
                                   {"error", why}});
        ++failed;
      };
      if (name.isEmpty()) {
        refuse("Product name is required");
        continue;
      }
      // This reads the live products array, which already holds this request's earlier items, so a
      // second item with the same name in one request is refused.
      if (indexOfName(d.value("products").toArray(), name) >= 0) {
        refuse("A product with this name already exists");
        continue;
      }
      // A missing cost price falls back to -1, so a missing, zero or negative price fails; the
      // negated form also fails a NaN.
      if (!(number(item.value("cost_price"), -1) > 0)) {
        refuse("Cost price must be greater than 0");
        continue;
      }
      // The category is resolved only once every check has passed, so a refused item never creates
      // a category.
      const QString category = item.value("category").toString().trimmed();
      const QString at = nowIso();
      const QString id = newId();
      const QString unit = item.value("unit").toString().trimmed();
      // A zero or negative quantity stores a stock of 0 and records no opening movement.
      const double quantity = number(item.value("initial_quantity"));
      // The SKU is the first eight characters of the new id in upper case: an id starting
      // "ab12cd34" gives "SKU-AB12CD34".
      const QJsonObject product{{"id", id},
                                {"tenant_id", DemoStore::tenantId},
                                {"category_id", category.isEmpty() ? QJsonValue() : QJsonValue(categoryNamed(d, category))},
                                {"supplier_id", QJsonValue()},
                                {"sku", QString("SKU-%1").arg(id.left(8).toUpper())},
                                {"name", name},
                                {"unit", unit.isEmpty() ? "pcs" : unit},
                                {"cost_price", number(item.value("cost_price"))},
                                {"selling_price", number(item.value("selling_price"))},
                                {"reorder_level", int(number(item.value("reorder_level")))},
                                {"is_active", item.value("is_active").toBool(true)},
                                {"stock_quantity", quantity > 0 ? quantity : 0.0},
                                {"expiry_date", item.value("expiry_date").isString() ? item.value("expiry_date")
                                                                                     : QJsonValue()},
                                {"created_at", at},
                                {"updated_at", at}};
      append(d, "products", product);
      // The opening movement uses the stored cost price as its unit cost, the caller's user id,
      // and the product's own timestamp.
      if (quantity > 0)
        append(d, "stock_movements",
               QJsonObject{{"id", newId()}, {"tenant_id", DemoStore::tenantId}, {"product_id", id},
                           {"movement_type", "in"}, {"quantity", quantity}, {"unit_cost", product.value("cost_price")},
                           {"reference_type", "opening"}, {"notes", "Opening stock"}, {"user_id", caller.userId()},
                           {"moved_at", at}});
      // Each result keeps its request index, so "created" plus "failed" always equals the number
      // of items sent.
      results.append(QJsonObject{{"index", index}, {"ok", true}, {"product", product}});
      ++created;
    }
    return FakeResponse::json(QJsonObject{{"created", created}, {"failed", failed}, {"results", results}});
  });
}
}  // namespace

ZORVEK_DEMO_ROUTES(catalog) {
  // Seeding runs once, when the routes are registered.
  store.with([](QJsonObject& d) { seed(d); });

  server.on("GET", "^/api/v1/inventory/products/([^/]+)$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return store.with([&](QJsonObject& d) {
                const QJsonArray products = d.value("products").toArray();
                // pathParams[0] is the id captured by the route pattern.
                const int i = indexOfId(products, r.pathParams.at(0));
                return i < 0 ? error(404, "Product not found") : FakeResponse::json(products[i]);
              });
            }));
  server.on("POST", "/api/v1/inventory/products/bulk",
            authed(store, [&store](const RecordedRequest& r, const Caller& caller) { return bulkCreate(store, r, caller); }));
  server.on("PUT", "^/api/v1/inventory/products/([^/]+)$",
            authed(store, [&store](const RecordedRequest& r, const Caller&) { return updateProduct(store, r); }));

  // The categories list has no paging, so "total" is the number of stored categories.
  server.on("GET", "/api/v1/inventory/categories", authed(store, [&store](const RecordedRequest&, const Caller&) {
              return store.with([](QJsonObject& d) {
                const QJsonArray categories = d.value("categories").toArray();
                return FakeResponse::json(QJsonObject{{"items", categories}, {"total", categories.size()}});
              });
            }));
  server.on("POST", "/api/v1/inventory/categories",
            authed(store, [&store](const RecordedRequest& r, const Caller&) { return createCategory(store, r); }));
}
