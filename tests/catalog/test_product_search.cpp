#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

#include "database/daos/unchecked_writes.h"
#include "database/product_search.h"
#include "inventory_world.h"
#include "support/lock_watch.h"
#include "support/test_registry.h"

namespace {

// A catalog large enough that its index is built in steps, and that a page of one text is found
// by either of the search's two readers: names in several scripts and cases (the lower-case brand
// sorts after every capital, so its products all come last), a double quote, SKUs that hold
// letters too, a word at the end of 19 names of 20, and inactive products.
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
    for (int i = 0; i < 5600; ++i) {
      items << Item{QStringLiteral("p%1").arg(i),
                    QStringLiteral("%1 %2 %3%4")
                        .arg(brands[i % brands.size()], goods[(i / 3) % goods.size()], sizes[(i / 7) % sizes.size()],
                             i % 20 ? QStringLiteral(" duka") : QString()),
                    i % 13 ? QStringLiteral("SKU-%1").arg(i, 5, 10, QLatin1Char('0')) : QStringLiteral("Ab-%1").arg(i),
                    i % 3 ? QStringLiteral("c2") : QStringLiteral("c1"), i % 11 != 0};
    }
  }

  static LocalProductsCompanion row(const Item& item) {
    return LocalProductsCompanion{.id = item.id,
                                  .tenantId = QStringLiteral("t1"),
                                  .categoryId = item.category,
                                  .sku = item.sku,
                                  .name = item.name,
                                  .unit = QStringLiteral("pcs"),
                                  .sellingPrice = 1000.0,
                                  .isActive = item.active,
                                  .stockQuantity = 5.0};
  }

  // A few products one by one, then the rest in one batch, as a first pull stores them: the
  // batch is stored into search bands drawn for it, the few indexed again by those.
  void store(InventoryWorld& w) const {
    w.job([this](DbJobContext& c) {
      for (qsizetype i = 0; i < 300; ++i) query::insert(c, row(items[i]));
    });
    std::vector<LocalProductsCompanion> batch;
    for (qsizetype i = 300; i < items.size(); ++i) batch.push_back(row(items[i]));
    awaitTask(UncheckedWrites::upsertProducts(w.db().inventoryDao(), std::move(batch)));
  }

  // Changes made through the application, kept here too.
  void rename(InventoryWorld& w, const QString& id, const QString& name) {
    for (Item& item : items)
      if (item.id == id) item.name = name;
    w.job([id, name](DbJobContext& c) { query::updateByKey(c, LocalProductsCompanion{.name = name}, id); });
  }
  void remove(InventoryWorld& w, const QString& id) {
    items.removeIf([&id](const Item& item) { return item.id == id; });
    w.exec("DELETE FROM local_products WHERE id = '" + id.toStdString() + "'");
  }
  void add(InventoryWorld& w, const Item& item) {
    items << item;
    w.job([item](DbJobContext& c) { query::insert(c, row(item)); });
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

// Every product a search finds, read page after page of `pageSize`.
QStringList searchAll(InventoryWorld& w, const InventoryDao::ProductFilter& filter, int pageSize) {
  QStringList found;
  std::optional<InventoryDao::ProductKey> after;
  for (;;) {
    const QList<Product> page = awaitTask(w.repository().page(filter, after, pageSize));
    for (const Product& p : page) found << p.id;
    if (page.size() < pageSize) return found;
    after = InventoryRepository::pageKey(page.last());
  }
}

// Texts of every kind: held by few products or by most, spread over the list or all at its end,
// too short for a trigram, in other scripts and cases, held by none.
const QStringList kTexts{"ÉLIMU", "ωμέγα", "ЧАЙНИК", "STRAßE", "gar 1k", "sku-0012", "5\" nd", "zzzq", "DUKA", "zebra",
                         "ab",    "Ω",     "qq",     "z",      "u",      "ka",       "Z"};

// Each text finds, in list order and in the count, what the rule finds.
void compareWithTheRule(InventoryWorld& w, const Fixture& fixture, int pageSize = 100) {
  for (const QString& search : kTexts) {
    const QStringList expected = fixture.expected(search, std::nullopt);
    const InventoryDao::ProductFilter filter{.search = search};
    QVERIFY2(searchAll(w, filter, pageSize) == expected, qPrintable(search));
    QVERIFY2(awaitTask(w.repository().count(filter)) == int(expected.size()), qPrintable(search));
  }
}

bool indexComplete(InventoryWorld& w) {
  return w.job([](DbJobContext& c) { return product_search::isComplete(c.db); });
}

// How many products are noted as written and wait to be taken into the index.
int noted(InventoryWorld& w) {
  return w.job(
      [](DbJobContext& c) { return c.db.execAndGet("SELECT COUNT(*) FROM local_product_search_pending").getInt(); });
}

// The file as the previous version left it: the index of trigrams with their positions and a copy
// of the texts, its three triggers, every product in it.
void makePreviousVersionsIndex(InventoryWorld& w) {
  w.job([](DbJobContext& c) {
    c.transaction([&] {
      product_search::drop(c.db);
      c.db.exec("CREATE VIRTUAL TABLE \"local_product_search\" USING fts5(\"name\", \"sku\", "
                "tokenize = 'trigram case_sensitive 1')");
      c.db.exec("CREATE TRIGGER \"local_products_search_insert\" AFTER INSERT ON \"local_products\" BEGIN "
                "DELETE FROM \"local_product_search\" WHERE rowid = new.rowid; "
                "INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
                "VALUES (new.rowid, fold_case(new.\"name\"), fold_case(new.\"sku\")); END");
      c.db.exec("CREATE TRIGGER \"local_products_search_update\" AFTER UPDATE OF \"name\", \"sku\" ON "
                "\"local_products\" WHEN old.\"name\" IS NOT new.\"name\" OR old.\"sku\" IS NOT new.\"sku\" BEGIN "
                "DELETE FROM \"local_product_search\" WHERE rowid = new.rowid; "
                "INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
                "VALUES (new.rowid, fold_case(new.\"name\"), fold_case(new.\"sku\")); END");
      c.db.exec("CREATE TRIGGER \"local_products_search_delete\" AFTER DELETE ON \"local_products\" BEGIN "
                "DELETE FROM \"local_product_search\" WHERE rowid = old.rowid; END");
      c.db.exec("INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
                "SELECT rowid, fold_case(\"name\"), fold_case(\"sku\") FROM \"local_products\"");
    });
  });
}

// A restart over the same file whose database builds no index by itself.
void reopenWithoutBuilder(InventoryWorld& w) {
  w.open();
  const QString file = w.path;
  w.container->overrideProvider(appDatabaseProvider, [file](ProviderContainer&) {
    return std::make_shared<AppDatabase>(file, AppDatabase::Options{.buildSearchIndex = false});
  });
}

}  // namespace

