#include <QTest>

#include <algorithm>
#include <memory>

#include "database/product_search.h"
#include "inventory_world.h"
#include "support/test_registry.h"

namespace {

// A catalog large enough that one text is held by more products than the search index is asked
// for, with names in several scripts and cases, a double quote, and SKUs that hold letters too.
struct Fixture {
  struct Item {
    QString id, name, sku, category;
    bool active;
  };
  QList<Item> items;

  Fixture() {
    const QStringList brands{"Azam",   "Élimu",  "ÉLIMU",           "Ωμέγα", "ΩΜΈΓΑ",
                             "Чайник", "Straße", "Kamba 5\" ndefu", "zebra"};
    const QStringList goods{"Sugar", "Rice", "Mafuta", "Unga"};
    const QStringList sizes{"1kg", "2kg", "500ml"};
    // "duka" is in 19 names of 20: more than the index serves.
    const int n = product_search::kMostHolders + product_search::kMostHolders / 10 + 100;
    for (int i = 0; i < n; ++i) {
      items << Item{QStringLiteral("p%1").arg(i),
                    QStringLiteral("%1 %2 %3%4")
                        .arg(brands[i % brands.size()], goods[(i / 3) % goods.size()], sizes[(i / 7) % sizes.size()],
                             i % 20 ? QStringLiteral(" duka") : QString()),
                    i % 13 ? QStringLiteral("SKU-%1").arg(i, 5, 10, QLatin1Char('0')) : QStringLiteral("Ab-%1").arg(i),
                    i % 3 ? QStringLiteral("c2") : QStringLiteral("c1"), i % 11 != 0};
    }
  }

  void store(InventoryWorld& w) const {
    w.job([this](DbJobContext& c) {
      c.transaction([&] {
        for (const Item& item : items)
          query::insert(c, LocalProductsCompanion{.id = item.id,
                                                  .tenantId = QStringLiteral("t1"),
                                                  .categoryId = item.category,
                                                  .sku = item.sku,
                                                  .name = item.name,
                                                  .unit = QStringLiteral("pcs"),
                                                  .sellingPrice = 1000.0,
                                                  .isActive = item.active,
                                                  .stockQuantity = 5.0});
      });
    });
  }

  // The rule as written: active products of the category whose name or SKU, case folded, holds
  // the case-folded text; by name in byte order, ties by id.
  QStringList expected(const QString& search, const std::optional<QString>& category) const {
    const QString needle = search.toCaseFolded();
    QList<Item> kept;
    for (const Item& item : items)
      if (item.active && (!category || item.category == *category) &&
          (item.name.toCaseFolded().contains(needle) || item.sku.toCaseFolded().contains(needle)))
        kept << item;
    std::sort(kept.begin(), kept.end(), [](const Item& a, const Item& b) {
      return std::pair(a.name.toUtf8(), a.id.toUtf8()) < std::pair(b.name.toUtf8(), b.id.toUtf8());
    });
    QStringList ids;
    for (const Item& item : kept) ids << item.id;
    return ids;
  }
};

}  // namespace

class ProductSearchTest : public QObject {
  Q_OBJECT

  Fixture fixture;
  std::unique_ptr<InventoryWorld> w;

 private slots:
  void initTestCase() {
    w = std::make_unique<InventoryWorld>();
    fixture.store(*w);
  }
  void cleanupTestCase() { w.reset(); }

