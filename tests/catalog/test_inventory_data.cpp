/*
 * Tests the inventory service's HTTP requests and error texts, and the repository's local writes:
 * new products, stock movements, the sync-queue rows they add, watched lists, lookups by id and
 * the seed from the server. A session test then syncs offline writes to the demo server. Each
 * InventoryDataTest function gets a fresh InventoryWorld from init, with a fixed clock and a
 * stored session, and reads its results back through the world's table helpers. Data-driven
 * functions pair a _data table with a body that fetches its columns by name.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "inventory_world.h"
#include "services/service_error.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// A minimal server product. The sku is "S-" plus the id, and no price or stock is given.
QJsonObject productJson(const QString& id, const QString& name) {
  return QJsonObject{{"id", id}, {"tenant_id", "t1"}, {"sku", "S-" + id}, {"name", name}, {"unit", "pcs"}};
}
// The description is JSON null, so parsing must accept a null optional field.
const QJsonObject kCategory{{"id", "c1"}, {"tenant_id", "t1"}, {"name", "Drinks"}, {"description", QJsonValue()}};

// Runs one service call by name; answers a short account of its result.
QString callService(InventoryService& s, const QString& call) {
  // getProducts answers a list, so its result is reported as a count. "2" is expected when the
  // route returns two items.
  if (call == "getProducts") return QString::number(awaitTask(s.getProducts(500)).size());
  // The id holds a "?" and a space, so the request path shows whether it was encoded as one
  // segment.
  if (call == "getProduct") return awaitTask(s.getProduct("a?b c")).name;
  if (call == "getCategories") return QString::number(awaitTask(s.getCategories()).size());
  if (call == "createProduct")
    return awaitTask(s.createProduct(OrderedJsonObject{{"name", "Sugar"}, {"selling_price", 3200}, {"unit", "kg"}}))
        .name;
  if (call == "createCategory") return awaitTask(s.createCategory(OrderedJsonObject{{"name", "Drinks"}})).name;
  if (call == "updateProduct")
    return awaitTask(s.updateProduct("a?b c", OrderedJsonObject{{"name", "Sugar"}, {"is_active", false}})).name;
  if (call == "bulkCreateProducts")
    return QString::number(awaitTask(s.bulkCreateProducts({OrderedJsonObject{{"name", "Rice"}, {"unit", "kg"}, {"cost_price", 1500}},
                                                             OrderedJsonObject{{"name", "Chai"}}}))
                               .created);
  // An unknown name throws, so a misspelled table row fails the test instead of passing silently.
  throw std::logic_error("unknown call");
}

OrderedJsonObject movement(const QString& productId, const QString& type, const QJsonValue& quantity) {
  // The keys are kept in this order because the queued payload is compared as text. The quantity
  // is a QJsonValue so tests can pass text where a number belongs.
  return OrderedJsonObject{{"product_id", productId}, {"movement_type", type}, {"quantity", quantity}};
}

}  // namespace

class InventoryDataTest : public QObject {
  Q_OBJECT

  std::unique_ptr<InventoryWorld> w;

 private slots:
  void init() {
    // A new world per test function and data row keeps tables, routes and the clock from leaking
    // between cases.
    w = std::make_unique<InventoryWorld>();
    // The fixed clock lets tests compare stored timestamps with clock->now() exactly.
    w->clock->set(QDateTime(QDate(2026, 12, 15), QTime(23, 30)));  // whole seconds, as rows keep them
    w->storeSession();
  }
  void cleanup() { w.reset(); }

  // Each call's request, and its one expected status.
  void serviceCallsSendTheirRequest_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result");
    // Two items, so the "products" row expects the result "2".
    const QJsonObject list{{"items", QJsonArray{productJson("p1", "Sugar"), productJson("p2", "Rice")}}};
    // The id is one path segment: unencoded, its "?" would start the query.
    const QString one = "/api/v1/inventory/products/a?b c";
    // Each row holds the method, the exact path, the status the server answers, the JSON body it
    // returns, the body the call must send (empty for GET) and the text callService gives back.
    QTest::newRow("products") << "getProducts"
                              << "GET"
                              << "/api/v1/inventory/products" << 200 << list << QByteArray() << "2";
    QTest::newRow("product") << "getProduct"
                             << "GET" << one << 200 << productJson("p1", "Sugar") << QByteArray() << "Sugar";
    QTest::newRow("categories") << "getCategories"
                                << "GET"
                                << "/api/v1/inventory/categories" << 200
                                << QJsonObject{{"items", QJsonArray{kCategory}}} << QByteArray() << "1";
    QTest::newRow("create product") << "createProduct"
                                    << "POST"
                                    << "/api/v1/inventory/products" << 201 << productJson("p1", "Sugar")
                                    << QByteArray(R"({"name":"Sugar","selling_price":3200,"unit":"kg"})") << "Sugar";
    QTest::newRow("create category") << "createCategory"
                                     << "POST"
                                     << "/api/v1/inventory/categories" << 201 << kCategory
                                     << QByteArray(R"({"name":"Drinks"})") << "Drinks";
    QTest::newRow("update product") << "updateProduct"
                                    << "PUT" << one << 200 << productJson("p1", "Sugar")
                                    << QByteArray(R"({"name":"Sugar","is_active":false})") << "Sugar";
    // The bulk body wraps the given maps under "items", with each map's keys in the order given.
    QTest::newRow("bulk") << "bulkCreateProducts"
                          << "POST"
                          << "/api/v1/inventory/products/bulk" << 200
                          << QJsonObject{{"created", 1}, {"failed", 0}, {"results", QJsonArray{}}}
                          << QByteArray(R"({"items":[{"name":"Rice","unit":"kg","cost_price":1500},{"name":"Chai"}]})") << "1";
  }
  void serviceCallsSendTheirRequest() {
    QFETCH(QString, call);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    // One catch-all route per method answers any inventory path, so the path check below compares
    // what was actually sent.
    w->server.on(method, "^/api/v1/inventory/.*$",
                 [status, answer](const RecordedRequest&) { return FakeResponse::json(status, answer); });
    QCOMPARE(callService(w->service(), call), result);
    const auto sent = w->server.requests();
    // Exactly one request: the call neither retries nor sends extra requests.
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].method, method);
    QCOMPARE(sent[0].path, path);
    // When the expected path contains "?", an empty query shows that the "?" travelled inside the
    // encoded path, not as a query start.
    if (path.contains(QLatin1Char('?'))) QCOMPARE(sent[0].query, QString());
    QCOMPARE(sent[0].body, body);
  }

  // Any other status fails with the call's own text; a client error with the server's text.
  void serviceCallsFailOnAnyOtherStatus_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // A success status other than the call's expected one fails. The text is the call's own prefix
    // plus the reason phrase, for example 204 gives "Failed to load products: No Content".
    QTest::newRow("products, no content") << "getProducts" << 204 << "Failed to load products: No Content";
    QTest::newRow("product, no content") << "getProduct" << 204 << "Failed to load product: No Content";
    QTest::newRow("categories, created") << "getCategories" << 201 << "Failed to load categories: Created";
    QTest::newRow("create product, ok") << "createProduct" << 200 << "Failed to create product: OK";
    QTest::newRow("create category, ok") << "createCategory" << 200 << "Failed to create category: OK";
    QTest::newRow("update, created") << "updateProduct" << 201 << "Failed to update product: Created";
    QTest::newRow("bulk, created") << "bulkCreateProducts" << 201 << "Failed to import products: Created";
    // A 404 answers with a detail, and that server text becomes the whole error message.
    QTest::newRow("product, not found") << "getProduct" << 404 << "Product not found";
  }
  void serviceCallsFailOnAnyOtherStatus() {
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QString, error);
    // The route is registered for all three methods, so whichever call runs gets the same answer.
    for (const char* method : {"GET", "POST", "PUT"})
      w->server.on(method, "^/api/v1/inventory/.*$", [status](const RecordedRequest&) {
        if (status == 204) return FakeResponse::empty(204);
        if (status == 404) return FakeResponse::json(404, QJsonObject{{"detail", "Product not found"}});
        // The body holds the fields of every result shape the calls read, so only the status
        // differs between rows.
        return FakeResponse::json(status, QJsonObject{{"items", QJsonArray{}},
                                                      {"created", 0},
                                                      {"id", "p1"},
                                                      {"tenant_id", "t1"},
                                                      {"sku", "S"},
                                                      {"name", "N"},
                                                      {"unit", "pcs"}});
      });
    try {
      callService(w->service(), call);
      // Reached only if the call returned normally, which this test counts as a failure.
      QFAIL("expected a failure");
    } catch (const ServiceException& e) {
      QCOMPARE(e.text(), error);
    }
  }

  void productSearchIsSentOnlyWhenGiven_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("sent");
    // An empty search leaves the parameter out of the query entirely.
    QTest::newRow("empty") << "" << false;
    // A "+" in the text checks that it reaches the server as a literal plus, not as a space.
    QTest::newRow("text") << "su+gar" << true;
  }
  void productSearchIsSentOnlyWhenGiven() {
    QFETCH(QString, search);
    QFETCH(bool, sent);
    w->server.onJson("GET", "/api/v1/inventory/products", 200, QJsonObject{{"items", QJsonArray{}}});
    awaitTask(w->service().getProducts(20, search));
    const RecordedRequest r = w->server.requestsTo("GET", "/api/v1/inventory/products").at(0);
    QCOMPARE(QUrlQuery(r.query).hasQueryItem("search"), sent);
    // In the empty row the parameter is absent and reads back as the empty string.
    QCOMPARE(r.queryValue("search"), search);
    // Paging starts at skip 0, and the limit is the page size passed in, 20 here.
    QCOMPARE(r.queryValue("skip"), QString("0"));
    QCOMPARE(r.queryValue("limit"), QString("20"));
  }

  // Only a name (with blanks) and a price: every other column takes its default.
  void newProductFromAShortMap() {
    // The spy is attached before the write, so it catches the enqueue signal.
    QSignalSpy enqueued(&w->syncDao(), &SyncDao::onEnqueued);
    const OrderedJsonObject map{{"name", "  Sukari "}, {"selling_price", 3200}};
    const Product made = awaitTask(w->repository().createProduct(map));
    const auto row = w->product(made.id);
    QVERIFY(row);
    // The row stores the trimmed name, while the queued payload below keeps the untrimmed one.
    QCOMPARE(row->name, QString("Sukari"));
    QCOMPARE(row->tenantId, QString("t1"));
    QCOMPARE(row->unit, QString());
    QCOMPARE(row->sellingPrice, 3200.0);
    QCOMPARE(row->costPrice, 0.0);
    QCOMPARE(row->reorderLevel, 0);
    QCOMPARE(row->isActive, true);
    QCOMPARE(row->stockQuantity, 0.0);
    QCOMPARE(row->categoryId, std::nullopt);
    QCOMPARE(row->supplierId, std::nullopt);
    QCOMPARE(row->expiryDate, std::nullopt);
    QCOMPARE(row->isDirty, true);
    QCOMPARE(row->updatedAt, std::optional<QDateTime>(w->clock->now()));
    // The temporary sku is "PENDING-" plus the first 8 characters of the new id: 8 + 8 = 16
    // characters.
    QCOMPARE(row->sku, "PENDING-" + made.id.left(8));
    QCOMPARE(row->sku.size(), 16);
    QCOMPARE(made.sku, row->sku);
    QCOMPARE(made.stockQuantity, std::optional<double>(0.0));
    QCOMPARE(made.supplierId, std::nullopt);

    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(1));
    QCOMPARE(queue[0].httpMethod, QString("POST"));
    QCOMPARE(queue[0].endpoint, QString("/inventory/products"));
    QCOMPARE(queue[0].entityType, QString("product"));
    QCOMPARE(queue[0].entityLocalId, made.id);
    QCOMPARE(queue[0].branchId, std::optional<QString>("b1"));
    // A new queue row starts at status 0 and is due at once: its next retry time equals its
    // creation time.
    QCOMPARE(queue[0].status, 0);
    QCOMPARE(queue[0].createdAt, w->clock->now());
    QCOMPARE(queue[0].nextRetryAt, w->clock->now());
    // The payload is the map as given, in key order, with _local_id appended as the last key.
    QCOMPARE(queue[0].payloadJson,
             QString(R"({"name":"  Sukari ","selling_price":3200,"_local_id":"%1"})").arg(made.id));
    // QTRY lets the event loop run, in case the signal is delivered through it.
    QTRY_COMPARE(enqueued.count(), 1);
  }

  // The full form map: the row keeps every value, the queue the map as given.
  void newProductFromTheFullForm() {
    const OrderedJsonObject map{
        {"name", "Maziwa"},        {"unit", "l"},         {"selling_price", 1200.5}, {"cost_price", 900},
        {"reorder_level", 4.9},    {"category_id", "c1"}, {"is_active", false},      {"expiry_date", "2027-01-31"},
        {"initial_quantity", 12.5}};
    const Product made = awaitTask(w->repository().createProduct(map));
    const auto row = w->product(made.id);
    QCOMPARE(row->unit, QString("l"));
    QCOMPARE(row->costPrice, 900.0);
    // The reorder level 4.9 is stored as the integer 4, dropping the fraction.
    QCOMPARE(row->reorderLevel, 4);
    QCOMPARE(row->categoryId, std::optional<QString>("c1"));
    QCOMPARE(row->isActive, false);
    QCOMPARE(row->stockQuantity, 12.5);
    QCOMPARE(row->expiryDate->date(), QDate(2027, 1, 31));
    QCOMPARE(made.expiryDate->date(), QDate(2027, 1, 31));
    QCOMPARE(made.stockQuantity, std::optional<double>(12.5));
    QCOMPARE(w->queue().at(0).payloadJson,
             QString::fromUtf8(map.toJson()).chopped(1) + QString(R"(,"_local_id":"%1"})").arg(made.id));
  }

  // With no tenant and no branch stored: an empty tenant and a queue row without a branch.
  void writesWithoutTenantOrBranch() {
    // Clearing first, then storing with empty tenant and branch, leaves only the access token in
    // the store.
    w->store->clear();
    w->storeSession("", "");
    const Product made = awaitTask(w->repository().createProduct(OrderedJsonObject{{"name", "Sukari"}}));
    awaitTask(w->repository().addStockMovement(movement(made.id, "in", 3)));
    QCOMPARE(w->product(made.id)->tenantId, QString());
    QCOMPARE(w->movements().at(0).tenantId, QString());
    // The loop checks every queued row, covering both the product and the movement.
    for (const SyncQueueData& row : w->queue()) QCOMPARE(row.branchId, std::nullopt);
  }

  // The local stock after a movement; the movement row always keeps the full quantity.
  void movementsChangeTheLocalStock_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("before");
    QTest::addColumn<QJsonValue>("quantity");
    QTest::addColumn<double>("after");
    // "in" adds to the stock: 4 + 3 = 7.
    QTest::newRow("in") << "in" << 4.0 << QJsonValue(3) << 7.0;
    QTest::newRow("in, a fraction") << "in" << 2.5 << QJsonValue(0.25) << 2.75;
    // "out" subtracts, and the stock is clamped at zero: 4 - 10 gives 0.
    QTest::newRow("out") << "out" << 10.0 << QJsonValue(4) << 6.0;
    QTest::newRow("out past zero") << "out" << 4.0 << QJsonValue(10) << 0.0;
    // "adjustment" also subtracts rather than setting the stock: 10 - 3 = 7, and 10 - 12 clamps to
    // 0.
    QTest::newRow("adjustment subtracts") << "adjustment" << 10.0 << QJsonValue(3) << 7.0;
    QTest::newRow("adjustment past zero") << "adjustment" << 10.0 << QJsonValue(12) << 0.0;
  }
  void movementsChangeTheLocalStock() {
    QFETCH(QString, type);
    QFETCH(double, before);
    QFETCH(QJsonValue, quantity);
    QFETCH(double, after);
    w->insertProduct("p1", "Sukari", before);
    const StockMovement made = awaitTask(w->repository().addStockMovement(movement("p1", type, quantity)));
    const auto product = w->product("p1");
    QCOMPARE(product->stockQuantity, after);
    // The product stays clean, with its original updatedAt: the stock change is queued only as a
    // movement, never as a product edit.
    QCOMPARE(product->isDirty, false);
    QCOMPARE(product->updatedAt, std::optional<QDateTime>(QDateTime(QDate(2026, 12, 1), QTime(8, 0))));
    const auto movements = w->movements();
    QCOMPARE(movements.size(), size_t(1));
    QCOMPARE(movements[0].id, made.id);
    QCOMPARE(movements[0].quantity, quantity.toDouble());
    QCOMPARE(movements[0].movementType, type);
    // A movement without a reference is stored as "manual", with no reference id.
    QCOMPARE(movements[0].referenceType, std::optional<QString>("manual"));
    QCOMPARE(movements[0].referenceId, std::nullopt);
    QCOMPARE(movements[0].syncStatus, 1);
    QCOMPARE(movements[0].movedAt, w->clock->now());
    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(1));
    QCOMPARE(queue[0].entityType, QString("stock_movement"));
    QCOMPARE(queue[0].entityLocalId, made.id);
    QCOMPARE(queue[0].endpoint, QString("/inventory/movements"));
    QCOMPARE(queue[0].payloadJson, QString::fromUtf8(movement("p1", type, quantity).toJson()).chopped(1) +
                                       QString(R"(,"_local_id":"%1"})").arg(made.id));
  }

  // A whole number is stored as a decimal; the optional values are stored or left null.
  void movementStoresItsValues() {
    w->insertProduct("p1", "Sukari", 1);
    OrderedJsonObject map = movement("p1", "in", 5);
    map.insert("unit_cost", 900);
    map.insert("notes", "Delivery");
    awaitTask(w->repository().addStockMovement(map));
    awaitTask(w->repository().addStockMovement(movement("p1", "in", 1)));
    const auto types = w->job([](DbJobContext& c) {
      // SQLite's typeof reports the storage class of each stored quantity. Two "real" results show
      // that the whole number 5 was stored as a decimal.
      QStringList out;
      auto& st = c.prepare("SELECT typeof(\"quantity\") FROM \"local_stock_movements\"");
      while (st.executeStep()) out << QString::fromStdString(st.getColumn(0).getString());
      // Resetting the statement leaves the prepared statement reusable after the loop has stepped
      // through every row.
      st.reset();
      return out;
    });
    QCOMPARE(types, QStringList({"real", "real"}));
    std::optional<LocalStockMovement> full, bare;
    // The two movements are told apart by quantity: 5 is the one with cost and notes, 1 is the
    // bare one.
    for (const auto& m : w->movements()) (m.quantity == 5.0 ? full : bare) = m;
    QCOMPARE(full->unitCost, std::optional<double>(900.0));
    QCOMPARE(full->notes, std::optional<QString>("Delivery"));
    QCOMPARE(bare->unitCost, std::nullopt);
    QCOMPARE(bare->notes, std::nullopt);
  }

  void movementForAProductWithoutARow() {
    w->insertProduct("p1", "Sukari", 4);
    // The movement names a product with no local row. It is still stored and queued, no product
    // row is created, and p1's stock is untouched.
    awaitTask(w->repository().addStockMovement(movement("elsewhere", "out", 2)));
    QCOMPARE(w->movements().size(), size_t(1));
    QCOMPARE(w->movements().at(0).productId, QString("elsewhere"));
    QCOMPARE(w->queue().size(), size_t(1));
    QCOMPARE(w->products().size(), size_t(1));
    QCOMPARE(w->product("p1")->stockQuantity, 4.0);
  }

  // A value of the wrong type fails before anything is written.
  void wrongTypedValuesFailBeforeAnyWrite_data() {
    QTest::addColumn<bool>("isMovement");
    QTest::addColumn<QJsonObject>("map");
    QTest::newRow("name a number") << false << QJsonObject{{"name", 5}};
    QTest::newRow("price as text") << false << QJsonObject{{"name", "Sukari"}, {"selling_price", "1500"}};
    QTest::newRow("flag as text") << false << QJsonObject{{"name", "Sukari"}, {"is_active", "yes"}};
    QTest::newRow("expiry a number") << false << QJsonObject{{"name", "Sukari"}, {"expiry_date", 20270131}};
    // The quantity arrives as the text "5", not as a number.
    QTest::newRow("quantity as text") << true << movement("p1", "in", "5").toObject();
    // The last two rows leave out a required key entirely instead of giving the wrong type.
    QTest::newRow("no product") << true << QJsonObject{{"movement_type", "in"}, {"quantity", 5}};
    QTest::newRow("no quantity") << true << QJsonObject{{"product_id", "p1"}, {"movement_type", "in"}};
  }
  void wrongTypedValuesFailBeforeAnyWrite() {
    QFETCH(bool, isMovement);
    QFETCH(QJsonObject, map);
    w->insertProduct("p1", "Sukari", 4);
    if (isMovement)
      QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                               awaitTask(w->repository().addStockMovement(OrderedJsonObject::fromObject(map))));
    else
      QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                               awaitTask(w->repository().createProduct(OrderedJsonObject::fromObject(map))));
    // After the throw, the seeded product is unchanged, and no movement or queue row exists.
    QCOMPARE(w->products().size(), size_t(1));
    QCOMPARE(w->product("p1")->stockQuantity, 4.0);
    QVERIFY(w->movements().empty());
    QVERIFY(w->queue().empty());
  }

  // A refused queue row takes the product, the movement and the stock change with it, and no one
  // is told of a queued write.
  void failedQueueInsertLeavesNothing_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("product") << "product";
    QTest::newRow("movement in") << "in";
    QTest::newRow("movement out") << "out";
  }
  void failedQueueInsertLeavesNothing() {
    QFETCH(QString, write);
    w->insertProduct("p1", "Sukari", 4);
    // The trigger aborts every insert into sync_queue, so each write fails at its queue step.
    w->exec("CREATE TRIGGER refuse BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue full'); END");
    QSignalSpy enqueued(&w->syncDao(), &SyncDao::onEnqueued);
    if (write == "product")
      QVERIFY_THROWS_EXCEPTION(
          std::exception,
          awaitTask(w->repository().createProduct(OrderedJsonObject{{"name", "Mchele"}, {"initial_quantity", 3}})));
    else
      QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(w->repository().addStockMovement(movement("p1", write, 2))));
    // The product insert, the movement and the stock change all roll back with the refused queue
    // row.
    QCOMPARE(w->products().size(), size_t(1));
    QCOMPARE(w->product("p1")->stockQuantity, 4.0);
    QVERIFY(w->movements().empty());
    QVERIFY(w->queue().empty());
    // Pending events are processed first, so a signal delivered through the event loop would
    // already be counted.
    QCoreApplication::processEvents();
    QCOMPARE(enqueued.count(), 0);
  }

  // Active products by name (capitals first) and every category by name, mapped; a write gives a
  // new list.
  void watchedListsFollowTheTables() {
    // The lowercase "sukari" sorts after "Mchele" because capitals order first. The inactive p3 is
    // left out of the list.
    w->insertProduct("p1", "sukari", 4);
    w->insertProduct("p2", "Mchele", 0);
    w->insertProduct("p3", "Archived", 1, false);
    awaitTask(w->repository().upsertCategory(lastingSession(), Category{"c2", "Vinywaji", "t1"}));
    awaitTask(w->repository().upsertCategory(lastingSession(), Category{"c1", "Chakula", "t1"}));
    auto products = w->repository().watchProducts();
    auto categories = w->repository().watchCategories();
    // Both watchers emit their first value asynchronously, so the test waits for both.
    QTRY_VERIFY(products->hasValue() && categories->hasValue());
    QStringList names;
    for (const Product& p : products->value()) names << p.name;
    QCOMPARE(names, QStringList({"Mchele", "sukari"}));
    QCOMPARE(products->value().at(1).stockQuantity, std::optional<double>(4.0));
    // A stored cost of 0 is mapped as a present value of 0.0, not as empty.
    QCOMPARE(products->value().at(1).costPrice, std::optional<double>(0.0));
    QCOMPARE(categories->value(), QList<Category>({{"c1", "Chakula", "t1"}, {"c2", "Vinywaji", "t1"}}));

    awaitTask(w->repository().addStockMovement(movement("p2", "in", 6)));
    // Mchele sorts first, and its stock goes from 0 to 6.
    QTRY_COMPARE(products->value().at(0).stockQuantity, std::optional<double>(6.0));
    awaitTask(w->repository().upsertCategory(lastingSession(), Category{"c1", "Bidhaa", "t1"}));
    QTRY_COMPARE(categories->value().at(0).name, QString("Bidhaa"));
    // Upserting c1 again replaces its name in place, so there are still only two categories.
    QCOMPARE(w->categories().size(), size_t(2));
  }

  void productByIdIsAnyStoredProduct_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("active") << "p1"
                            << "Sukari";
    QTest::newRow("archived") << "p3"
                              << "Archived";
    // An empty expected name marks an id with no row, where the lookup must answer nothing.
    QTest::newRow("unknown") << "p9"
                             << "";
  }
  void productByIdIsAnyStoredProduct() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    w->insertProduct("p1", "Sukari", 4);
    // p3 is inactive, yet a lookup by id still finds it.
    w->insertProduct("p3", "Archived", 1, false);
    const std::optional<Product> found = awaitTask(w->repository().getProductById(id));
    QCOMPARE(found.has_value(), !name.isEmpty());
    if (found) QCOMPARE(found->name, name);
  }

  // The seed writes the server's copies over local rows, dirty or not; a failed read writes nothing.
  void seedStoresWhatTheServerSends_data() {
    QTest::addColumn<QJsonArray>("products");
    QTest::addColumn<int>("categoriesStatus");
    QTest::addColumn<QStringList>("productIds");
    QTest::addColumn<QStringList>("categoryIds");
    QJsonObject full = productJson("p1", "Sukari");
    full.insert("cost_price", 2600);
    // The stock quantity arrives as the text "7.5" and must be stored as the number 7.5.
    full.insert("stock_quantity", "7.5");
    full.insert("category_id", "c1");
    full.insert("expiry_date", "2027-01-31");
    QTest::newRow("products and categories")
        << QJsonArray{full, productJson("p2", "Mchele")} << 200 << QStringList({"p1", "p2"}) << QStringList({"c1"});
    QTest::newRow("categories only") << QJsonArray{} << 200 << QStringList({"p1"}) << QStringList({"c1"});
    // When the categories request fails, the products from this seed are not written either.
    QTest::newRow("categories fail") << QJsonArray{full} << 500 << QStringList({"p1"}) << QStringList();
  }
  void seedStoresWhatTheServerSends() {
    QFETCH(QJsonArray, products);
    QFETCH(int, categoriesStatus);
    QFETCH(QStringList, productIds);
    QFETCH(QStringList, categoryIds);
    w->insertProduct("p1", "Edited here", 3);
    // Local p1 is marked dirty, so the test shows that the seed overwrites unsynced edits.
    w->exec("UPDATE local_products SET is_dirty = 1");
    w->server.onJson("GET", "/api/v1/inventory/products", 200, QJsonObject{{"items", products}});
    w->server.onJson("GET", "/api/v1/inventory/categories", categoriesStatus,
                     categoriesStatus == 200 ? QJsonObject{{"items", QJsonArray{kCategory}}}
                                             : QJsonObject{{"detail", "Server trouble"}});
    try {
      awaitTask(w->repository().seedFromService());
      // Reaching this line means the seed succeeded, which only the 200 rows expect.
      QCOMPARE(categoriesStatus, 200);
    } catch (const ServiceException& e) {
      QCOMPARE(e.text(), QString("Server trouble"));
    }
    // The seed asks for up to 500 products in one page.
    QCOMPARE(w->server.requestsTo("GET", "/api/v1/inventory/products").at(0).queryValue("limit"), QString("500"));
    QStringList ids;
    for (const auto& p : w->products()) ids << p.id;
    QCOMPARE(ids, productIds);
    ids.clear();
    for (const auto& c : w->categories()) ids << c.id;
    QCOMPARE(ids, categoryIds);
    const auto p1 = w->product("p1");
    // With no products sent, or with failed categories, p1 keeps its local edit.
    if (products.isEmpty() || categoriesStatus != 200) {
      QCOMPARE(p1->name, QString("Edited here"));
      return;
    }
    QCOMPARE(p1->name, QString("Sukari"));
    QCOMPARE(p1->isDirty, false);
    QCOMPARE(p1->costPrice, 2600.0);
    QCOMPARE(p1->stockQuantity, 7.5);
    QCOMPARE(p1->categoryId, std::optional<QString>("c1"));
    QCOMPARE(p1->expiryDate->date(), QDate(2027, 1, 31));
    // updated_at is not written: the stored one stays.
    QCOMPARE(p1->updatedAt, std::optional<QDateTime>(QDateTime(QDate(2026, 12, 1), QTime(8, 0))));
    const auto p2 = w->product("p2");
    QCOMPARE(p2->costPrice, 0.0);
    QCOMPARE(p2->stockQuantity, 0.0);
    // A newly seeded product has no updatedAt, because the seed does not write that column.
    QCOMPARE(p2->updatedAt, std::nullopt);
    QCOMPARE(w->categories().at(0).name, QString("Drinks"));
  }
};

ZORVEK_TEST(InventoryDataTest);

// What is written offline reaches the demo server once the network returns.
class InventorySessionTest : public QObject {
  Q_OBJECT

 private slots:
  // Made offline: a product and a movement that names its device id. Once online, the server
  // holds both under the id it gave the product, and the local row takes that id.
  void offlineProductAndMovementReachTheServerUnderItsServerId() {
    // The demo routes serve this world's demo data through the fake server.
    InventoryWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    // The first sync runs while the server is reachable, before going offline.
    w.syncOnce();

    w.goOffline();
    const OrderedJsonObject made{
        {"name", "Unga 2kg"}, {"unit", "pcs"}, {"selling_price", 2500}, {"initial_quantity", 10}};
    const Product product = awaitTask(w.repository().createProduct(made));
    awaitTask(w.repository().addStockMovement(movement(product.id, "out", 3)));
    w.syncOnce();
    auto findProduct = [&w] {
      return w.demo.with([](QJsonObject& d) {
        for (const QJsonValue& p : d.value("products").toArray())
          if (p.toObject().value("name") == QJsonValue("Unga 2kg")) return p.toObject();
        return QJsonObject();
      });
    };
    // While offline, neither write has reached the server's data.
    QVERIFY(findProduct().isEmpty());

    // Clearing every route makes the server unreachable; reinstalling the demo routes brings it
    // back over the same demo data.
    w.server.clearRoutes();  // online again
    installDemoRoutes(w.server, w.demo);
    w.syncOnce();

    const QJsonObject stored = findProduct();
    const QString serverId = stored.value("id").toString();
    QVERIFY(!serverId.isEmpty());
    QVERIFY(serverId != product.id);
    // The product was created with 10 in stock, and the out movement of 3 leaves 7 on the server.
    QCOMPARE(stored.value("stock_quantity").toDouble(), 7.0);
    const QJsonArray movements = w.demo.with([](QJsonObject& d) { return d.value("stock_movements").toArray(); });
    QCOMPARE(movements.size(), 1);
    // The queued movement named the device id, yet the server stores it under the id the server
    // gave the product.
    QCOMPARE(movements[0].toObject().value("product_id").toString(), serverId);
    QCOMPARE(movements[0].toObject().value("movement_type").toString(), QString("out"));
    // The local product row no longer exists under its device id, only under the server id.
    QVERIFY(!w.product(product.id));
    QVERIFY(w.product(serverId));
    QCOMPARE(w.movements().at(0).productId, product.id);  // the device's movement keeps its row as written
  }
};

ZORVEK_TEST(InventorySessionTest);

#include "test_inventory_data.moc"
