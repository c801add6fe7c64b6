#include <QPointer>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

#include "providers/inventory_provider.h"
#include "providers/sales_provider.h"
#include "sales_screens/sales_screen_world.h"
#include "screens/expenses/expense_form_screen.h"
#include "screens/inventory/product_detail_screen.h"
#include "screens/sales/order_detail_screen.h"
#include "services/sales_service.h"
#include "support/test_registry.h"

// A page left while its local read waits on a slow database (a sync pass writing, a bulk import,
// an old disk): the read answers after the page, and its notifier, are gone. Nothing may resume in
// the freed notifier, and the page that is gone asks the server nothing. The database worker holds
// its jobs to make the disk slow on demand; each page reads on to the server when it stays (a
// credit order that may lack its invoice, a product and expense categories not stored here), so a
// page that stays sends the request the page that is left must not.
class ReadsOutlivingPagesTest : public QObject {
  Q_OBJECT

  enum Page { orderDetail, productDetail, expenseForm };

  struct Opened {
    QWidget* page = nullptr;
    QString request;                 // the server read the page goes on to
    std::function<QObject*()> owner;  // the page's notifier, or the page itself
  };

  // Opens `page` while the database holds its jobs (what it needs stored is stored first).
  static Opened openHeld(SalesScreenWorld& w, Page page) {
    if (page == orderDetail) w.store({.id = "o-1", .total = 4000, .status = "pending", .saleType = "credit"});
    w.db().worker().holdJobs();
    switch (page) {
      case orderDetail:
        w.server.onJson("GET", "/api/v1/sales/orders/o-1", 200,
                        sales_screens::serverOrder("o-1", "pending", "credit", "inv-1"));
        return {w.show(new OrderDetailScreen(*w.container, "o-1")), "/api/v1/sales/orders/o-1", [&w]() -> QObject* {
                  return w.container->isHeld(orderDetailProvider, QString("o-1"))
                             ? w.container->read(orderDetailProvider, QString("o-1")).get()
                             : nullptr;
                }};
      case productDetail:
        return {w.show(new ProductDetailScreen(*w.container, "p-9")), "/api/v1/inventory/products/p-9",
                [&w]() -> QObject* {
                  return w.container->isHeld(productDetailProvider, QString("p-9"))
                             ? w.container->read(productDetailProvider, QString("p-9")).get()
                             : nullptr;
                }};
      case expenseForm: {
        auto* form = w.show(new ExpenseFormScreen(*w.container, std::nullopt));
        return {form, "/api/v1/accounting/expense-categories", [form]() -> QObject* { return form; }};
      }
    }
    return {};
  }

  // A request through the same client after the held read has answered: once its answer is in,
  // a request the read sent before it has reached the server too.
  static QCoro::Task<SaleOrder> sentinel(std::shared_ptr<SalesService> service) {
    auto reading = service->getOrder(QStringLiteral("sentinel"));
    co_return co_await std::move(reading).unguarded();
  }

 private slots:
  void aPageLeftWhileItsReadIsHeldAsksNothing_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("left");
    QTest::addRow("order detail, left") << int(orderDetail) << true;
    QTest::addRow("order detail, stays") << int(orderDetail) << false;
    QTest::addRow("product detail, left") << int(productDetail) << true;
    QTest::addRow("product detail, stays") << int(productDetail) << false;
    QTest::addRow("expense form, left") << int(expenseForm) << true;
    QTest::addRow("expense form, stays") << int(expenseForm) << false;
  }
  void aPageLeftWhileItsReadIsHeldAsksNothing() {
    QFETCH(int, page);
    QFETCH(bool, left);
    SalesScreenWorld w;
    w.server.onJson("GET", "/api/v1/sales/orders/sentinel", 200,
                    sales_screens::serverOrder("sentinel", "completed", "cash"));
    DatabaseWorker& worker = w.db().worker();
    const Opened opened = openHeld(w, Page(page));
    // The page's first show has started its read, which waits in the queue.
    QVERIFY(waitUntil([&] { return opened.owner() != nullptr && worker.queuedJobs() > 0; }));
    QPointer<QObject> owner(opened.owner());
    if (left) {
      w.close();  // Back: the page goes, and with it the notifier it held
      QVERIFY2(owner.isNull(), "the page's notifier outlived the page");
    }
    worker.releaseJobs();
    QVERIFY(waitUntil([&] { return worker.queuedJobs() == 0; }));
    // Every job taken so far has answered, and its awaiting coroutine resumed, before this one.
    w.job([](DbJobContext&) {});

    if (!left) {
      QVERIFY(waitUntil([&] { return w.server.countOf("GET", opened.request) == 1; }));
      return;
    }
    const SaleOrder answered = awaitTask(sentinel(w.container->readShared(salesServiceProvider)));
    QCOMPARE(answered.id, QString("sentinel"));
    QCOMPARE(w.server.countOf("GET", opened.request), 0);
  }
};

ZORVEK_TEST(ReadsOutlivingPagesTest);

#include "test_reads_outliving_pages.moc"
