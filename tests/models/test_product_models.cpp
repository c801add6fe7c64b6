/*
 * Exercises the inventory Product and Category models and the bulk-create answer through Qt Test's
 * data-driven slots: each `_data` slot fills a table, and its partner slot runs once per row,
 * builds a model from single-quoted JSON via obj(), then compares parsed fields, stock and expiry
 * classes, or written bytes. Required text that is missing or not a string must throw
 * JsonTypeError. A ScopedManualClock held by the test object pins "now" on kToday. The expiry test
 * moves that clock a year ahead to show the date-taking overloads ignore it, then restores it for
 * the next row.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

#include "models/inventory_models.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// JSON written with single quotes, to keep the test data readable.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object(); }

// Every expiry row counts its days from this day, and the clock member is pinned to it, so the
// parameterless rules and the date-taking ones see the same today.
const QDate kToday(2026, 12, 15);

// Builds a default Product with only stock and reorder level set; stockClasses keeps the default
// level of 3, so stock 3 is low because it equals the level and 4 is not.
Product stocked(double stock, qint64 reorder = 3) {
  Product p;
  p.stockQuantity = stock;
  p.reorderLevel = reorder;
  return p;
}

}  // namespace

// QTest runs each `_data`/test slot pair once per data row, all sharing the one clock member.
class ProductModelsTest : public QObject {
  Q_OBJECT

  // Late in the evening, so a rule that compared times instead of days would show.
  ScopedManualClock clock{QDateTime(kToday, QTime(23, 30))};

 private slots:
  // Rows give extra JSON text after the required keys and the expected isActive, sellingPrice,
  // costPrice and stockQuantity. A price sent as text is parsed ('1500.50' gives 1500.5),
  // unreadable text gives 0, a null is_active reads as true while false stays false, and absent
  // cost or stock stays nullopt rather than 0.
  void productReadsServerValues_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("active");
    QTest::addColumn<double>("price");
    QTest::addColumn<std::optional<double>>("cost");
    QTest::addColumn<std::optional<double>>("stock");
    QTest::newRow("bare record") << QByteArray() << true << 0.0 << std::optional<double>() << std::optional<double>();
    QTest::newRow("price as text") << QByteArray(",'selling_price':'1500.50','is_active':null") << true << 1500.5
                                   << std::optional<double>() << std::optional<double>();
    QTest::newRow("unreadable price") << QByteArray(",'selling_price':'abc','is_active':false") << false << 0.0
                                      << std::optional<double>() << std::optional<double>();
    QTest::newRow("cost and stock") << QByteArray(",'cost_price':'900','stock_quantity':2.5") << true << 0.0
                                    << std::optional<double>(900.0) << std::optional<double>(2.5);
  }
  void productReadsServerValues() {
    QFETCH(QByteArray, extra);
    QFETCH(bool, active);
    QFETCH(double, price);
    QFETCH(std::optional<double>, cost);
    QFETCH(std::optional<double>, stock);
    // extra starts with a comma so it splices after the last required key; an empty extra leaves
    // the bare object complete.
    const QByteArray json = "{'id':'p1','tenant_id':'t1','sku':'S-1','name':'Sugar','unit':'kg'" + extra + "}";
    const Product p = Product::fromJson(obj(json.constData()));
    QCOMPARE(p.isActive, active);
    QCOMPARE(p.sellingPrice, price);
    QCOMPARE(p.costPrice, cost);
    QCOMPARE(p.stockQuantity, stock);
  }

  // One row omits unit and one sends sku as a number; neither may fall back to a default, both
  // must throw.
  void productWithoutRequiredTextIsRefused_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no unit") << QByteArray("{'id':'p1','tenant_id':'t1','sku':'S','name':'N'}");
    QTest::newRow("numeric sku") << QByteArray("{'id':'p1','tenant_id':'t1','sku':5,'name':'N','unit':'pcs'}");
  }
  void productWithoutRequiredTextIsRefused() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, Product::fromJson(obj(json.constData())));
  }

  // With reorder level 3: no figure is neither low nor out; 3 is low, so the level is inclusive; 0
  // and -1 are out but not low, so out of stock excludes low; 4 is neither.
  void stockClasses_data() {
    QTest::addColumn<std::optional<double>>("stock");
    QTest::addColumn<bool>("low");
    QTest::addColumn<bool>("out");
    QTest::newRow("no figure") << std::optional<double>() << false << false;
    QTest::newRow("at the reorder level") << std::optional<double>(3) << true << false;
    QTest::newRow("zero") << std::optional<double>(0) << false << true;
    QTest::newRow("above the reorder level") << std::optional<double>(4) << false << false;
    QTest::newRow("negative") << std::optional<double>(-1) << false << true;
  }
  void stockClasses() {
    QFETCH(std::optional<double>, stock);
    QFETCH(bool, low);
    QFETCH(bool, out);
    // stocked(0) keeps reorder level 3; the row's stock then replaces the 0, including with
    // nullopt.
    Product p = stocked(0);
    p.stockQuantity = stock;
    p.isActive = false;  // the stock classes do not look at it
    QCOMPARE(p.isLowStock(), low);
    QCOMPARE(p.isOutOfStock(), out);
  }

  // daysAhead places the expiry date relative to kToday. Only a day before today is expired; today
  // through 30 days ahead is soon, 31 is not. Zero stock, no stock figure or an inactive product
  // clears both flags even for an expired date.
  void expiryRules_data() {
    QTest::addColumn<int>("daysAhead");
    QTest::addColumn<std::optional<double>>("stock");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("soon");
    const std::optional<double> five(5);
    QTest::newRow("yesterday") << -1 << five << true << true << false;
    QTest::newRow("today") << 0 << five << true << false << true;
    QTest::newRow("in 30 days") << 30 << five << true << false << true;
    QTest::newRow("in 31 days") << 31 << five << true << false << false;
    QTest::newRow("yesterday, no stock") << -1 << std::optional<double>(0) << true << false << false;
    QTest::newRow("today, archived") << 0 << five << false << false << false;
    QTest::newRow("yesterday, no stock figure") << -1 << std::optional<double>() << true << false << false;
  }
  void expiryRules() {
    QFETCH(int, daysAhead);
    QFETCH(std::optional<double>, stock);
    QFETCH(bool, active);
    QFETCH(bool, expired);
    QFETCH(bool, soon);
    Product p = stocked(0);
    p.stockQuantity = stock;
    p.isActive = active;
    // Read from the server's date-only text, as the product list delivers it.
    p.expiryDate = Product::fromJson(QJsonObject{{"id", "p"},
                                                 {"tenant_id", "t"},
                                                 {"sku", "s"},
                                                 {"name", "n"},
                                                 {"unit", "u"},
                                                 {"expiry_date", kToday.addDays(daysAhead).toString(Qt::ISODate)}})
                       .expiryDate;
    // The parameterless rules read the pinned clock; with the clock late on kToday, an expiry of
    // today is still soon and not expired, so the rules compare whole days.
    QCOMPARE(p.isExpired(), expired);
    QCOMPARE(p.isExpiringSoon(), soon);
    QCOMPARE(p.needsExpiryAttention(), expired || soon);
    // The rules for a given day (read on the worker) do not look at the clock: it is a year away.
    clock->set(QDateTime(kToday.addYears(1), QTime(12, 0)));
    QCOMPARE(p.isExpired(kToday), expired);
    QCOMPARE(p.isExpiringSoon(kToday), soon);
    QCOMPARE(p.needsExpiryAttention(kToday), expired || soon);
    // Puts the clock back so the next row's parameterless checks see kToday again.
    clock->set(QDateTime(kToday, QTime(23, 30)));
  }

  // Keys in the server's order; optional ones only when set, the expiry date always.
  void productJsonKeepsTheServersKeys_data() {
    // full toggles the optional ids, cost price and expiry; the bytes are compared exactly, so key
    // order and number form (3200 with no decimals, 2600.5) matter, and expiry_date appears as
    // null when unset.
    QTest::addColumn<bool>("full");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("bare") << false
                          << QByteArray(
                                 R"({"id":"p1","tenant_id":"t1","sku":"S-1","name":"Sugar","unit":"kg",)"
                                 R"("selling_price":3200,"reorder_level":5,"is_active":true,"expiry_date":null})");
    QTest::newRow("full") << true
                          << QByteArray(R"({"id":"p1","tenant_id":"t1","category_id":"c1","supplier_id":"s1",)"
                                        R"("sku":"S-1","name":"Sugar","unit":"kg","cost_price":2600.5,)"
                                        R"("selling_price":3200,"reorder_level":5,"is_active":true,)"
                                        R"("expiry_date":"2027-01-31"})");
  }
  void productJsonKeepsTheServersKeys() {
    QFETCH(bool, full);
    QFETCH(QByteArray, json);
    Product p;
    p.id = "p1";
    p.tenantId = "t1";
    p.sku = "S-1";
    p.name = "Sugar";
    p.unit = "kg";
    p.sellingPrice = 3200;
    p.reorderLevel = 5;
    p.stockQuantity = 12;  // never written
    if (full) {
      p.categoryId = "c1";
      p.supplierId = "s1";
      p.costPrice = 2600.5;
      // The expiry carries a time of day, yet the expected text holds only the date, so the time
      // is dropped on write.
      p.expiryDate = QDateTime(QDate(2027, 1, 31), QTime(23, 59));
    }
    // toJson returns an ordered object whose own toJson gives compact bytes, compared byte for
    // byte with the row.
    QCOMPARE(p.toJson().toJson(), json);
  }

  // The server record also carries a null description and a created_at, yet must equal a Category
  // built from id, name and tenant alone; a missing tenant or a numeric name throws.
  void categoryNeedsItsTexts_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::newRow("server record")
        << QByteArray(
               "{'id':'c1','name':'Drinks','tenant_id':'t1','description':null,'created_at':'2026-12-01T08:00:00Z'}")
        << true;
    QTest::newRow("no tenant") << QByteArray("{'id':'c1','name':'Drinks'}") << false;
    QTest::newRow("numeric name") << QByteArray("{'id':'c1','name':7,'tenant_id':'t1'}") << false;
  }
  void categoryNeedsItsTexts() {
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    if (!valid) {
      QVERIFY_THROWS_EXCEPTION(JsonTypeError, Category::fromJson(obj(json.constData())));
      return;
    }
    QCOMPARE(Category::fromJson(obj(json.constData())), (Category{"c1", "Drinks", "t1"}));
  }

  // Each failed result becomes "Row N", N being index plus one, with " (name)" only for a
  // non-empty product name and "Unknown error" when no error text is given. Index 2 gives Row 3;
  // 2.7 also gives Row 3, so fractions are dropped; a result with no index gives Row 1;
  // 'ok':'true' as text counts as failed, index 4 giving Row 5. okIndexes keeps successes in
  // answer order, not sorted: 2 then 1.
  void bulkAnswerLines_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QList<qint64>>("okIndexes");
    QTest::newRow("one failed without text")
        << QByteArray(
               "{'created':'1','failed':1,'results':[{'ok':true,'index':0,'product':{'name':'Rice'}},"
               "{'ok':false,'index':2,'product':{'name':'Sugar'}}]}")
        << QStringList{"Row 3 (Sugar): Unknown error"} << QList<qint64>{0};
    QTest::newRow("empty name") << QByteArray(
                                       "{'created':0,'failed':1,'results':[{'ok':false,'index':2.7,"
                                       "'product':{'name':''},'error':'Duplicate SKU'}]}")
                                << QStringList{"Row 3: Duplicate SKU"} << QList<qint64>{};
    QTest::newRow("no index, no product")
        << QByteArray("{'created':0,'failed':2,'results':[{'error':'Bad price'},{'ok':'true','index':4}]}")
        << QStringList{"Row 1: Bad price", "Row 5: Unknown error"} << QList<qint64>{};
    QTest::newRow("no results") << QByteArray("{'created':3,'failed':0}") << QStringList() << QList<qint64>{};
    QTest::newRow("answered out of order")
        << QByteArray("{'created':2,'failed':1,'results':[{'ok':true,'index':2},{'ok':false,'index':0},{'ok':true,'index':1}]}")
        << QStringList{"Row 1: Unknown error"} << QList<qint64>{2, 1};
  }
  void bulkAnswerLines() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, errors);
    QFETCH(QList<qint64>, okIndexes);
    const QJsonObject answer = obj(json.constData());
    const BulkCreateResult result = BulkCreateResult::fromJson(answer);
    QCOMPARE(result.errors, errors);
    QCOMPARE(result.okIndexes, okIndexes);
    // The expected counts come from the same answer: created goes through QVariant so the text '1'
    // becomes 1, matching the model's reading of numeric text.
    QCOMPARE(result.created, qint64(answer.value("created").toVariant().toInt()));
    QCOMPARE(result.failed, qint64(answer.value("failed").toInt()));
  }

  // Each enum value is expected to print as its type name and value name joined by a dot.
  void stockFilterText() {
    QCOMPARE(toString(ProductStockFilter::all), QString("ProductStockFilter.all"));
    QCOMPARE(toString(ProductStockFilter::lowStock), QString("ProductStockFilter.lowStock"));
    QCOMPARE(toString(ProductStockFilter::expiring), QString("ProductStockFilter.expiring"));
  }
};

// Registers the class with the suite's test registry; the moc include supplies the Q_OBJECT code
// for this file.
ZORVEK_TEST(ProductModelsTest);

#include "test_product_models.moc"
