/*
 * Checks a product catalog built from a product list and a given day. It covers filtering by
 * category, stock state and search text, the low-stock, out-of-stock and expiring counters, and
 * the first-name-match lookup. shop builds a six-product catalog in name order, which most tests
 * query. filtered returns pointers into the catalog's own list, and the counters are fixed at
 * build time whatever filter is applied. The expiry window is counted from the day passed to
 * build, not from the process clock.
 */
#include <QTest>

#include "models/product_catalog.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

// A fixed day handed to build, so expiry results do not depend on when the tests run.
const QDate today(2026, 12, 14);

// Reorder level is 5 by default. A null stock means no stock figure, and a null category leaves
// the category unset.
Product product(const char* id, const char* name, const char* sku, std::optional<double> stock = 50.0,
                qint64 reorder = 5, const char* category = nullptr) {
  Product p;
  p.id = QString::fromUtf8(id);
  p.name = QString::fromUtf8(name);
  p.sku = QString::fromUtf8(sku);
  p.unit = QStringLiteral("pcs");
  p.stockQuantity = stock;
  p.reorderLevel = reorder;
  if (category) p.categoryId = QString::fromUtf8(category);
  return p;
}

// Sets the expiry that many days after today at midnight; a negative count gives a past date.
Product expiringIn(Product p, int days) {
  p.expiryDate = QDateTime(today.addDays(days), QTime(0, 0));  // a date-only text reads as local midnight
  return p;
}

// A small shop, ordered by name as the local table gives it.
std::shared_ptr<const ProductCatalog> shop() {
  // Low stock is cooking oil 2, milk 2 and sugar 3 against 5, plus tablet 1 against 2, which makes
  // 4. The torch at 0 is the one out of stock. Milk at 3 days and rice at 10 days are the 2
  // expiring.
  return ProductCatalog::build(
      {product("cooking-oil", "Cooking Oil", "OIL-1", 2, 5, "food"),
       expiringIn(product("milk", "Fresh Milk", "MLK-1", 2, 5, "dairy"), 3),
       expiringIn(product("rice", "Rice 5kg", "RC-5", 40, 5, "food"), 10),
       product("sugar", "Sugar", "XAB-1", 3, 5, "food"), product("tablet", "Tablet", "TB-1", 1, 2, "electronics"),
       product("torch", "Torch", "TR-1", 0, 2, "electronics")},
      today);
}

QStringList ids(const QList<const Product*>& products) {
  QStringList out;
  for (const Product* p : products) out << p->id;
  return out;
}

}  // namespace

// Lets the enum be a QTest data column.
Q_DECLARE_METATYPE(ProductStockFilter)

class ProductCatalogTest : public QObject {
  Q_OBJECT
 private slots:
  void filtered_data() {
    QTest::addColumn<QVariant>("category");
    QTest::addColumn<ProductStockFilter>("stock");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    const QVariant any;
    const auto all = ProductStockFilter::all;
    const auto low = ProductStockFilter::lowStock;
    const auto expiring = ProductStockFilter::expiring;
    QTest::newRow("nothing set keeps all")
        << any << all << "" << QStringList{"cooking-oil", "milk", "rice", "sugar", "tablet", "torch"};
    // "ab" hits Tablet by its name and Sugar by its SKU XAB-1, with case ignored.
    QTest::newRow("in a name or a SKU") << any << all << "ab" << QStringList{"sugar", "tablet"};
    QTest::newRow("ignoring case") << any << all << "tB-1" << QStringList{"tablet"};
    QTest::newRow("one blank: names holding a blank")
        << any << all << " " << QStringList{"cooking-oil", "milk", "rice"};
    // The search is used as typed: no name holds " rice" with the leading blank.
    QTest::newRow("not trimmed") << any << all << " rice" << QStringList{};
    QTest::newRow("category") << QVariant("electronics") << all << "" << QStringList{"tablet", "torch"};
    QTest::newRow("low stock") << any << low << "" << QStringList{"cooking-oil", "milk", "sugar", "tablet"};
    QTest::newRow("category and low stock") << QVariant("food") << low << "" << QStringList{"cooking-oil", "sugar"};
    // Low-stock food is cooking oil and sugar, and "s" then keeps only sugar, since neither
    // "Cooking Oil" nor "OIL-1" holds an s.
    QTest::newRow("category, low stock and search") << QVariant("food") << low << "s" << QStringList{"sugar"};
    QTest::newRow("expiring") << any << expiring << "" << QStringList{"milk", "rice"};
    QTest::newRow("expiring in a category") << QVariant("food") << expiring << "" << QStringList{"rice"};
    // An unknown category keeps nothing rather than being ignored.
    QTest::newRow("unknown category") << QVariant("toys") << all << "" << QStringList{};
  }
  void filtered() {
    QFETCH(QVariant, category);
    QFETCH(ProductStockFilter, stock);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    const auto catalog = shop();
    ProductFilter filter{.stock = stock, .search = search};
    // A null variant means no category filter.
    if (!category.isNull()) filter.categoryId = category.toString();
    const QList<const Product*> kept = catalog->filtered(filter);
    QCOMPARE(ids(kept), expected);
    // The filter narrows the view, never the counters.
    QCOMPARE(catalog->lowStockCount(), 4);
    QCOMPARE(catalog->outOfStockCount(), 1);
    QCOMPARE(catalog->expiringCount(), 2);
    // Pointers into the catalog's own list, not copies.
    const Product* first = catalog->products().constData();
    // Each kept pointer must lie inside the catalog's product array.
    for (const Product* p : kept) QVERIFY(p >= first && p < first + catalog->products().size());
  }

