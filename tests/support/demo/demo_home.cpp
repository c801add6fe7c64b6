// The demo server's routes behind the home screen: recent orders, products, notifications, the
// setup checklist and the how-to videos (the sales summary and expenses are accounting's).
#include <algorithm>

#include "support/demo/demo_api.h"

namespace {
using namespace demo;

// Newest first by the time under `key`.
QJsonArray newestFirst(const QJsonArray& records, const char* key) {
  // Copies the records into a QList so std::stable_sort can reorder them; records with equal times
  // keep their stored order, and a fresh array is built from the result, leaving the input
  // untouched.
  QList<QJsonValue> list(records.begin(), records.end());
  std::stable_sort(list.begin(), list.end(), [key](const QJsonValue& a, const QJsonValue& b) {
    // Greater-than puts later times first: a note created at 07:00 today sorts ahead of one at
    // 06:00 today, which sorts ahead of yesterday's.
    return parseTime(a.toObject().value(key)) > parseTime(b.toObject().value(key));
  });
  QJsonArray sorted;
  for (const auto& v : list) sorted.append(v);
  return sorted;
}

// Today's first sale, seven minutes after midnight here (the evening before in UTC; until a few
// minutes past that, just before now), and the milk the expiry notifications speak of.
void seedHomeRecords(QJsonObject& d) {
  // The order is added only when no record has its id, so running the seed over data that already
  // holds it adds no duplicate.
  QJsonArray orders = d.value("orders").toArray();
  if (indexOfId(orders, "order-midnight") < 0) {
    const QDateTime at = daysAgoAt(0, 0, 7);
    // The order has no lines, and its total equals its subtotal because tax is zero; ordered_at
    // and created_at carry the same moment, so either sort key places it alike.
    orders.append(QJsonObject{{"id", "order-midnight"},
                              {"order_number", "SO-0004"},
                              {"tenant_id", DemoStore::tenantId},
                              {"total_amount", 2400},
                              {"subtotal", 2400},
                              {"tax_amount", 0},
                              {"status", "completed"},
                              {"sale_type", "cash"},
                              {"payment_method", "cash"},
                              {"customer_id", "cust-1"},
                              {"customer_name", "Neema Kweka"},
                              {"ordered_at", isoUtc(at)},
                              {"created_at", isoUtc(at)},
                              {"items", QJsonArray{}}});
    // toArray hands back a copy, so the grown array must be written back under its key or the
    // append is lost.
    d["orders"] = orders;
  }
  QJsonArray products = d.value("products").toArray();
  if (indexOfId(products, "prod-milk") < 0) {
    // Stock 12 and an expiry date five days after today's date agree with the note texts seeded
    // below; expiry_date is a bare ISO date, not a time.
    products.append(QJsonObject{{"id", "prod-milk"},
                                {"tenant_id", DemoStore::tenantId},
                                {"name", "Maziwa 500ml"},
                                {"sku", "MAZ-500"},
                                {"unit", "pcs"},
                                {"selling_price", 1200},
                                {"cost_price", 900},
                                {"stock_quantity", 12},
                                {"reorder_level", 4},
                                {"category_id", "cat-drinks"},
                                {"is_active", true},
                                {"created_at", isoUtc(now().addDays(-30))},
                                {"updated_at", isoUtc(now().addDays(-1))},
                                {"expiry_date", now().date().addDays(5).toString(Qt::ISODate)}});
    d["products"] = products;
  }
}

// Notifications are seeded only when the key is missing altogether, so an existing array, even an
// empty one, is kept as it is; the records above are checked by id instead.
void seed(QJsonObject& d) {
  seedHomeRecords(d);
  if (!d.contains("notifications")) {
    // A read note gets read_at equal to its creation time, an unread one a null read_at.
    auto note = [](const char* id, const char* user, const char* type, const char* title, const char* body,
                   const char* resourceType, const char* resourceId, bool read, const QString& at) {
      return QJsonObject{{"id", id},       {"tenant_id", DemoStore::tenantId}, {"user_id", user},
                         {"type", type},   {"title", title},                   {"body", body},
                         {"resource_type", resourceType}, {"resource_id", resourceId}, {"is_read", read},
                         {"read_at", read ? QJsonValue(at) : QJsonValue()}, {"created_at", at}};
    };
    // Five notes belong to user-owner and one to user-staff; of the owner's, note-1, note-2 and
    // note-5 are unread, so the owner's read-all answers 3 on fresh data.
    d["notifications"] = QJsonArray{
        note("note-1", "user-owner", "product_expiring", "Product expiring soon",
             "Maziwa 500ml expires in 5 days (12 in stock).", "product", "prod-milk", false, isoDaysAgo(0, 7, 0)),
        note("note-2", "user-owner", "daily_report", "Daily report", "Yesterday's sales: TZS 4,300 from 1 order.",
             "daily_report", "report-1", false, isoDaysAgo(0, 6, 0)),
        note("note-3", "user-owner", "daily_report", "Daily report", "Sales: TZS 12,500 from 4 orders.",
             "daily_report", "report-0", true, isoDaysAgo(1, 6, 0)),
        note("note-4", "user-staff", "product_expiring", "Product expiring soon",
             "Maziwa 500ml expires in 5 days (12 in stock).", "product", "prod-milk", false, isoDaysAgo(0, 7, 0)),
        note("note-5", "user-owner", "product_expired", "Product expired",
             "Maharage reached its expiry date; 2.5 kg left in stock.", "product", "prod-beans", false,
             isoDaysAgo(1, 9, 30)),
        // A kind this version does not know: shown with the server's title, opens nothing.
        note("note-6", "user-owner", "stock_transfer", "Stock transfer received",
             "20 cartons of soda arrived from Mwenge.", "stock_transfer", "transfer-1", true, isoDaysAgo(2, 15, 0)),
    };
  }
}

// The checklist follows the data: a step is done once its records exist.
QJsonObject onboardingStatus(const QJsonObject& d) {
  const QJsonObject tenant = d.value("tenant").toObject();
  // The profile step counts as done, with a count of 1, once the tenant has a non-empty region; a
  // missing tenant reads as an empty object and leaves it undone.
  const bool profileDone = !tenant.value("region").toString().isEmpty();
  // Each step carries how many records back it; a count above zero marks it completed.
  struct Step {
    const char* key;
    int count;
    bool required;
  };
  // Four of the seven steps are required: the profile, a product category, a product and a first
  // sale; the rest show progress but do not count toward required_done.
  const Step steps[] = {
      {"business_profile", profileDone ? 1 : 0, true},
      {"add_product_category", int(d.value("categories").toArray().size()), true},
      {"add_product", int(d.value("products").toArray().size()), true},
      {"add_service", int(d.value("services").toArray().size()), false},
      {"add_expense_category", int(d.value("expense_categories").toArray().size()), false},
      {"record_first_expense", int(d.value("expenses").toArray().size()), false},
      {"record_first_sale", int(d.value("orders").toArray().size()), true},
  };
  QJsonArray items;
  // Only required steps are tallied: with a region set, categories and products present and no
  // orders, required_total is 4 and required_done 3.
  int requiredTotal = 0, requiredDone = 0;
  for (const Step& s : steps) {
    items.append(QJsonObject{{"key", s.key}, {"completed", s.count > 0}, {"count", s.count}, {"required", s.required}});
    if (s.required) {
      ++requiredTotal;
      if (s.count > 0) ++requiredDone;
    }
  }
  // ai_enabled is false unless the data sets it, and business_type is passed on as the tenant
  // stores it.
  return QJsonObject{{"items", items},
                     {"required_total", requiredTotal},
                     {"required_done", requiredDone},
                     {"ai_enabled", d.value("ai_enabled").toBool(false)},
                     {"business_type", tenant.value("business_type")}};
}

QJsonArray tutorialVideos() {
  // Each video's URL is a fixed base path with its id appended, and no video has a thumbnail.
  auto video = [](const char* id, const char* title, const char* description, const char* category,
                  const char* duration) {
    return QJsonObject{{"id", id},
                       {"title", title},
                       {"description", description},
                       {"video_url", QString("https://example.com/zorvek/how-to/%1").arg(id)},
                       {"thumbnail_url", QJsonValue()},
                       {"category", category},
                       {"duration_label", duration}};
  };
  // Six videos in this order on every call; nothing here reads the data or the caller.
  return QJsonArray{
      video("welcome", "A tour of Zorvek", "The home screen, the tabs and where everything lives.", "general", "2:10"),
      video("first-sale", "Record your first sale", "Add items to the cart, take payment and share the receipt.",
            "sales", "1:45"),
      video("add-products", "Add products and stock", "Create categories and products, and set reorder levels.",
            "inventory", "2:30"),
      video("expenses", "Track your expenses", "Record daily costs and see where the money goes.", "expenses", "1:20"),
      video("home-figures", "Read your home figures", "Today's sales, expenses and the stock alerts.", "home", "1:05"),
      video("settings", "Staff and settings", "Invite staff, set permissions and change the language.", "more", "2:00"),
  };
}
}  // namespace

