#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <chrono>

#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/sync_dao.h"
#include "database/query.h"
#include "database/stock_value_total.h"
#include "db_fixture.h"
#include "repositories/database_providers.h"
#include "repositories/local_data_owner.h"
#include "repositories/sync_repository.h"
#include "support/test_registry.h"
#include "utils/api_error.h"

namespace {

// One column as PRAGMA table_info reports it.
QString describeColumn(SQLite::Statement& st) {
  return QStringLiteral("%1 %2 notnull=%3 default=%4 pk=%5")
      .arg(QString::fromStdString(st.getColumn(1).getString()), QString::fromStdString(st.getColumn(2).getString()))
      .arg(st.getColumn(3).getInt())
      .arg(st.getColumn(4).isNull() ? QStringLiteral("-") : QString::fromStdString(st.getColumn(4).getString()))
      .arg(st.getColumn(5).getInt());
}

// Every table with its columns in stored order (by name when `byName`), read with a separate
// connection; the products' search index (a virtual table and its own tables) apart.
QStringList schemaOf(const QString& path, bool byName = false) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
  QStringList out;
  SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' "
                               "AND name NOT GLOB 'local_product_search*' ORDER BY name");
  while (tables.executeStep()) {
    const std::string name = tables.getColumn(0).getString();
    QStringList cols;
    SQLite::Statement info(db, "PRAGMA table_info(\"" + name + "\")");
    while (info.executeStep()) cols << describeColumn(info);
    if (byName) cols.sort();
    out << QString::fromStdString(name) + QStringLiteral(": ") + cols.join(QStringLiteral("; "));
  }
  return out;
}

int userVersion(const QString& path) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
  return db.execAndGet("PRAGMA user_version").getInt();
}

// A file as the application of `version` created it, with one row in each of its tables.
void buildOldFile(const QString& path, int version) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  for (const TableInfo* t : allTables())
    if (t->sinceVersion <= version) db.exec(t->createSql(version));
  db.exec("INSERT INTO local_customers (id, tenant_id, name) VALUES ('c1', 't1', 'Asha')");
  db.exec("INSERT INTO local_sale_order_items (id, sale_order_id, product_id, quantity, unit_price, line_total) "
          "VALUES ('i1', 'o1', 'p1', 2, 500, 1000)");
  db.exec("INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price, stock_quantity) "
          "VALUES ('p1', 't1', 'S1', 'Soap', 'pcs', 500, 7)");
  db.exec("INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, http_method, endpoint, payload_json, "
          "created_at, next_retry_at) VALUES ('op', 'customer', 'c1', 'POST', '/sales/customers', '{}', 1, 1)");
  db.exec("INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, http_method, endpoint, payload_json, "
          "status, created_at, next_retry_at) "
          "VALUES ('done', 'customer', 'c0', 'POST', '/sales/customers', '{}', 4, 1, 1)");
  if (version >= 2) db.exec("INSERT INTO local_staff_members (id, name, role) VALUES ('u1', 'Juma', 'cashier')");
  db.exec("PRAGMA user_version = " + std::to_string(version));
}

}  // namespace

class AppDatabaseTest : public QObject {
  Q_OBJECT
 private slots:
  void nothingIsOpenedBeforeTheFirstStatement() {
    DbFixture f;
    QVERIFY(!QFile::exists(f.path));
    f.db->syncDao();
    QVERIFY(!QFile::exists(f.path));
    QCOMPARE(DbFixture::await(f.db->syncDao().unresolvedCountForBranchSwitch()), 0);
    QVERIFY(QFile::exists(f.path));
  }

  void defaultFileLivesInTheDocumentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(AppDatabase::defaultPath(), docs + QStringLiteral("/zorvek.db"));
  }

  void newFileHasTheFourteenTablesAtVersion8() {
    DbFixture f;
    f.exec("SELECT 1");
    QCOMPARE(userVersion(f.path), 8);
    SQLite::Database db(f.path.toStdString(), SQLite::OPEN_READONLY);
    QStringList order;
    SQLite::Statement st(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' "
                             "AND name NOT GLOB 'local_product_search*' ORDER BY rowid");
    while (st.executeStep()) order << QString::fromStdString(st.getColumn(0).getString());
    // The versioned tables, then the stock value's two, made at every open like the indexes.
    QCOMPARE(order, QStringList({"local_customers", "local_sale_orders", "local_sale_order_items", "local_products",
                                 "local_product_categories", "local_stock_movements", "local_invoices",
                                 "local_expense_categories", "local_expenses", "local_tax_rates", "local_services",
                                 "sync_queue", "sync_meta", "local_staff_members", "local_stock_value",
                                 "local_stock_value_lines"}));
    // Beside them only the triggers that keep the products' search index and the stock value.
    QStringList triggers;
    SQLite::Statement others(db, "SELECT name FROM sqlite_master WHERE type IN ('view', 'trigger') ORDER BY name");
    while (others.executeStep()) triggers << QString::fromStdString(others.getColumn(0).getString());
    QCOMPARE(triggers, QStringList({"local_products_search_delete", "local_products_search_insert",
                                    "local_products_search_update", "local_stock_value_delete",
                                    "local_stock_value_insert", "local_stock_value_update"}));
  }

  // The indexes of the frequent reads are made at every open, on a new file and on one of any
  // earlier version, without touching the tables or the version; the reads use them.
  void indexesAreAddedAtOpenWithoutChangingTheSchema_data() {
    QTest::addColumn<int>("fromVersion");  // 0: a new file
    QTest::newRow("new file") << 0;
    QTest::newRow("version 1 file") << 1;
    QTest::newRow("version 6 file") << 6;
    QTest::newRow("version 7 file") << 7;
  }
  void indexesAreAddedAtOpenWithoutChangingTheSchema() {
    QFETCH(int, fromVersion);
    DbFixture f;
    if (fromVersion > 0) buildOldFile(f.path, fromVersion);
    f.exec("SELECT 1");
    DbFixture fresh;
    fresh.exec("SELECT 1");
    QCOMPARE(schemaOf(f.path, true), schemaOf(fresh.path, true));
    QCOMPARE(userVersion(f.path), AppDatabase::schemaVersion);
    // The products' search index holds the products the file had before it.
    const InventoryDao::ProductFilter soap{.search = QStringLiteral("SOA")};
    QCOMPARE(DbFixture::await(f.db->inventoryDao().countProducts(soap)), fromVersion > 0 ? 1 : 0);

    SQLite::Database db(f.path.toStdString(), SQLite::OPEN_READONLY);
    QStringList indexes;
    SQLite::Statement st(db, "SELECT tbl_name || '.' || name FROM sqlite_master WHERE type = 'index' "
                             "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY 1");
    while (st.executeStep()) indexes << QString::fromStdString(st.getColumn(0).getString());
    QCOMPARE(indexes, QStringList({"local_customers.idx_local_customers_name",
                                   "local_expenses.idx_local_expenses_category",
                                   "local_expenses.idx_local_expenses_incurred",
                                   "local_invoices.idx_local_invoices_list",
                                   "local_products.idx_local_products_expiry",
                                   "local_products.idx_local_products_inactive",
                                   "local_products.idx_local_products_list",
                                   "local_products.idx_local_products_low",
                                   "local_products.idx_local_products_out",
                                   "local_products.idx_local_products_stock",
                                   "local_sale_order_items.idx_local_sale_order_items_order",
                                   "local_sale_orders.idx_local_sale_orders_created",
                                   "local_sale_orders.idx_local_sale_orders_credit",
                                   "local_sale_orders.idx_local_sale_orders_list",
                                   "local_sale_orders.idx_local_sale_orders_sale_time",
                                   "local_sale_orders.idx_local_sale_orders_state",
                                   "local_sale_orders.idx_local_sale_orders_status",
                                   "local_services.idx_local_services_list",
                                   "sync_queue.idx_sync_queue_local_id", "sync_queue.idx_sync_queue_server_id",
                                   "sync_queue.idx_sync_queue_status_retry"}));

    auto plan = [&db](const std::string& sql) {
      SQLite::Statement explain(db, "EXPLAIN QUERY PLAN " + sql);
      QStringList steps;
      while (explain.executeStep()) steps << QString::fromStdString(explain.getColumn(3).getString());
      return steps.join(QStringLiteral(" / "));
    };
    const QString sales = plan(
        "SELECT SUM(total_amount), COUNT(*) FROM local_sale_orders WHERE COALESCE(ordered_at, created_at) "
        "BETWEEN 1 AND 2 AND lower(status) <> 'cancelled'");
    QVERIFY2(sales.contains("USING INDEX idx_local_sale_orders_sale_time"), qPrintable(sales));
    const QString newest = plan("SELECT * FROM local_sale_orders WHERE created_at IS NOT NULL "
                                "ORDER BY created_at DESC, id DESC LIMIT 5");
    QVERIFY2(newest.contains("idx_local_sale_orders_created") && !newest.contains("TEMP B-TREE"), qPrintable(newest));
    // The sales list's pages, after a dated row and among the undated ones: by the index, no sort.
    for (const char* where :
         {"COALESCE(created_at, ordered_at) IS NOT NULL AND (COALESCE(created_at, ordered_at), id) < (5, 'x') "
          "ORDER BY COALESCE(created_at, ordered_at) DESC, id DESC",
          "COALESCE(created_at, ordered_at) IS NULL AND id < 'x' ORDER BY id DESC"}) {
      const QString page = plan(std::string("SELECT * FROM local_sale_orders WHERE ") + where + " LIMIT 101");
      QVERIFY2(page.contains("idx_local_sale_orders_list") && !page.contains("TEMP B-TREE"), qPrintable(page));
    }
    // The sales tab's figures read index entries only, in the ranges they count; rows only for
    // today's orders, found by the list's time.
    const QString counts = plan(SalesDao::orderCountsSql());
    for (const QString& step : counts.split(QStringLiteral(" / "))) {
      if (!step.contains(QStringLiteral("local_sale_orders"))) continue;
      const bool today = step.startsWith(QStringLiteral("SEARCH")) && step.contains(QStringLiteral("idx_local_sale_orders_list"));
      QVERIFY2(step.contains(QStringLiteral("COVERING INDEX")) || today, qPrintable(counts));
    }
    for (const char* index : {"idx_local_sale_orders_state (<expr>=?)", "idx_local_sale_orders_state (<expr><?)",
                              "idx_local_sale_orders_state (<expr>>?)", "idx_local_sale_orders_credit (sale_type=?)"})
      QVERIFY2(counts.contains(QString::fromLatin1(index)), qPrintable(counts));
    // A completion finds the record's linked ids by the two id indexes, not among every completed write.
    const QString linked = plan(SyncDao::linkedIdsSql());
    QVERIFY2(linked.contains("idx_sync_queue_local_id") && linked.contains("idx_sync_queue_server_id") &&
                 !linked.contains("status_retry"),
             qPrintable(linked));
    const QString products = plan("SELECT * FROM local_products WHERE is_active = 1 AND (name, id) > ('a', 'b') "
                                  "ORDER BY name, id LIMIT 50");
    QVERIFY2(products.contains("idx_local_products_list") && !products.contains("TEMP B-TREE"), qPrintable(products));
    const QString chip = plan("SELECT * FROM local_products WHERE is_active = 1 AND category_id = 'c' AND "
                              "stock_quantity > 0 AND stock_quantity <= reorder_level ORDER BY name, id LIMIT 50");
    QVERIFY2(chip.contains("idx_local_products_list") && !chip.contains("TEMP B-TREE"), qPrintable(chip));
    const QString figures = plan("SELECT COUNT(*), SUM(stock_quantity <= 0) FROM local_products WHERE is_active = 1");
    QVERIFY2(figures.contains("COVERING INDEX idx_local_products_stock"), qPrintable(figures));
    // The catalog's figures: each count walks its own partial index, the whole table is counted
    // without a scan of its rows.
    const QString catalogFigures = plan(
        "SELECT (SELECT COUNT(*) FROM local_products) - (SELECT COUNT(*) FROM local_products WHERE is_active IS NOT 1), "
        "(SELECT COUNT(*) FROM local_products WHERE is_active = 1 AND stock_quantity > 0 AND stock_quantity <= "
        "reorder_level), (SELECT COUNT(*) FROM local_products WHERE is_active = 1 AND stock_quantity <= 0), "
        "(SELECT COUNT(*) FROM local_products WHERE is_active = 1 AND stock_quantity > 0 AND expiry_date IS NOT NULL "
        "AND expiry_date < 5)");
    for (const char* index : {"COVERING INDEX idx_local_products_inactive", "COVERING INDEX idx_local_products_low",
                              "COVERING INDEX idx_local_products_out", "COVERING INDEX idx_local_products_expiry"})
      QVERIFY2(catalogFigures.contains(index), qPrintable(catalogFigures));
    // Home's two counts, after every sale: each walks its own partial index.
    const QString attention = plan(InventoryDao::attentionCountsSql());
    for (const char* index : {"COVERING INDEX idx_local_products_low", "COVERING INDEX idx_local_products_expiry"})
      QVERIFY2(attention.contains(index), qPrintable(attention));
    // The expense list's pages, with and without a category and a date range, walk an index in order.
    for (const char* where : {"incurred_at IS NOT NULL AND (incurred_at, id) < (1, 'b')",
                              "incurred_at IS NOT NULL AND incurred_at >= 1 AND incurred_at <= 2",
                              "incurred_at IS NOT NULL AND category_id = 'c' AND (incurred_at, id) < (1, 'b')",
                              "incurred_at IS NULL AND category_id = 'c' AND id < 'b'"}) {
      const QString expenses =
          plan(std::string("SELECT * FROM local_expenses WHERE ") + where + " ORDER BY incurred_at DESC, id DESC LIMIT 5");
      QVERIFY2(expenses.contains("SEARCH local_expenses USING INDEX") && !expenses.contains("TEMP B-TREE"),
               qPrintable(expenses));
    }
  }

  // The catalog's figures count every class of product once, whatever index each count walks.
  void catalogFiguresCountEachClass() {
    DbFixture f;
    // (id, active, stock, reorder level, expiry in seconds); the expiry bound is 1000.
    f.exec(
        "INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price, is_active, stock_quantity, "
        "reorder_level, expiry_date) VALUES "
        "('low', 't', 's', 'n', 'u', 1, 1, 3, 3, NULL), "           // at the reorder level: low
        "('low-frac', 't', 's', 'n', 'u', 1, 1, 0.5, 0, NULL), "    // above 0, above a level of 0: none
        "('full', 't', 's', 'n', 'u', 1, 1, 3.5, 3, NULL), "        // above the level: none
        "('zero', 't', 's', 'n', 'u', 1, 1, 0, 3, 10), "            // out, and not expiring without stock
        "('minus', 't', 's', 'n', 'u', 1, 1, -2, 3, NULL), "        // out
        "('soon', 't', 's', 'n', 'u', 1, 1, 9, 3, 999), "           // expiring, not low
        "('low-soon', 't', 's', 'n', 'u', 1, 1, 1, 3, 0), "         // low and expiring
        "('at-bound', 't', 's', 'n', 'u', 1, 1, 9, 3, 1000), "      // the bound itself is not before it
        "('archived', 't', 's', 'n', 'u', 1, 0, 1, 3, 10), "        // counts nowhere
        "('archived-out', 't', 's', 'n', 'u', 1, 0, 0, 3, NULL)");
    auto figures = [&f] {
      return DbFixture::await(f.db->run([](DbJobContext& c) {
        return InventoryDao::productFiguresIn(c, QDateTime::fromSecsSinceEpoch(1000));
      }));
    };
    QCOMPARE(figures(), (InventoryDao::ProductFigures{.products = 8, .lowStock = 2, .outOfStock = 2, .expiring = 2}));
    // A write moves a product between classes; archiving takes it out of every count.
    f.exec("UPDATE local_products SET stock_quantity = 0 WHERE id = 'low'");
    f.exec("UPDATE local_products SET is_active = 0 WHERE id = 'soon'");
    QCOMPARE(figures(), (InventoryDao::ProductFigures{.products = 7, .lowStock = 1, .outOfStock = 3, .expiring = 1}));
  }

  // The stock value is kept as products change; an open that finds a trigger missing (a change
  // may have gone unnoted) counts it afresh, and rounds stocks stored before writes rounded them.
  void stockValueIsCountedAfreshWhenATriggerWasMissing() {
    DbFixture f;
    f.exec("INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price, cost_price, stock_quantity, "
           "reorder_level, is_active) VALUES ('a', 't', 's', 'n', 'u', 1, 0.335, 3, 0, 1), "
           "('b', 't', 's', 'n', 'u', 1, 2, 5, 0, 1), ('gone', 't', 's', 'n', 'u', 1, 9, 9, 0, 0)");
    auto value = [](AppDatabase& db) {
      return DbFixture::await(db.run([](DbJobContext& c) { return InventoryDao::stockValue(c); }));
    };
    QCOMPARE(value(*f.db), 11.01);
    f.db.reset();
    {
      SQLite::Database raw(f.path.toStdString(), SQLite::OPEN_READWRITE);
      raw.exec("DROP TRIGGER local_stock_value_update");
      raw.exec("UPDATE local_products SET cost_price = 3 WHERE id = 'b'");
      raw.exec("UPDATE local_products SET stock_quantity = 1.0 - 0.7 - 0.3 WHERE id = 'a'");  // 5.55e-17
    }
    f.db = std::make_unique<AppDatabase>(f.path);
    QCOMPARE(value(*f.db), 15.0);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'local_stock_value_update'"), 1);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM local_products WHERE stock_quantity = 0"), 1);
    // Kept again from here on.
    f.exec("UPDATE local_products SET stock_quantity = 4 WHERE id = 'b'");
    QCOMPARE(value(*f.db), 12.0);
  }

  // Each line goes to its nearest cent, kept as products change and counted afresh alike. In
  // doubles most such lines lie a hair under their cents (0.29 is 28.999999999999996 cents), so
  // a line cut to whole cents instead of rounded loses one.
  void stockValueLinesGoToTheNearestCent_data() {
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("line");  // the line to the nearest cent
    QTest::newRow("a fraction of a unit") << 0.29 << 1.0 << 0.29;
    QTest::newRow("a fraction of a unit at a whole price") << 0.29 << 100.0 << 29.0;
    QTest::newRow("a price with cents") << 1.0 << 1.15 << 1.15;
    QTest::newRow("both with fractions") << 2.3 << 1.1 << 2.53;
    QTest::newRow("half a cent, up") << 3.0 << 0.335 << 1.01;
  }
  void stockValueLinesGoToTheNearestCent() {
    QFETCH(double, stock);
    QFETCH(double, cost);
    QFETCH(double, line);
    DbFixture f;
    auto value = [&f] {
      return DbFixture::await(f.db->run([](DbJobContext& c) { return InventoryDao::stockValue(c); }));
    };
    // Beside a product whose line is whole, so the sum is not the line alone.
    f.exec(
        "INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price, cost_price, stock_quantity, "
        "reorder_level, is_active) VALUES ('whole', 't', 's', 'n', 'u', 1, 2, 5, 0, 1)");
    const std::string insert =
        "INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price, cost_price, stock_quantity, "
        "reorder_level, is_active) VALUES ('frac', 't', 's', 'n', 'u', 1, " +
        QByteArray::number(cost, 'g', 17).toStdString() + ", " + QByteArray::number(stock, 'g', 17).toStdString() +
        ", 0, 1)";
    f.exec(insert);
    QCOMPARE(value(), 10.0 + line);  // noted by the triggers
    f.exec("UPDATE local_products SET cost_price = 3 WHERE id = 'whole'");
    QCOMPARE(value(), 15.0 + line);  // the whole line changed, this one noted again as it was
    f.exec("DELETE FROM local_stock_value");
    QCOMPARE(value(), 15.0 + line);  // counted afresh over the products
  }

  void columnsAreDeclaredAsTheSchemaSays_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("services") << "local_services"
                              << "id TEXT notnull=1 default=- pk=1; tenant_id TEXT notnull=1 default=- pk=0; "
                                 "name TEXT notnull=1 default=- pk=0; price REAL notnull=1 default=0.0 pk=0; "
                                 "is_active INTEGER notnull=1 default=1 pk=0; created_at INTEGER notnull=0 default=- pk=0; "
                                 "updated_at INTEGER notnull=0 default=- pk=0; sync_status INTEGER notnull=1 default=0 pk=0";
    QTest::newRow("queue") << "sync_queue"
                           << "id INTEGER notnull=1 default=- pk=1; operation_id TEXT notnull=1 default=- pk=0; "
                              "branch_id TEXT notnull=0 default=- pk=0; entity_type TEXT notnull=1 default=- pk=0; "
                              "entity_local_id TEXT notnull=1 default=- pk=0; entity_server_id TEXT notnull=0 default=- pk=0; "
                              "http_method TEXT notnull=1 default=- pk=0; endpoint TEXT notnull=1 default=- pk=0; "
                              "payload_json TEXT notnull=1 default=- pk=0; attempt_count INTEGER notnull=1 default=0 pk=0; "
                              "status INTEGER notnull=1 default=0 pk=0; error_message TEXT notnull=0 default=- pk=0; "
                              "created_at INTEGER notnull=1 default=- pk=0; next_retry_at INTEGER notnull=1 default=- pk=0; "
                              "sent_at INTEGER notnull=0 default=- pk=0";
    QTest::newRow("meta") << "sync_meta"
                          << "entity TEXT notnull=1 default=- pk=1; last_pulled_at INTEGER notnull=0 default=- pk=0";
    QTest::newRow("staff") << "local_staff_members"
                           << "id TEXT notnull=1 default=- pk=1; name TEXT notnull=1 default=- pk=0; "
                              "email TEXT notnull=0 default=- pk=0; phone_number TEXT notnull=0 default=- pk=0; "
                              "staff_id TEXT notnull=0 default=- pk=0; branch_id TEXT notnull=0 default=- pk=0; "
                              "role TEXT notnull=1 default=- pk=0; is_active INTEGER notnull=1 default=1 pk=0; "
                              "must_change_password INTEGER notnull=1 default=0 pk=0; "
                              "updated_at INTEGER notnull=0 default=- pk=0";
  }
  void columnsAreDeclaredAsTheSchemaSays() {
    QFETCH(QString, table);
    QFETCH(QString, columns);
    DbFixture f;
    f.exec("SELECT 1");
    const QStringList schema = schemaOf(f.path);
    const QString prefix = table + QStringLiteral(": ");
    auto it = std::find_if(schema.begin(), schema.end(), [&](const QString& s) { return s.startsWith(prefix); });
    QVERIFY(it != schema.end());
    QCOMPARE(it->mid(prefix.size()), columns);
  }

  void everyTableHasItsDeclaredColumnsAndChecks() {
    DbFixture f;
    f.exec("SELECT 1");
    const QStringList schema = schemaOf(f.path);
    QCOMPARE(schema.size(), 14 + 2);  // and the stock value's two, made at every open
    // Column counts per table, and the defaults that are not 0/1.
    const QMap<QString, int> counts{{"local_stock_value", 2}, {"local_stock_value_lines", 3}, {"local_customers", 11}, {"local_sale_orders", 19}, {"local_sale_order_items", 10},
                                    {"local_products", 15},  {"local_product_categories", 4}, {"local_stock_movements", 11},
                                    {"local_invoices", 13},  {"local_expense_categories", 5}, {"local_expenses", 11},
                                    {"local_tax_rates", 7},  {"local_services", 8},  {"sync_queue", 15},
                                    {"sync_meta", 2},        {"local_staff_members", 10}};
    for (const QString& line : schema) {
      const QString name = line.section(QStringLiteral(": "), 0, 0);
      QCOMPARE(line.section(QStringLiteral(": "), 1).split(QStringLiteral("; ")).size(), counts.value(name));
    }
    QVERIFY(schema.join('\n').contains("sale_type TEXT notnull=1 default='cash' pk=0"));
    // Booleans carry their CHECK; nothing else is checked.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             f.exec("INSERT INTO local_tax_rates (id, tenant_id, name, rate, is_default) "
                                    "VALUES ('r', 't', 'VAT', 18, 3)"));
  }

  void upgradesEveryEarlierVersionToTodaysSchema_data() {
    QTest::addColumn<int>("version");
    for (int v = 1; v <= 7; ++v) QTest::addRow("from %d", v) << v;
  }
  void upgradesEveryEarlierVersionToTodaysSchema() {
    QFETCH(int, version);
    TempDir dir;
    const QString fresh = dir.file("fresh.db"), old = dir.file("old.db");
    {
      AppDatabase db(fresh);
      DbFixture::await(db.syncDao().unresolvedCountForBranchSwitch());
    }
    buildOldFile(old, version);
    {
      AppDatabase db(old);
      // Rows survive; new columns start as NULL.
      QCOMPARE(DbFixture::await(db.syncDao().unresolvedCountForBranchSwitch()), 1);
      const auto items = DbFixture::await(db.run([](DbJobContext& c) {
        return query::select<LocalSaleOrderItem>(c);
      }));
      QCOMPARE(items.size(), size_t(1));
      QCOMPARE(items[0].lineTotal, 1000.0);
      QVERIFY(!items[0].serviceId && !items[0].productUnit);
      const auto product = DbFixture::await(db.run([](DbJobContext& c) {
        return query::selectByKey<LocalProduct>(c, QStringLiteral("p1"));
      }));
      QCOMPARE(product->stockQuantity, 7.0);
      QVERIFY(!product->expiryDate);
      // A queued write of an earlier version may have been sent: it counts as sent, unless it was
      // accepted already.
      const auto queue = DbFixture::await(db.run([](DbJobContext& c) {
        return query::select<SyncQueueData>(c, "ORDER BY \"id\"");
      }));
      QCOMPARE(queue.size(), size_t(2));
      QCOMPARE(queue[0].sentAt, std::optional(queue[0].createdAt));
      QCOMPARE(queue[1].sentAt, std::nullopt);
    }
    QCOMPARE(userVersion(old), 8);
    // Added columns stand last in the stored table, so compare the columns by name.
    QCOMPARE(schemaOf(old, true), schemaOf(fresh, true));
  }

  void interruptedUpgradeKeepsAConsistentEarlierVersion() {
    TempDir dir;
    const QString path = dir.file("old.db");
    buildOldFile(path, 1);
    {
      AppDatabase::Options options;
      options.beforeUpgradeCommit = [](int v) {
        if (v == 4) throw std::runtime_error("power cut");
      };
      AppDatabase db(path, options);
      QVERIFY_THROWS_EXCEPTION(std::runtime_error, DbFixture::await(db.syncDao().getPendingItems()));
      // The failure is final for this run: later statements fail the same way.
      try {
        DbFixture::await(db.syncDao().getPendingItems());
        QFAIL("statement ran on a database that failed to open");
      } catch (const std::runtime_error& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("power cut"));
      }
    }
    QCOMPARE(userVersion(path), 3);
    {
      SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
      QVERIFY(!raw.tableExists("local_services"));
      QVERIFY(raw.tableExists("local_staff_members"));
    }
    {
      AppDatabase db(path);  // the next start goes on from version 3
      QCOMPARE(DbFixture::await(db.syncDao().getPendingItems()).size(), size_t(1));
    }
    QCOMPARE(userVersion(path), 8);
  }

  void newerVersionRunsNoStep() {
    TempDir dir;
    const QString path = dir.file("new.db");
    {
      SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      raw.exec(SyncQueueTable::info().createSql(7));
      raw.exec("PRAGMA user_version = 9");
    }
    AppDatabase db(path);
    QCOMPARE(DbFixture::await(db.syncDao().unresolvedCountForBranchSwitch()), 0);
    QCOMPARE(userVersion(path), 9);
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    QVERIFY(!raw.tableExists("local_services"));
  }

  void fileThatIsNotADatabaseFailsClearlyAndStaysUntouched() {
    TempDir dir;
    const QString path = dir.file("zorvek.db");
    QByteArray junk(8192, 'x');
    junk.prepend("these are not the pages you are looking for");
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(junk);
    }
    {
      AppDatabase db(path);
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          DbFixture::await(db.syncDao().getPendingItems());
          QFAIL("opened a file that is not a database");
        } catch (const std::runtime_error& e) {
          const QString text = QString::fromUtf8(e.what());
          QVERIFY2(text.contains("Could not open the local database") && text.contains("not a database"), e.what());
        }
      }
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), junk);
  }

  void wipeEmptiesEveryTableAndQueueIdsKeepRising() {
    DbFixture f;
    DbFixture::await(f.db->wipeAllLocalData());  // an empty database wipes fine
    seedEveryTable(f);
    DbFixture::await(f.db->wipeAllLocalData());
    QCOMPARE(rowCounts(f), QList<qint64>(14, 0));
    QVERIFY(!DbFixture::await(f.db->syncDao().getLastPulledAt()));
    f.exec(kQueueInsert);
    QCOMPARE(f.scalar("SELECT MIN(id) FROM sync_queue"), 3);  // two rows had ids 1 and 2
  }

  void wipeThatFailsMidwayLeavesEveryTableAsItWas() {
    DbFixture f;
    seedEveryTable(f);
    f.exec("CREATE TRIGGER refuse BEFORE DELETE ON sync_queue BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QVERIFY_THROWS_EXCEPTION(std::exception, DbFixture::await(f.db->wipeAllLocalData()));
    QList<qint64> expected(14, 1);
    expected[11] = 2;  // sync_queue
    QCOMPARE(rowCounts(f), expected);
  }

  // Another program (the shop-fill script, a backup) writes to the file while the app runs: no
  // read of the app may stay open after its job, or that write waits for as long as the app runs.
  void noReadStaysOpenAfterItsJob_data() {
    QTest::addColumn<QString>("read");
    QTest::newRow("first row of many") << "first row";
    QTest::newRow("job that throws mid-read") << "throws";
    QTest::newRow("the data owner's mark") << "owner";
  }
  void noReadStaysOpenAfterItsJob() {
    QFETCH(QString, read);
    DbFixture f;
    f.exec("INSERT INTO sync_meta (entity) VALUES ('a'), ('b'), ('c')");
    if (read == QLatin1String("owner")) {
      DbFixture::await(LocalDataOwner(*f.db).record({"t-1", "u-1"}));
      QCOMPARE(DbFixture::await(LocalDataOwner(*f.db).owner()), (DataOwnerIds{"t-1", "u-1"}));
    } else {
      const bool throws = read == QLatin1String("throws");
      auto job = [throws](DbJobContext& c) {
        auto& st = c.prepare("SELECT entity FROM sync_meta ORDER BY entity");
        if (!st.executeStep()) throw std::logic_error("no first row");
        if (throws) throw std::runtime_error("stopped mid-read");
      };
      try {
        DbFixture::await(f.db->run(job));
      } catch (const std::runtime_error&) {
        QVERIFY(throws);
      }
    }

    SQLite::Database other(f.path.toStdString(), SQLite::OPEN_READWRITE);  // no busy wait: a lock fails at once
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO sync_meta (entity) VALUES ('from another program')");
    other.exec("COMMIT");
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM sync_meta WHERE entity = 'from another program'"), 1);
  }

  // Another program holds the whole file (while it commits a write) when the app first opens
  // it, past the wait: that job fails in the app's words, and the next one, once the file is
  // free, opens it.
  void fileHeldAtTheFirstOpenOpensOnceFree() {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("zorvek.db"));
    DbFixture::await(AppDatabase(path).run([](DbJobContext&) {}));  // the schema is made
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    AppDatabase::Options options;
    options.busyTimeout = std::chrono::milliseconds(50);
    AppDatabase db(path, options);
    auto count = [](DbJobContext& c) { return c.db.execAndGet("SELECT COUNT(*) FROM sync_meta").getInt(); };
    QString refusal;
    try {
      DbFixture::await(db.run(count));
    } catch (const std::exception& e) {
      refusal = ApiError::message(e);
    }
    QCOMPARE(refusal, ApiError::busyFileText());
    other.exec("ROLLBACK");
    QCOMPARE(DbFixture::await(db.run(count)), 0);
  }

  // A job that leaves a transaction open fails, nothing of it stays, and the file is free for
  // another program: a transaction whose COMMIT a busy file refused ends with its job.
  void aJobLeavesNoTransactionOpen() {
    DbFixture f;
    QString failure;
    try {
      f.exec("BEGIN IMMEDIATE; INSERT INTO sync_meta (entity) VALUES ('left open')");
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    QCOMPARE(failure, QString("A database job left its transaction open"));
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM sync_meta WHERE entity = 'left open'"), 0);
    SQLite::Database other(f.path.toStdString(), SQLite::OPEN_READWRITE);  // no busy wait: a lock fails at once
    other.exec("BEGIN IMMEDIATE");
    other.exec("ROLLBACK");
  }

  void providersShareTheOneDatabase() {
    TempDir dir;
    ProviderContainer container;
    container.overrideProvider(appDatabaseProvider,
                               [&](ProviderContainer&) { return std::make_shared<AppDatabase>(dir.file("p.db")); });
    AppDatabase& db = container.read(appDatabaseProvider);
    QCOMPARE(&container.read(syncDaoProvider), &db.syncDao());
    QCOMPARE(&container.read(syncDaoProvider), &container.read(syncDaoProvider));
    QCOMPARE(&container.read(salesDaoProvider), &db.salesDao());
    QCOMPARE(&container.read(inventoryDaoProvider), &db.inventoryDao());
    QCOMPARE(&container.read(accountingDaoProvider), &db.accountingDao());
    QCOMPARE(&container.read(servicesDaoProvider), &db.servicesDao());
    QCOMPARE(&container.read(staffDaoProvider), &db.staffDao());
  }

 private:
  static constexpr const char* kQueueInsert =
      "INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, http_method, endpoint, payload_json, "
      "created_at, next_retry_at) VALUES ('op', 'customer', 'c1', 'POST', '/sales/customers', '{}', 1, 1)";

  // One row in every table (two in the queue).
  static void seedEveryTable(DbFixture& f) {
    for (const char* sql : {
             "INSERT INTO local_customers (id, tenant_id, name) VALUES ('c', 't', 'n')",
             "INSERT INTO local_sale_orders (id, tenant_id, status, total_amount) VALUES ('o', 't', 'completed', 1)",
             "INSERT INTO local_sale_order_items (id, sale_order_id, quantity, unit_price, line_total) "
             "VALUES ('i', 'o', 1, 1, 1)",
             "INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price) VALUES ('p','t','s','n','u',1)",
             "INSERT INTO local_product_categories (id, tenant_id, name) VALUES ('pc', 't', 'n')",
             "INSERT INTO local_stock_movements (id, tenant_id, product_id, movement_type, quantity, moved_at) "
             "VALUES ('m', 't', 'p', 'in', 1, 1)",
             "INSERT INTO local_invoices (id, tenant_id, status, amount_due) VALUES ('v', 't', 'issued', 1)",
             "INSERT INTO local_expense_categories (id, tenant_id, name) VALUES ('ec', 't', 'n')",
             "INSERT INTO local_expenses (id, tenant_id, description, amount) VALUES ('e', 't', 'd', 1)",
             "INSERT INTO local_tax_rates (id, tenant_id, name, rate) VALUES ('r', 't', 'VAT', 18)",
             "INSERT INTO local_services (id, tenant_id, name) VALUES ('s', 't', 'n')", kQueueInsert, kQueueInsert,
             "INSERT INTO sync_meta (entity, last_pulled_at) VALUES ('global', 1)",
             "INSERT INTO local_staff_members (id, name, role) VALUES ('u', 'n', 'r')"})
      f.exec(sql);
  }

  static QList<qint64> rowCounts(DbFixture& f) {
    QList<qint64> counts;
    for (const TableInfo* t : allTables()) counts << f.scalar(std::string("SELECT COUNT(*) FROM \"") + t->name + "\"");
    return counts;
  }
};

ZORVEK_TEST(AppDatabaseTest);

#include "test_app_database.moc"