  void stockClasses_data() {
    QTest::addColumn<QVariant>("stock");
    QTest::addColumn<qint64>("reorder");
    QTest::addColumn<bool>("low");
    QTest::addColumn<bool>("out");
    // Low means stock above 0 and at most the reorder level, while 0 or below is out and not low.
    // 0.25 against a reorder level of 0 is above it, so it is neither.
    QTest::newRow("at the reorder level is low") << QVariant(3.0) << qint64(3) << true << false;
    QTest::newRow("above the reorder level") << QVariant(3.5) << qint64(3) << false << false;
    QTest::newRow("a fraction above a reorder level of 0") << QVariant(0.25) << qint64(0) << false << false;
    QTest::newRow("0 is out, not low") << QVariant(0.0) << qint64(3) << false << true;
    QTest::newRow("negative is out") << QVariant(-2.0) << qint64(3) << false << true;
    QTest::newRow("no stock figure is neither") << QVariant() << qint64(3) << false << false;
  }
  void stockClasses() {
    QFETCH(QVariant, stock);
    QFETCH(qint64, reorder);
    QFETCH(bool, low);
    QFETCH(bool, out);
    std::optional<double> quantity;
    if (!stock.isNull()) quantity = stock.toDouble();
    Product archived = product("p", "Paraffin", "PRF-1", quantity, reorder);
    archived.isActive = false;  // the stock classes do not look at it
    const auto catalog = ProductCatalog::build({archived}, today);
    QCOMPARE(catalog->lowStockCount(), low ? 1 : 0);
    QCOMPARE(catalog->outOfStockCount(), out ? 1 : 0);
    // The lowStock filter agrees with the counter.
    QCOMPARE(catalog->filtered({.stock = ProductStockFilter::lowStock}).isEmpty(), !low);
  }

  void expiryOnTheGivenDay_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QVariant>("stock");
    QTest::addColumn<bool>("expiring");
    // Expiring runs from any past date up to the thirtieth day ahead inclusive. It covers only
    // active products with stock left; 0 or no figure excludes a product.
    QTest::newRow("expires today") << 0 << true << QVariant(5.0) << true;
    QTest::newRow("expired yesterday") << -1 << true << QVariant(5.0) << true;
    QTest::newRow("thirtieth day") << 30 << true << QVariant(5.0) << true;
    QTest::newRow("thirty-first day") << 31 << true << QVariant(5.0) << false;
    QTest::newRow("archived") << 1 << false << QVariant(5.0) << false;
    QTest::newRow("none left") << 1 << true << QVariant(0.0) << false;
    QTest::newRow("no stock figure") << 1 << true << QVariant() << false;
  }
  void expiryOnTheGivenDay() {
    QFETCH(int, days);
    QFETCH(bool, active);
    QFETCH(QVariant, stock);
    QFETCH(bool, expiring);
    // The process clock is a year away: only the day handed to build counts.
    ScopedManualClock clock(QDateTime(today.addYears(1), QTime(12, 0)));
    std::optional<double> quantity;
    if (!stock.isNull()) quantity = stock.toDouble();
    Product p = expiringIn(product("p", "Panadol", "PND-1", quantity), days);
    p.isActive = active;
    const auto catalog = ProductCatalog::build({p}, today);
    QCOMPARE(catalog->expiringCount(), expiring ? 1 : 0);
    // The expiring filter agrees with the counter.
    QCOMPARE(catalog->filtered({.stock = ProductStockFilter::expiring}).isEmpty(), !expiring);
  }

  void firstNameMatches_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("expected");
    // An empty query returns the first n in list order, and the scan stops at the n-th hit. "e"
    // skips Cooking Oil and stops after Fresh Milk and Rice 5kg. SKUs are not searched.
    QTest::newRow("empty query: the first n") << "" << 2 << QStringList{"cooking-oil", "milk"};
    QTest::newRow("stops at the n-th hit, in list order") << "e" << 2 << QStringList{"milk", "rice"};
    QTest::newRow("fewer hits than n") << "t" << 10 << QStringList{"tablet", "torch"};
    QTest::newRow("ignoring case") << "SUG" << 10 << QStringList{"sugar"};
    QTest::newRow("names only, not SKUs") << "xab" << 10 << QStringList{};
  }
  void firstNameMatches() {
    QFETCH(QString, query);
    QFETCH(int, n);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(shop()->firstNameMatches(query, n)), expected);
  }

  void stockFilterText() {
    // The text form is the type name and the value joined by a dot.
    QCOMPARE(toString(ProductStockFilter::all), QString("ProductStockFilter.all"));
    QCOMPARE(toString(ProductStockFilter::lowStock), QString("ProductStockFilter.lowStock"));
    QCOMPARE(toString(ProductStockFilter::expiring), QString("ProductStockFilter.expiring"));
  }
};
ZORVEK_TEST(ProductCatalogTest);

#include "test_product_catalog.moc"
