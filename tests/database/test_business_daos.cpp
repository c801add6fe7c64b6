/*
 * Runs the inventory, sales, services, staff and accounting DAOs against a fresh DbFixture
 * database in each test slot, blocking on every returned job with DbFixture::await so that each
 * assertion sees the finished write. Helpers in the anonymous namespace build product rows and
 * reduce result lists to names or ids, so ordering can be compared as one QStringList. Slots
 * ending in _data feed rows to the Qt Test slot of the same name. Watches are polled with
 * waitUntil, and their emission counts show which writes re-ran them.
 */
#include <QTest>

#include <cmath>

#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/services_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/unchecked_writes.h"
#include "database/query.h"
#include "db_fixture.h"
#include "support/test_registry.h"

namespace {

// Every product gets tenant "t1", SKU "SKU-" plus the id, unit "pcs" and price 500; tests then set
// stock, dirty flag and time themselves.
LocalProductsCompanion product(const QString& id, const QString& name = QStringLiteral("Soap")) {
  return {.id = id, .tenantId = QStringLiteral("t1"), .sku = QStringLiteral("SKU-") + id, .name = name,
          .unit = QStringLiteral("pcs"), .sellingPrice = 500.0};
}

// Keeps the DAO's row order, so comparing the result also checks how the DAO sorted.
template <class Row>
QStringList names(const std::vector<Row>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.name;
  return out;
}

template <class Row>
QStringList ids(const std::vector<Row>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.id;
  return out;
}

}  // namespace