  // Every search finds, page after page and in the count, exactly what the rule finds, in list
  // order, whichever way it is read: through the index, or by the scan in name order that short
  // texts and texts held by most products keep.
  void searchFindsWhatTheRuleFinds_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("category");  // empty: any
    QTest::addColumn<bool>("throughIndex");
    QTest::newRow("capital accent") << "ÉLIMU"
                                    << "" << true;
    QTest::newRow("small greek") << "ωμέγα"
                                 << "" << true;
    QTest::newRow("capital cyrillic") << "ЧАЙНИК"
                                      << "" << true;
    QTest::newRow("sharp s") << "STRAßE"
                             << "" << true;
    QTest::newRow("middle of a name") << "gar 1k"
                                      << "" << true;
    QTest::newRow("sku in another case") << "sku-0012"
                                         << "" << true;
    QTest::newRow("double quote") << "5\" nd"
                                  << "" << true;
    QTest::newRow("with a category") << "rice"
                                     << "c1" << true;
    QTest::newRow("no match") << "zzzq"
                              << "" << true;
    QTest::newRow("held by most products") << "DUKA"
                                           << "" << false;
    QTest::newRow("two characters") << "ab"
                                    << "" << false;
    QTest::newRow("one character") << "Ω"
                                   << "" << false;
    QTest::newRow("no match, short") << "qq"
                                     << "" << false;
  }
  void searchFindsWhatTheRuleFinds() {
    QFETCH(QString, search);
    QFETCH(QString, category);
    QFETCH(bool, throughIndex);
    const std::optional<QString> categoryId = category.isEmpty() ? std::nullopt : std::optional(category);
    const QString folded = search.toCaseFolded();
    QCOMPARE(w->job([folded](DbJobContext& c) { return product_search::worthUsing(c, folded); }), throughIndex);

    const InventoryDao::ProductFilter filter{.categoryId = categoryId, .search = search};
    QStringList found;
    std::optional<InventoryDao::ProductKey> after;
    for (;;) {
      const QList<Product> page = awaitTask(w->repository().page(filter, after, 100));
      for (const Product& p : page) found << p.id;
      if (page.size() < 100) break;
      after = InventoryRepository::pageKey(page.last());
    }
    const QStringList expected = fixture.expected(search, categoryId);
    QCOMPARE(found, expected);
    QCOMPARE(awaitTask(w->repository().count(filter)), int(expected.size()));
  }

  // Wiping the local data empties the index with the products: products stored afterwards, whose
  // rows are numbered from 1 again, are found by their own names only.
  void theIndexFollowsAWipe() {
    InventoryWorld world;
    world.insertProduct("a1", "Sukari Azam", 5);
    world.insertProduct("a2", "Mchele Kyela", 5);
    awaitTask(world.db().wipeAllLocalData());
    world.insertProduct("b1", "Unga wa Ngano", 5);
    world.insertProduct("b2", "Chumvi", 5);
    auto found = [&](const QString& text) {
      QStringList ids;
      for (const Product& p : awaitTask(world.repository().page({.search = text}, std::nullopt, 10))) ids << p.id;
      return ids;
    };
    QCOMPARE(found("sukari"), QStringList());
    QCOMPARE(found("kyela"), QStringList());
    QCOMPARE(found("ngano"), QStringList{"b1"});
    QCOMPARE(found("chumvi"), QStringList{"b2"});
  }

  // A product renamed is found by its new name only, through the index, whatever else the write
  // held: a product without a SKU renamed by the pull (its empty SKU written again as it was), or
  // by a write of its name alone.
  void theIndexFollowsARename_data() {
    QTest::addColumn<bool>("nameAlone");
    QTest::newRow("the pull's copy, no SKU") << false;
    QTest::newRow("the name written alone") << true;
  }
  void theIndexFollowsARename() {
    QFETCH(bool, nameAlone);
    InventoryWorld world;
    const LocalProductsCompanion stored{.id = QStringLiteral("p1"),
                                        .tenantId = QStringLiteral("t1"),
                                        .sku = QString(),
                                        .name = QStringLiteral("Sukari Azam"),
                                        .unit = QStringLiteral("pcs"),
                                        .sellingPrice = 1000.0,
                                        .isActive = true,
                                        .stockQuantity = 5.0};
    world.job([stored](DbJobContext& c) { query::insert(c, stored); });
    if (nameAlone) {
      world.job([](DbJobContext& c) {
        query::updateByKey(c, LocalProductsCompanion{.name = QStringLiteral("Mchele Pishori")}, QStringLiteral("p1"));
      });
    } else {
      Product renamed = InventoryRepository::mapProduct(*world.product(QStringLiteral("p1")));
      renamed.name = QStringLiteral("Mchele Pishori");
      awaitTask(world.repository().storeServerProduct(lastingSession(), renamed));
    }
    QCOMPARE(world.product(QStringLiteral("p1"))->sku, QString());
    auto found = [&](const QString& text) {
      QStringList ids;
      for (const Product& p : awaitTask(world.repository().page({.search = text}, std::nullopt, 10))) ids << p.id;
      return ids;
    };
    for (const char* text : {"azam", "pishori"})
      QVERIFY(world.job([text](DbJobContext& c) { return product_search::worthUsing(c, QString::fromLatin1(text)); }));
    QCOMPARE(found("azam"), QStringList());
    QCOMPARE(found("pishori"), QStringList{"p1"});
  }
};
ZORVEK_TEST(ProductSearchTest);

#include "test_product_search.moc"