ZORVEK_DEMO_ROUTES(home) {
  // Seeding runs once, when the routes are registered, inside store.with like every route below.
  store.with([](QJsonObject& d) { seed(d); });

  // Every order is listed newest first by ordered_at, and the sorted array then goes to page
  // together with the request.
  server.on("GET", "/api/v1/sales/orders", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return store.with(
                  [&](QJsonObject& d) { return FakeResponse::json(page(r, newestFirst(d.value("orders").toArray(), "ordered_at"))); });
            }));
  // The pattern captures the order id as pathParams[0]; an id no order has answers 404.
  server.on("GET", "^/api/v1/sales/orders/([^/]+)$", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              return store.with([&](QJsonObject& d) {
                const QJsonArray orders = d.value("orders").toArray();
                const int i = indexOfId(orders, r.pathParams.at(0));
                return i < 0 ? error(404, "Order not found") : FakeResponse::json(orders[i]);
              });
            }));

  server.on("GET", "/api/v1/inventory/products", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              // The term is trimmed, so a blank term lists every product; otherwise a product
              // matches when its name or SKU contains the term in any case, so "maz" finds the
              // seeded milk by both.
              const QString search = r.queryValue("search").trimmed();
              return store.with([&](QJsonObject& d) {
                QJsonArray products;
                for (const auto& p : d.value("products").toArray()) {
                  const QJsonObject o = p.toObject();
                  if (search.isEmpty() || o.value("name").toString().contains(search, Qt::CaseInsensitive) ||
                      o.value("sku").toString().contains(search, Qt::CaseInsensitive))
                    products.append(o);
                }
                return FakeResponse::json(page(r, products));
              });
            }));

  server.on("GET", "/api/v1/notifications", authed(store, [&store](const RecordedRequest& r, const Caller& caller) {
              // Only the exact text "true" turns on the unread filter; "1" or "TRUE" lists read
              // notes too.
              const bool unreadOnly = r.queryValue("unread_only") == "true";
              return store.with([&](QJsonObject& d) {
                QJsonArray mine;
                // Sorting comes before the filters, so the caller's notes keep newest-first order;
                // other users' notes are skipped, so user-staff sees only note-4.
                for (const auto& v : newestFirst(d.value("notifications").toArray(), "created_at")) {
                  const QJsonObject n = v.toObject();
                  if (n.value("user_id").toString() != caller.userId()) continue;
                  if (unreadOnly && n.value("is_read").toBool()) continue;
                  mine.append(n);
                }
                return FakeResponse::json(page(r, mine));
              });
            }));
  server.on("PATCH", "^/api/v1/notifications/([^/]+)/read$", authed(store, [&store](const RecordedRequest& r, const Caller& caller) {
              return store.with([&](QJsonObject& d) {
                QJsonObject updated;
                // The callback leaves updated empty for another user's note, so such a note
                // answers 404 just as an unknown id does, and is not changed.
                const bool found = updateById(d, "notifications", r.pathParams.at(0), [&](QJsonObject& n) {
                  if (n.value("user_id").toString() != caller.userId()) return;
                  // read_at is stamped only on the first read, so repeating the request keeps the
                  // original time and still answers with the note.
                  if (!n.value("is_read").toBool()) n["read_at"] = nowIso();
                  n["is_read"] = true;
                  updated = n;
                });
                return found && !updated.isEmpty() ? FakeResponse::json(updated) : error(404, "Notification not found");
              });
            }));
  // Marks each unread note of the caller read with the current time and answers with how many
  // changed; read notes and other users' notes are untouched.
  server.on("POST", "/api/v1/notifications/read-all", authed(store, [&store](const RecordedRequest&, const Caller& caller) {
              return store.with([&](QJsonObject& d) {
                QJsonArray all = d.value("notifications").toArray();
                int changed = 0;
                for (int i = 0; i < all.size(); ++i) {
                  QJsonObject n = all[i].toObject();
                  if (n.value("user_id").toString() != caller.userId() || n.value("is_read").toBool()) continue;
                  n["is_read"] = true;
                  n["read_at"] = nowIso();
                  all[i] = n;
                  ++changed;
                }
                // The array was edited as a copy, so it is written back even when nothing changed.
                d["notifications"] = all;
                return FakeResponse::json(QJsonObject{{"updated", changed}});
              });
            }));

  server.on("GET", "/api/v1/onboarding/status", authed(store, [&store](const RecordedRequest&, const Caller&) {
              // The checklist is computed afresh from the data on each request, so new records
              // show at once.
              return store.with([](QJsonObject& d) { return FakeResponse::json(onboardingStatus(d)); });
            }));

  server.on("GET", "/api/v1/tutorial-videos", authed(store, [](const RecordedRequest&, const Caller&) {
              return FakeResponse::json(tutorialVideos());
            }));
}