class InventoryDaoTest : public QObject {
  Q_OBJECT
 private slots:
  // Each row says whether a local row exists, its dirty flag and time, the server copy's time, and
  // whether the copy should overwrite it. The only skipped case is a dirty stored row with a
  // strictly later time: stored 10:00:05 against a copy at 10:00:04. A tie, a missing time on
  // either side, or a clean stored row all let the copy through.
  void mergeRule_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QDateTime>("storedAt");
    QTest::addColumn<QDateTime>("copyAt");
    QTest::addColumn<bool>("written");
    const QDateTime t5 = localTime(2025, 4, 1, 10, 0, 5);
    QTest::newRow("dirty and newer: skipped") << true << true << t5 << localTime(2025, 4, 1, 10, 0, 4) << false;
    QTest::newRow("tie: written") << true << true << t5 << t5 << true;
    // The copy is 400 ms after the stored time, so it counts as newer even within the same second.
    QTest::newRow("sub-second later copy: written") << true << true << t5 << localTime(2025, 4, 1, 10, 0, 5, 400) << true;
    QTest::newRow("copy without time: written") << true << true << t5 << QDateTime() << true;
    QTest::newRow("stored without time: written") << true << true << QDateTime() << localTime(2025, 4, 1, 10, 0, 4) << true;
    QTest::newRow("not dirty, newer: written") << true << false << t5 << localTime(2025, 4, 1, 10, 0, 4) << true;
    QTest::newRow("no stored row: inserted") << false << false << QDateTime() << localTime(2025, 4, 1, 10, 0, 4) << true;
  }
  // The stored row is seeded through UncheckedWrites, which skips the merge rule. The copy differs
  // in both name and stock, so either field shows which version survived.
  void mergeRule() {
    QFETCH(bool, stored);
    QFETCH(bool, dirty);
    QFETCH(QDateTime, storedAt);
    QFETCH(QDateTime, copyAt);
    QFETCH(bool, written);
    DbFixture f;
    auto& dao = f.db->inventoryDao();
    if (stored) {
      auto local = product("p1", "Device name");
      local.isDirty = dirty;
      local.stockQuantity = 3.0;
      // An invalid QDateTime in the data row stands for an unset updatedAt.
      local.updatedAt = storedAt.isValid() ? std::optional(storedAt) : std::nullopt;
      DbFixture::await(UncheckedWrites::upsertProduct(dao, local));
    }
    auto copy = product("p1", "Server name");
    copy.stockQuantity = 9.0;
    copy.isDirty = false;
    copy.updatedAt = copyAt.isValid() ? std::optional(copyAt) : std::nullopt;
    DbFixture::await(dao.upsertProductsRespectingDirty(lastingSession(), {copy}));
    const auto row = DbFixture::await(dao.getProductById("p1"));
    QVERIFY(row);
    QCOMPARE(row->name, written ? QStringLiteral("Server name") : QStringLiteral("Device name"));
    QCOMPARE(row->stockQuantity, written ? 9.0 : 3.0);
  }

  // The broken record carries only an id and makes the batch throw InvalidDataException. The check
  // then expects p1, written before it, to remain, while p3 after it is never written.
  void mergeRuleStopsAtAFailingRecordKeepingThoseBefore() {
    DbFixture f;
    LocalProductsCompanion broken{.id = QStringLiteral("p2")};
    QVERIFY_THROWS_EXCEPTION(InvalidDataException, DbFixture::await(f.db->inventoryDao().upsertProductsRespectingDirty(lastingSession(), 
                                                       {product("p1"), broken, product("p3")})));
    QCOMPARE(f.text("SELECT group_concat(id) FROM local_products"), QStringLiteral("p1"));
  }

  // Decrements clamp at zero, even when the starting stock is already negative: -2 minus 1 leaves
  // 0.
  void stockNeverGoesBelowZero_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("left");
    QTest::newRow("5 minus 7") << 5.0 << 7.0 << 0.0;
    QTest::newRow("-2 minus 1") << -2.0 << 1.0 << 0.0;
    QTest::newRow("5 minus 2") << 5.0 << 2.0 << 3.0;
  }
  // Checks four things. A decrement of an unknown id is silently ignored. Stock changes leave
  // isDirty and updatedAt as stored. The increment adds onto the clamped value: 5 minus 7 gives 0,
  // and 0 plus 2.5 gives 2.5.
  void stockNeverGoesBelowZero() {
    QFETCH(double, start);
    QFETCH(double, sold);
    QFETCH(double, left);
    DbFixture f;
    auto p = product("p1");
    p.stockQuantity = start;
    p.isDirty = true;
    p.updatedAt = localTime(2025, 4, 1, 10, 0, 0);
    DbFixture::await(UncheckedWrites::upsertProduct(f.db->inventoryDao(), p));
    DbFixture::await(f.db->inventoryDao().decrementStock("p1", sold));
    DbFixture::await(f.db->inventoryDao().decrementStock("missing", sold));  // nothing, no error
    const auto row = DbFixture::await(f.db->inventoryDao().getProductById("p1"));
    QCOMPARE(row->stockQuantity, left);
    QCOMPARE(row->isDirty, true);
    QCOMPARE(*row->updatedAt, localTime(2025, 4, 1, 10, 0, 0));
    DbFixture::await(f.db->inventoryDao().incrementStock("p1", 2.5));
    QCOMPARE(DbFixture::await(f.db->inventoryDao().getProductById("p1"))->stockQuantity, left + 2.5);
  }

  // Decimal stocks (goods by weight) stay exact: every change and every stored copy is rounded
  // to six decimals, so a product sold down to nothing is at 0, never 5.55e-17 (and never -0).
  void decimalStocksStayExact_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<QList<double>>("changes");  // + received, - sold
    QTest::addColumn<double>("stored");
    QTest::newRow("1.0 sold as 0.7 and 0.3") << 1.0 << QList<double>{-0.7, -0.3} << 0.0;
    QTest::newRow("0.1 and 0.2 received") << 0.0 << QList<double>{0.1, 0.2} << 0.3;
    QTest::newRow("0.3 sold as 0.1 and 0.2") << 0.3 << QList<double>{-0.1, -0.2} << 0.0;
    QTest::newRow("1.0 sold as ten of 0.1") << 1.0 << QList<double>(10, -0.1) << 0.0;
    QTest::newRow("0.7 received on 0.3, 1.0 sold") << 0.3 << QList<double>{0.7, -1.0} << 0.0;
    // Rounding every step to six decimals must end at exactly 0.1 after three sales of 0.7.
    QTest::newRow("2.2 sold as 0.7, 0.7, 0.7") << 2.2 << QList<double>{-0.7, -0.7, -0.7} << 0.1;
  }
  // Positive changes go through incrementStock and negative ones through decrementStock with their
  // magnitude, so both paths are checked for rounding.
  void decimalStocksStayExact() {
    QFETCH(double, start);
    QFETCH(QList<double>, changes);
    QFETCH(double, stored);
    DbFixture f;
    auto& dao = f.db->inventoryDao();
    auto p = product("p1");
    p.stockQuantity = start;
    DbFixture::await(UncheckedWrites::upsertProduct(dao, p));
    for (double change : changes) {
      if (change > 0)
        DbFixture::await(dao.incrementStock("p1", change));
      else
        DbFixture::await(dao.decrementStock("p1", -change));
    }
    // The signbit test is needed because -0.0 == 0.0 is true, so the equality alone would accept a
    // negative zero.
    const double left = DbFixture::await(dao.getProductById("p1"))->stockQuantity;
    // Exactly (QCOMPARE takes doubles within a fuzz, and 5.55e-17 for 0).
    QVERIFY2(left == stored && !std::signbit(left), qPrintable(QString::number(left, 'g', 17)));
  }

  // Server copies and device-made records are stored with their stock to six decimals as well.
  void storedCopiesKeepSixDecimals() {
    // Covers three write paths: the dirty-respecting merge, the bulk unchecked upsert and the
    // single unchecked upsert. Each is given a value with binary noise and must store the
    // six-decimal result.
    DbFixture f;
    auto& dao = f.db->inventoryDao();
    auto merged = product("p1");
    merged.stockQuantity = 1.0 - 0.7 - 0.3;  // what a server computing in binary may send
    auto seeded = product("p2");
    seeded.stockQuantity = 0.1 + 0.2;
    auto created = product("p3");
    created.stockQuantity = 0.30000000000000004;
    DbFixture::await(dao.upsertProductsRespectingDirty(lastingSession(), {merged}));
    DbFixture::await(UncheckedWrites::upsertProducts(dao, {seeded}));
    DbFixture::await(UncheckedWrites::upsertProduct(dao, created));
    const auto stock = [&](const char* id) { return DbFixture::await(dao.getProductById(id))->stockQuantity; };
    QVERIFY2(stock("p1") == 0.0, qPrintable(QString::number(stock("p1"), 'g', 17)));
    QVERIFY2(stock("p2") == 0.3, qPrintable(QString::number(stock("p2"), 'g', 17)));
    QVERIFY2(stock("p3") == 0.3, qPrintable(QString::number(stock("p3"), 'g', 17)));
  }

  // The watch lists only active products, in byte order, so the capitalised names come before
  // "apple". The archived p4 is left out of getAllProducts as well, yet it can still be fetched by
  // id.
  void watchedProductsAreActiveByByteOrderAndFollowStock() {
    DbFixture f;
    auto& dao = f.db->inventoryDao();
    auto archived = product("p4", "Archived");
    archived.isActive = false;
    DbFixture::await(UncheckedWrites::upsertProducts(
        dao, {product("p1", "apple"), product("p2", "Zumba"), product("p3", "Barber"), archived}));
    auto watch = dao.watchAllProducts();
    QVERIFY(waitUntil([&] { return watch->hasValue(); }));
    QCOMPARE(names(watch->value()), QStringList({"Barber", "Zumba", "apple"}));
    // Taking the count first means the wait below needs exactly one new emission, caused by the
    // stock change.
    const int before = watch->emissions();
    DbFixture::await(dao.decrementStock("p2", 1.0));
    QVERIFY(waitUntil([&] { return watch->emissions() == before + 1; }));
    QCOMPARE(DbFixture::await(dao.getAllProducts()).size(), size_t(3));
    QVERIFY(DbFixture::await(dao.getProductById("p4")));
  }
};

