/*
 * Seeds one fixture with orders, products, customers and expenses for tenant t1, then pages
 * through each list by keyset and checks the ids, the page sizes and, except for expenses, the
 * list's count. Stores owns the database and turns a store name plus a filter word into the
 * matching DAO filter, count call and page fetch. The generic walk drives each fetch, passing the
 * key of a page's last row into the next call until a short page comes back. Each data row builds
 * a fresh Stores, so no case sees another case's writes.
 */
#include <QTest>

#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/unchecked_writes.h"
#include "db_fixture.h"
#include "support/test_registry.h"

namespace {

// Every seeded time is this fixed base plus a small offset, so only the offsets decide order:
// at(200) is 100 seconds after at(100).
std::optional<QDateTime> at(int offset) { return QDateTime::fromSecsSinceEpoch(1'700'000'000 + offset); }

// Walks every page of `limit` rows, each after the last row of the one before, until a short page.
template <class Fetch, class KeyOf>
QStringList walk(Fetch fetch, KeyOf keyOf, int limit, QList<int>& pageSizes) {
  // The key type is whatever keyOf returns for a fetched row; decltype leaves its operand
  // unevaluated, so no page is fetched here. The first fetch gets an empty key, meaning the start
  // of the list.
  std::optional<decltype(keyOf(*fetch(std::nullopt, limit).begin()))> after;
  QStringList ids;
  for (;;) {
    const auto rows = fetch(after, limit);
    // Empty pages are recorded too: three rows at limit 1 give sizes 1, 1, 1, 0, because a full
    // page always forces one more fetch.
    pageSizes << int(rows.size());
    for (const auto& row : rows) ids << row.id;
    // Only a page shorter than limit proves that the list has ended.
    if (int(rows.size()) < limit) return ids;
    // The next page starts after this row's key, so a tie on the sort value is split by the id
    // held in the key.
    after = keyOf(rows.back());
  }
}

// Test world: the constructor writes every row once, and pages answers for one store under one
// filter.
struct Stores {
  DbFixture f;

  Stores() {
    // Created and ordered times are assigned only when given, so o-d, o-e and o-g reach the store
    // without a created time.
    auto order = [](const char* id, std::optional<QDateTime> created, const char* status, const char* customer,
                    std::optional<QDateTime> ordered = std::nullopt) {
      LocalSaleOrdersCompanion row{};
      row.id = QString::fromLatin1(id);
      row.tenantId = QStringLiteral("t1");
      row.status = QString::fromLatin1(status);
      row.totalAmount = 10.0;
      row.customerName = std::optional<QString>(QString::fromLatin1(customer));
      row.orderNumber = std::optional<QString>(QStringLiteral("ORD-") + QString::fromLatin1(id));
      if (created) row.createdAt = created;
      if (ordered) row.orderedAt = ordered;
      return row;
    };
    SalesDao& sales = f.db->salesDao();
    // Chosen edge cases: o-b and o-c tie at 200, o-d and o-e have no time at all, o-f's status
    // differs from the others in case, and o-e's customer name differs from o-b's only in case.
    DbFixture::await(UncheckedWrites::upsertOrders(
        sales, {order("o-a", at(100), "completed", "Juma"), order("o-b", at(200), "completed", "Asha"),
                order("o-c", at(200), "completed", "Juma"), order("o-d", std::nullopt, "completed", "Juma"),
                order("o-e", std::nullopt, "completed", "asha"), order("o-f", at(300), "Cancelled", "Juma"),
                // A server copy: no created time, placed at 150.
                order("o-g", std::nullopt, "pending", "Baraka", at(150))}));

    auto product = [](const char* id, const char* name, const char* category, bool active = true) {
      return LocalProductsCompanion{.id = QString::fromLatin1(id), .tenantId = QStringLiteral("t1"),
                                    .categoryId = std::optional<QString>(QString::fromLatin1(category)),
                                    .sku = QStringLiteral("SKU-") + QString::fromLatin1(id),
                                    .name = QString::fromLatin1(name), .unit = QStringLiteral("pcs"),
                                    .sellingPrice = 500.0, .isActive = active};
    };
    // p1 and p2 tie on the name Beans, and p3 differs from them only in case. p0 is inactive and
    // would sort first by name, so it shows whether inactive rows are left out.
    DbFixture::await(UncheckedWrites::upsertProducts(
        f.db->inventoryDao(),
        {product("p2", "Beans", "food"), product("p1", "Beans", "food"), product("p3", "beans", "food"),
         product("p4", "Apple", "fruit"), product("p0", "Aardvark", "food", false), product("p5", "Zest", "fruit")}));

    auto customer = [](const char* id, const char* name, bool active = true) {
      return LocalCustomersCompanion{.id = QString::fromLatin1(id), .tenantId = QStringLiteral("t1"),
                                     .name = QString::fromLatin1(name), .isActive = active};
    };
    // c1 and c2 tie on Asha and are inserted in reverse id order, c3 differs only in case, and c0
    // is inactive and would sort first.
    DbFixture::await(sales.upsertCustomers(lastingSession(), {customer("c2", "Asha"), customer("c1", "Asha"), customer("c3", "asha"),
                                            customer("c4", "Baraka"), customer("c0", "Aaron", false)}));

    auto expense = [](const char* id, std::optional<QDateTime> incurred, const char* category) {
      LocalExpensesCompanion row{};
      row.id = QString::fromLatin1(id);
      row.tenantId = QStringLiteral("t1");
      row.description = QStringLiteral("Umeme");
      row.amount = 10.0;
      row.categoryId = std::optional<QString>(QString::fromLatin1(category));
      if (incurred) row.incurredAt = incurred;
      return row;
    };
    // e1 and e2 tie at 100, e4 has no time, e2 alone is rent, and e3 sits exactly on the lower
    // date bound used below.
    DbFixture::await(f.db->accountingDao().upsertExpenses(lastingSession(), {expense("e1", at(100), "power"), expense("e2", at(100), "rent"),
                                                           expense("e3", at(50), "power"), expense("e4", std::nullopt, "power"),
                                                           expense("e5", at(400), "power")}));
  }

  // The ids of every page of `store` under the named filter, the page sizes, and the count read.
  QStringList pages(const QString& store, const QString& filter, int limit, QList<int>& sizes, int& count) {
    // The filter words are uppercase while the stored values are mixed case, so these rows match
    // only if the DAO compares without regard to case. A search: prefix passes the rest through,
    // so search:PEND searches for PEND.
    if (store == QLatin1String("orders")) {
      SalesDao::OrderFilter f;
      if (filter == QLatin1String("status")) f.status = QStringLiteral("COMPLETED");
      if (filter == QLatin1String("search")) f.search = QStringLiteral("ASHA");
      if (filter.startsWith(QLatin1String("search:"))) f.search = filter.mid(7);
      // The local filter f shadows the member fixture, hence this->f for the database.
      count = DbFixture::await(this->f.db->salesDao().countOrders(f));
      return walk([&](std::optional<SalesDao::OrderKey> after,
                      int n) { return DbFixture::await(this->f.db->salesDao().getOrderPage(f, after, n)); },
                  &SalesDao::orderKeyOf, limit, sizes);
    }
    if (store == QLatin1String("products")) {
      InventoryDao::ProductFilter f;
      if (filter == QLatin1String("category")) f.categoryId = QStringLiteral("fruit");
      if (filter == QLatin1String("search")) f.search = QStringLiteral("BEAN");
      count = DbFixture::await(this->f.db->inventoryDao().countProducts(f));
      return walk([&](std::optional<InventoryDao::ProductKey> after,
                      int n) { return DbFixture::await(this->f.db->inventoryDao().getProductPage(f, after, n)); },
                  [](const LocalProduct& p) { return InventoryDao::ProductKey{p.name, p.id}; }, limit, sizes);
    }
    if (store == QLatin1String("customers")) {
      std::optional<QString> search;
      if (filter == QLatin1String("search")) search = QStringLiteral("ASHA");
      count = DbFixture::await(this->f.db->salesDao().countCustomers(search));
      return walk([&](std::optional<SalesDao::CustomerKey> after,
                      int n) { return DbFixture::await(this->f.db->salesDao().getCustomerPage(search, after, n)); },
                  [](const LocalCustomer& c) { return SalesDao::CustomerKey{c.name, c.id}; }, limit, sizes);
    }
    // Any store name other than the three above falls through to expenses.
    AccountingDao::ExpenseFilter f;
    if (filter == QLatin1String("category")) f.categoryId = QStringLiteral("power");
    if (filter == QLatin1String("dates")) {
      f.startDate = at(50);
      f.endDate = at(100);
    }
    // The expense list reads no count. Now lies after every bound: a row without a time, which
    // stands at now, passes no end bound.
    const AccountingDao::ExpenseListQuery q{f, {}, *at(1000)};
    return walk(
        [&](std::optional<AccountingDao::ExpenseKey> after, int n) {
          // q, after and n are captured by value into the job, so it holds no references into this
          // lambda's frame.
          return DbFixture::await(
              this->f.db->run([q, after, n](DbJobContext& c) { return AccountingDao::expenseListPageIn(c, q, after, n); }));
        },
        [](const LocalExpense& e) { return AccountingDao::ExpenseKey{e.incurredAt, e.id}; }, limit, sizes);
  }
};

}  // namespace

// Keyset pages of the long lists: walking page after page gives every row once, in list order,
// across ties of the sort key and rows without a sort time; the count read, where the list reads
// one, agrees.
class KeysetPagesTest : public QObject {
  Q_OBJECT
 private slots:
  // Each row gives the store, a filter word understood by Stores::pages, the page limit, the ids
  // in walk order and the size of each fetch. Orders at limit 2 run o-f, o-c | o-b, o-g | o-a, o-e
  // | o-d: o-b follows o-c on the 200 tie, o-g sits at its ordered time 150, and the third page
  // crosses into the undated rows.
  void pagesWalkTheListInOrder_data() {
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QList<int>>("pageSizes");
    // Newest first by created time, else ordered time; ties by id (descending); orders with
    // neither last, a page running from the dated ones into them.
    QTest::newRow("orders") << "orders" << "" << 2 << QStringList{"o-f", "o-c", "o-b", "o-g", "o-a", "o-e", "o-d"}
                            << QList<int>{2, 2, 2, 1};
    // COMPLETED must match completed but not Cancelled or pending, which leaves five rows: at
    // limit 4, one full page and one of 1.
    QTest::newRow("orders, status in any case") << "orders" << "status" << 4
                                                << QStringList{"o-c", "o-b", "o-a", "o-e", "o-d"} << QList<int>{4, 1};
    // ASHA finds Asha on o-b and asha on o-e; at limit 1 the second full page forces a third,
    // empty fetch.
    QTest::newRow("orders, customer search") << "orders" << "search" << 1 << QStringList{"o-b", "o-e"}
                                             << QList<int>{1, 1, 0};
    // The search also holds the id and the status in any case, never the order number.
    QTest::newRow("orders, status search") << "orders" << "search:PEND" << 1 << QStringList{"o-g"} << QList<int>{1, 0};
    // O-C finds only o-c by its id, matched without regard to case.
    QTest::newRow("orders, id search") << "orders" << "search:O-C" << 2 << QStringList{"o-c"} << QList<int>{1};
    // Every order number begins with ORD-, so any match here could only come from the number; none
    // does, and the only page is empty.
    QTest::newRow("orders, number not searched") << "orders" << "search:ORD" << 2 << QStringList{} << QList<int>{0};
    // Active products by name in byte order (every capital before any small letter), ties by id.
    QTest::newRow("products") << "products" << "" << 2 << QStringList{"p4", "p1", "p2", "p5", "p3"}
                              << QList<int>{2, 2, 1};
    // Only p4 and p5 are in fruit; limit 5 exceeds them, so a single short page ends the walk.
    QTest::newRow("products, category") << "products" << "category" << 5 << QStringList{"p4", "p5"} << QList<int>{2};
    // BEAN catches Beans and beans alike, and the p1, p2 tie is still split by id.
    QTest::newRow("products, name search") << "products" << "search" << 2 << QStringList{"p1", "p2", "p3"}
                                           << QList<int>{2, 1};
    // Byte order puts Asha and Baraka before asha, and the inactive c0 is absent; limit 3 gives
    // the pages c1, c2, c4 and then c3.
    QTest::newRow("customers") << "customers" << "" << 3 << QStringList{"c1", "c2", "c4", "c3"} << QList<int>{3, 1};
    // ASHA matches both spellings of the name, c3's included.
    QTest::newRow("customers, search") << "customers" << "search" << 2 << QStringList{"c1", "c2", "c3"}
                                       << QList<int>{2, 1};
    // Newest incurred first, ties by id (descending), expenses without a time last.
    QTest::newRow("expenses") << "expenses" << "" << 2 << QStringList{"e5", "e2", "e1", "e3", "e4"}
                              << QList<int>{2, 2, 1};
    // e2 is rent and drops out; limit 1 gives four single pages and a final empty one, so the
    // cursor passes from e3 to the undated e4.
    QTest::newRow("expenses, category") << "expenses" << "category" << 1 << QStringList{"e5", "e1", "e3", "e4"}
                                        << QList<int>{1, 1, 1, 1, 0};
    // The bounds at(50) and at(100) hold e3 on the lower edge and both rows at 100 on the upper;
    // e5 at 400 lies outside, and e4, standing at now, lies past the end.
    QTest::newRow("expenses, dates (inclusive, none without a time)")
        << "expenses" << "dates" << 2 << QStringList{"e2", "e1", "e3"} << QList<int>{2, 1};
  }
  // A new Stores per data row keeps the seeding identical for every case.
  void pagesWalkTheListInOrder() {
    QFETCH(QString, store);
    QFETCH(QString, filter);
    QFETCH(int, limit);
    QFETCH(QStringList, ids);
    QFETCH(QList<int>, pageSizes);
    Stores stores;
    QList<int> sizes;
    // Starts at -1, so a count that is never written fails the comparison; expenses read no count
    // and skip that check.
    int count = -1;
    QCOMPARE(stores.pages(store, filter, limit, sizes, count), ids);
    QCOMPARE(sizes, pageSizes);
    if (store != QLatin1String("expenses")) QCOMPARE(count, int(ids.size()));
  }
};

ZORVEK_TEST(KeysetPagesTest);
#include "test_keyset_pages.moc"