class ProductSearchTest : public QObject {
  Q_OBJECT

  Fixture fixture;
  std::unique_ptr<InventoryWorld> w;

 private slots:
  void initTestCase() {
    w = std::make_unique<InventoryWorld>();
    fixture.store(*w);
    // The searches below read the index band after band.
    QVERIFY(w->job([](DbJobContext& c) {
      return c.db.execAndGet("SELECT COUNT(*) FROM local_product_search_bands").getInt();
    }) > 10);
  }
  void cleanupTestCase() { w.reset(); }

  // Every search finds, page after page and in the count, exactly what the rule finds, in list
  // order, whichever of the two readers answers: the list order (texts most products hold, one
  // letter) or the index (few products, or many that all come last), with a filter beside it,
  // in pages of the catalog's size and in short ones that end amid the products of one name.
  void searchFindsWhatTheRuleFinds_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("category");  // empty: any
    QTest::newRow("capital accent") << "ÉLIMU"
                                    << "";
    QTest::newRow("small greek") << "ωμέγα"
                                 << "";
    QTest::newRow("capital cyrillic") << "ЧАЙНИК"
                                      << "";
    QTest::newRow("sharp s") << "STRAßE"
                             << "";
    QTest::newRow("middle of a name") << "gar 1k"
                                      << "";
    QTest::newRow("sku in another case") << "sku-0012"
                                         << "";
    QTest::newRow("double quote") << "5\" nd"
                                  << "";
    QTest::newRow("with a category") << "rice"
                                     << "c1";
    QTest::newRow("no match") << "zzzq"
                              << "";
    QTest::newRow("held by most products") << "DUKA"
                                           << "";
    QTest::newRow("many, all at the end") << "zebra"
                                          << "";
    QTest::newRow("many at the end, a category") << "zebra"
                                                 << "c1";
    QTest::newRow("two characters") << "ab"
                                    << "";
    QTest::newRow("two, held by many") << "ka"
                                       << "";
    QTest::newRow("two, at the end of names") << "ka"
                                              << "c2";
    QTest::newRow("one character") << "Ω"
                                   << "";
    QTest::newRow("one letter, most products") << "u"
                                               << "";
    QTest::newRow("one letter, at the end") << "z"
                                            << "";
    QTest::newRow("no match, short") << "qq"
                                     << "";
  }
  void searchFindsWhatTheRuleFinds() {
    QFETCH(QString, search);
    QFETCH(QString, category);
    const std::optional<QString> categoryId = category.isEmpty() ? std::nullopt : std::optional(category);
    const InventoryDao::ProductFilter filter{.categoryId = categoryId, .search = search};
    const QStringList expected = fixture.expected(search, categoryId);
    QCOMPARE(searchAll(*w, filter, 100), expected);
    QCOMPARE(searchAll(*w, filter, 7), expected);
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
    // Products before it in list order, more than the list reader takes in a turn: the index
    // answers the searches below, not the list.
    world.job([stored](DbJobContext& c) {
      query::insert(c, stored);
      for (int i = 0; i < 400; ++i) {
        LocalProductsCompanion other = stored;
        other.id = QStringLiteral("b%1").arg(i);
        other.name = QStringLiteral("Bidhaa %1").arg(i, 3, 10, QLatin1Char('0'));
        query::insert(c, other);
      }
    });
    // In the index and no longer noted: only the rename itself can tell the index of it.
    world.job([](DbJobContext& c) { product_search::catchUpAll(c.db); });
    QCOMPARE(noted(world), 0);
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
    // Found alike while the write waits to be taken into the index and once it is.
    QCOMPARE(found("azam"), QStringList());
    QCOMPARE(found("pishori"), QStringList{"p1"});
    world.job([](DbJobContext& c) { product_search::catchUpAll(c.db); });
    QVERIFY(world.job([](DbJobContext& c) { return product_search::isCaughtUp(c.db); }));
    QCOMPARE(found("azam"), QStringList());
    QCOMPARE(found("pishori"), QStringList{"p1"});
  }

  // The index's own writes wait for a file another program holds, as every other write does:
  // the catch-up meets the file held, waits, and takes the product in once it is free.
  void theIndexWaitsForABusyFile() {
    LockWatch locks;  // before the world: its file is opened through the watch
    InventoryWorld world;
    reopenWithoutBuilder(world);
    world.insertProduct("a1", "Sukari Azam", 5);
    QCOMPARE(noted(world), 1);
    SQLite::Database other(world.path.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    std::atomic<bool> held{true};
    locks.onRefusal([&other, &held] {
      if (held.exchange(false)) other.exec("ROLLBACK");
    });
    QString failure;
    try {
      QVERIFY(world.job([](DbJobContext& c) { return product_search::catchUp(c.db, 100); }));
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    QCOMPARE(failure, QString());
    QVERIFY(locks.refusals() > 0);
    QVERIFY(!held.load());
    QCOMPARE(noted(world), 0);
  }

  // The first start after the update: the previous version's index gives way to a new one, which
  // is filled step by step. Before, during and after the build, with products written meanwhile
  // on both sides of the build's mark, every search finds what the rule finds.
  void aPreviousVersionsFileIsSearchedAlikeDuringAndAfterTheBuild() {
    Fixture mine;
    InventoryWorld world;
    mine.store(world);
    makePreviousVersionsIndex(world);
    reopenWithoutBuilder(world);
    QVERIFY(!indexComplete(world));  // more products than the open builds at once
    compareWithTheRule(world, mine);

    // Written before any step: nothing of it is in the index yet.
    mine.rename(world, "p1", "Kiboko 1kg");
    mine.add(world, {"p-new", "Kiboko mpya", "KIB-1", "c1", true});
    QVERIFY(!world.job([](DbJobContext& c) { return product_search::buildStep(c.db, 1000); }));
    // Written with the mark past the first thousand rows: p5 and p10 are indexed, p4000 and p4500
    // wait for their step.
    mine.rename(world, "p5", "Kiboko 5 zebra");
    mine.rename(world, "p4000", "Kiboko 4000");
    mine.remove(world, "p10");
    mine.remove(world, "p4500");
    compareWithTheRule(world, mine, 13);

    while (!world.job([](DbJobContext& c) { return product_search::buildStep(c.db, 1000); })) {
    }
    QVERIFY(indexComplete(world));
    // The index holds every product; those written during the build wait to be taken in.
    compareWithTheRule(world, mine);
    auto catchUp = [&world] { world.job([](DbJobContext& c) { product_search::catchUpAll(c.db); }); };
    catchUp();
    const QStringList kiboko{"kiboko", "KIB", "ki", "kiboko 4"};
    for (const QString& text : kiboko) QCOMPARE(searchAll(world, {.search = text}, 100), mine.expected(text, {}));
    compareWithTheRule(world, mine, 13);

    // Later writes are noted, found before the index takes them in and after: a product renamed
    // from the first band to the last, one renamed the other way, one removed, one added.
    mine.rename(world, "p4000", "zebra Chui 4000");
    mine.rename(world, "p8", "Azam Chui 8");
    mine.remove(world, "p17");
    mine.add(world, {"p-late", "Chui mdogo", "CH-2", "c2", true});
    const QStringList chui{"chui", "CHUI 4", "zebra", "azam", "kiboko 4", "ch"};
    for (const QString& text : chui) QCOMPARE(searchAll(world, {.search = text}, 100), mine.expected(text, {}));
    catchUp();
    for (const QString& text : chui) QCOMPARE(searchAll(world, {.search = text}, 100), mine.expected(text, {}));
    compareWithTheRule(world, mine);
  }

  // A batch over a complete index, adding products and renaming stored ones (and writing one
  // again as it was): every search finds what the rule finds once it is stored, with nothing left
  // waiting. A batch refused part way keeps what it stored before the refusal; those products are
  // found too, and the build takes them into the index.
  void aBatchIsFoundAsItIsStored() {
    Fixture mine;
    InventoryWorld world;
    mine.store(world);
    auto caughtUp = [&world] { return world.job([](DbJobContext& c) { return product_search::isCaughtUp(c.db); }); };
    QVERIFY(caughtUp());
    auto renamed = [&mine](const QString& id, const QString& name) {
      for (Fixture::Item& item : mine.items)
        if (item.id == id) {
          if (!name.isEmpty()) item.name = name;
          return Fixture::row(item);
        }
      return LocalProductsCompanion{};
    };
    auto added = [&mine](const QString& id, const QString& name) {
      mine.items << Fixture::Item{id, name, QStringLiteral("KB-") + id, QStringLiteral("c1"), true};
      return Fixture::row(mine.items.last());
    };
    std::vector<LocalProductsCompanion> batch;
    for (int i = 0; i < 40; ++i) batch.push_back(added(QStringLiteral("b%1").arg(i), QStringLiteral("Kiboko %1").arg(i)));
    batch.push_back(renamed(QStringLiteral("p5"), QStringLiteral("Kiboko 5 zebra")));
    batch.push_back(renamed(QStringLiteral("p4000"), QStringLiteral("Azam Kiboko 4000")));
    batch.push_back(renamed(QStringLiteral("p7"), {}));
    awaitTask(UncheckedWrites::upsertProducts(world.db().inventoryDao(), std::move(batch)));
    QVERIFY(caughtUp());
    const QStringList texts{"kiboko", "KB-b", "zebra", "azam", "kiboko 4", "ki"};
    for (const QString& text : texts) QCOMPARE(searchAll(world, {.search = text}, 100), mine.expected(text, {}));
    compareWithTheRule(world, mine);

    std::vector<LocalProductsCompanion> refused{added(QStringLiteral("t1"), QStringLiteral("Twiga 1")),
                                                renamed(QStringLiteral("p9"), QStringLiteral("Twiga 9")),
                                                LocalProductsCompanion{.name = QStringLiteral("Twiga without an id")}};
    bool threw = false;
    try {
      awaitTask(world.db().inventoryDao().upsertProductsRespectingDirty(lastingSession(), std::move(refused)));
    } catch (const std::exception&) {
      threw = true;
    }
    QVERIFY(threw);
    const QStringList twiga{"twiga", "TWIGA 9", "tw", "kiboko"};
    for (const QString& text : twiga) QCOMPARE(searchAll(world, {.search = text}, 100), mine.expected(text, {}));
    while (!world.job([](DbJobContext& c) { return product_search::buildStep(c.db, 1000); })) {
    }
    world.job([](DbJobContext& c) { product_search::catchUpAll(c.db); });
    QVERIFY(caughtUp());
    for (const QString& text : twiga) QCOMPARE(searchAll(world, {.search = text}, 100), mine.expected(text, {}));
    compareWithTheRule(world, mine);
  }

  // Left to itself, the database fills the new index in the background after it opens.
  void theDatabaseBuildsTheIndexAfterItOpens() {
    Fixture mine;
    InventoryWorld world;
    mine.store(world);
    makePreviousVersionsIndex(world);
    world.open();
    QVERIFY(waitUntil([&world] { return indexComplete(world); }));
    compareWithTheRule(world, mine);
  }
};
ZORVEK_TEST(ProductSearchTest);

#include "test_product_search.moc"