class SalesDaoTest : public QObject {
  Q_OBJECT
 private slots:
  // Both the watch and getAllCustomers leave out the deactivated customer, but each has its own
  // asserted order. The pending list still holds it, with isActive false and an updatedAt set by
  // the deactivation.
  void customersListActiveByByteOrderAndPendingIncludesRemoved() {
    DbFixture f;
    auto& dao = f.db->salesDao();
    for (const QString name : {"apple", "Zumba", "Barber"})
      DbFixture::await(dao.insertCustomer({.id = name, .tenantId = QStringLiteral("t1"), .name = name}));
    DbFixture::await(dao.deactivateCustomerLocal("Barber"));
    auto watch = dao.watchAllCustomers();
    QVERIFY(waitUntil([&] { return watch->hasValue(); }));
    QCOMPARE(names(watch->value()), QStringList({"Zumba", "apple"}));
    QCOMPARE(names(DbFixture::await(dao.getAllCustomers())), QStringList({"apple", "Zumba"}));
    const auto pending = DbFixture::await(dao.getPendingCustomers());
    QCOMPARE(names(pending), QStringList{"Barber"});
    QCOMPARE(pending[0].isActive, false);
    QVERIFY(pending[0].updatedAt);
  }

  // The server copy of c1 leaves isActive and createdAt unset, so the stored 0 and the created
  // time are kept while the name changes. The new c2 takes is_active 1 and no created_at. The
  // expected string shows created_at stored as epoch seconds.
  void serverCopiesKeepWhatTheyLeaveAbsent() {
    DbFixture f;
    auto& dao = f.db->salesDao();
    const QDateTime created = localTime(2025, 2, 1, 9, 0, 0);
    DbFixture::await(dao.insertCustomer({.id = QStringLiteral("c1"), .tenantId = QStringLiteral("t1"),
                                         .name = QStringLiteral("Asha"), .isActive = false, .createdAt = created}));
    const LocalCustomersCompanion copy{.id = QStringLiteral("c1"), .tenantId = QStringLiteral("t1"),
                                       .name = QStringLiteral("Asha M."), .isDirty = false};
    const LocalCustomersCompanion fresh{.id = QStringLiteral("c2"), .tenantId = QStringLiteral("t1"),
                                        .name = QStringLiteral("Baraka"), .isDirty = false};
    DbFixture::await(dao.upsertCustomers(lastingSession(), {copy, fresh}));
    QCOMPARE(f.text("SELECT group_concat(id || ':' || name || ':' || is_active || ':' || ifnull(created_at, '-')) "
                    "FROM local_customers"),
             QStringLiteral("c1:Asha M.:0:%1,c2:Baraka:1:-").arg(created.toSecsSinceEpoch()));
  }

  // Orders sort newest first by createdAt, falling back to orderedAt when it is absent; rows with
  // neither time go last. Thus other-till, ordered Jan 3, precedes new, created Jan 2. Between,
  // ordered Jan 1 at 12:00, sits between new and old, and server comes last.
  void ordersNewestFirstWithUndatedLast() {
    DbFixture f;
    auto& dao = f.db->salesDao();
    auto make = [](const QString& id, std::optional<QDateTime> at, std::optional<QDateTime> ordered = {}) {
      return LocalSaleOrdersCompanion{.id = id, .tenantId = QStringLiteral("t1"), .status = QStringLiteral("completed"),
                                      .totalAmount = 1.0, .orderedAt = ordered, .createdAt = at};
    };
    // Server copies have no created time: they sort by their order time among the device's own.
    DbFixture::await(UncheckedWrites::upsertOrders(
        dao,
        {make("server", std::nullopt), make("old", localTime(2025, 1, 1, 8, 0, 0)),
         make("new", localTime(2025, 1, 2, 8, 0, 0)), make("other-till", std::nullopt, localTime(2025, 1, 3, 9, 0, 0)),
         make("between", std::nullopt, localTime(2025, 1, 1, 12, 0, 0))}));
    QCOMPARE(ids(DbFixture::await(dao.getAllOrders())), QStringList({"other-till", "new", "between", "old", "server"}));

    // Lines are replaced per order; the watched list of orders does not run for line writes.
    auto watch = dao.watchAllOrders();
    QVERIFY(waitUntil([&] { return watch->hasValue(); }));
    const LocalSaleOrderItemsCompanion a{.id = QStringLiteral("a"), .saleOrderId = QStringLiteral("old"), .quantity = 1.0,
                                         .unitPrice = 1.0, .lineTotal = 1.0};
    // b is a copy of a that points at the order "new", so deleting the lines of "old" must leave b
    // in place.
    auto b = a;
    b.id = QStringLiteral("b");
    b.saleOrderId = QStringLiteral("new");
    DbFixture::await(UncheckedWrites::upsertOrderItems(dao, {a, b}));
    auto c = a;
    c.id = QStringLiteral("c");
    // Removes a before c is written, which replaces the lines of "old" as a whole.
    DbFixture::await(dao.deleteItemsForOrder("old"));
    DbFixture::await(UncheckedWrites::upsertOrderItems(dao, {c}));
    QCOMPARE(ids(DbFixture::await(dao.getItemsForOrder("old"))), QStringList{"c"});
    QCOMPARE(ids(DbFixture::await(dao.getItemsForOrder("new"))), QStringList{"b"});
    // Gives any stray emission caused by the line writes time to arrive before the count is
    // checked.
    QTest::qWait(30);
    QCOMPARE(watch->emissions(), 1);
    QVERIFY(!DbFixture::await(dao.getOrderById("nope")));
  }

  // insertCustomer is a plain insert, so a second insert with the same id must throw rather than
  // overwrite.
  void plainInsertOfAStoredIdFails() {
    DbFixture f;
    const LocalCustomersCompanion c{.id = QStringLiteral("c1"), .tenantId = QStringLiteral("t1"), .name = QStringLiteral("A")};
    DbFixture::await(f.db->salesDao().insertCustomer(c));
    QVERIFY_THROWS_EXCEPTION(std::exception, DbFixture::await(f.db->salesDao().insertCustomer(c)));
  }
};

class ServicesStaffAccountingDaoTest : public QObject {
  Q_OBJECT
 private slots:
  void servicesListArchiveAndEdit() {
    // The fixed clock makes the archive's updatedAt and the edit time exactly comparable with
    // clock->now().
    ScopedManualClock clock(localTime(2025, 3, 1, 14, 5, 9));
    DbFixture f;
    auto& dao = f.db->servicesDao();
    for (const QString name : {"Zumba", "apple", "Barber"})
      DbFixture::await(dao.insertService({.id = name, .tenantId = QStringLiteral("t1"), .name = name, .price = 100.0}));
    // The watch re-runs the given query; here it is the active page, so archiving a service must
    // shrink it.
    auto watch = dao.watchServicesWith<std::vector<LocalService>>(  // the active services, by name
        [](DbJobContext& c) { return ServicesDao::activePageIn(c, {}, std::nullopt, 1000); });
    QVERIFY(waitUntil([&] { return watch->hasValue(); }));
    QCOMPARE(names(watch->value()), QStringList({"Barber", "Zumba", "apple"}));

    // Archiving drops Zumba from the watch only. It still appears among the pending services and
    // in getAllServices, which count 3.
    DbFixture::await(dao.archiveServiceLocal("Zumba"));
    QVERIFY(waitUntil([&] { return watch->value().size() == 2; }));
    const auto pending = DbFixture::await(dao.getPendingServices());
    QCOMPARE(names(pending), QStringList{"Zumba"});
    QCOMPARE(pending[0].isActive, false);
    QCOMPARE(*pending[0].updatedAt, clock->now());
    QCOMPARE(DbFixture::await(dao.getAllServices()).size(), size_t(3));

    // The partial update sets price, time and sync status but leaves name and is_active alone. The
    // price reads back as "250.0" because it is stored as a real.
    DbFixture::await(dao.updateServiceLocal("apple", {.price = 250.0, .updatedAt = clock->now(), .syncStatus = qint64(1)}));
    QCOMPARE(f.text("SELECT name || ':' || price || ':' || is_active || ':' || sync_status FROM local_services "
                    "WHERE id = 'apple'"),
             QStringLiteral("apple:250.0:1:1"));
  }

  // The second upsert of u1 replaces the row's fields: name, role, flags and an explicit empty
  // staffId all overwrite the first values. The list is ordered by name.
  void staffCacheListsEveryoneByNameAndReplacesRows() {
    DbFixture f;
    auto& dao = f.db->staffDao();
    DbFixture::await(dao.upsertStaff(lastingSession(), {{.id = QStringLiteral("u1"), .name = QStringLiteral("juma"), .staffId = QStringLiteral("S1"),
                                       .role = QStringLiteral("cashier"), .isActive = false},
                                      {.id = QStringLiteral("u2"), .name = QStringLiteral("Zawadi"),
                                       .role = QStringLiteral("manager")}}));
    DbFixture::await(dao.upsertStaff(lastingSession(), {{.id = QStringLiteral("u1"), .name = QStringLiteral("Juma"), .email = QStringLiteral("j@x.tz"),
                                       .phoneNumber = std::nullopt, .staffId = std::nullopt, .branchId = QStringLiteral("b1"),
                                       .role = QStringLiteral("manager"), .isActive = true, .mustChangePassword = true,
                                       .updatedAt = localTime(2025, 1, 1, 0, 0, 0)}}));
    const auto all = DbFixture::await(dao.getAllStaff());
    QCOMPARE(names(all), QStringList({"Juma", "Zawadi"}));
    QCOMPARE(all[0].role, QStringLiteral("manager"));
    QVERIFY(!all[0].staffId);
    QCOMPARE(all[0].mustChangePassword, true);
  }

  void accountingListsAndUpserts() {
    DbFixture f;
    auto& dao = f.db->accountingDao();
    // An empty batch is accepted and writes nothing.
    DbFixture::await(dao.upsertExpenses(lastingSession(), {}));  // nothing to write
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM local_expenses"), 0);
    auto expense = [](const QString& id, std::optional<QDateTime> at) {
      return LocalExpensesCompanion{.id = id, .tenantId = QStringLiteral("t1"), .description = QStringLiteral("d"),
                                    .amount = 1.0, .incurredAt = at};
    };
    DbFixture::await(dao.upsertExpenses(lastingSession(), {expense("undated", std::nullopt), expense("old", localTime(2025, 1, 1, 0, 0, 0)),
                                         expense("new", localTime(2025, 2, 1, 0, 0, 0))}));
    // Sorting by id makes the check independent of storage order; the undated expense is stored
    // like the rest.
    QCOMPARE(f.text("SELECT group_concat(id, ',') FROM (SELECT id FROM local_expenses ORDER BY id)"),
             QStringLiteral("new,old,undated"));

    auto category = [](const QString& id, const QString& name) {
      return LocalExpenseCategoriesCompanion{.id = id, .tenantId = QStringLiteral("t1"), .name = name};
    };
    // The batch holds id "1" twice, and the later "rent" replaces "apple". The list then reads
    // "Zumba", "rent" by name.
    DbFixture::await(dao.upsertExpenseCategories(lastingSession(), {category("1", "apple"), category("2", "Zumba"), category("1", "rent")}));
    QCOMPARE(names(DbFixture::await(dao.getAllExpenseCategories())), QStringList({"Zumba", "rent"}));  // later record wins

    // When no flag is given, isActive stays unset, so the upsert decides what to keep.
    auto rate = [](const QString& id, std::optional<bool> active) {
      LocalTaxRatesCompanion r{.id = id, .tenantId = QStringLiteral("t1"), .name = id, .rate = 18.0, .isDefault = true};
      if (active) r.isActive = *active;
      return r;
    };
    DbFixture::await(dao.upsertTaxRates(lastingSession(), {rate("vat", std::nullopt), rate("old", false)}));
    DbFixture::await(dao.upsertTaxRates(lastingSession(), {rate("old", std::nullopt)}));  // absent flag keeps the stored false
    // "vat" had no flag and is listed as active; "old" kept the false it was stored with.
    QCOMPARE(names(DbFixture::await(dao.getAllTaxRates())), QStringList{"vat"});

    DbFixture::await(dao.insertExpense({.id = QStringLiteral("e1"), .tenantId = QStringLiteral("t1"),
                                        .description = QStringLiteral("Rent"), .amount = 5.0, .syncStatus = qint64(1)}));
    // Resolving the expense to its own id resets sync_status from 1 to 0.
    DbFixture::await(dao.resolveExpenseLocalId("e1", "e1"));
    QCOMPARE(f.scalar("SELECT sync_status FROM local_expenses WHERE id = 'e1'"), 0);
  }
};

// Registers each test class with the project's test registry.
ZORVEK_TEST(InventoryDaoTest);
ZORVEK_TEST(SalesDaoTest);
ZORVEK_TEST(ServicesStaffAccountingDaoTest);

#include "test_business_daos.moc"
