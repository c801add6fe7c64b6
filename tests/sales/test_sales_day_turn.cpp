/*
 * Checks that the today amount in the sales state follows the local date and not the order's age.
 * One cash sale of 4500 stamped 23:00 is stored while the clock reads 23:30, the owner session is
 * published, and the provider's first load counts it. Moving the clock to 23:59:59 must leave the
 * figure alone; moving it to 00:00:01 the next day must bring it to 0 with the order count
 * unchanged and no orders request sent.
 */
#include <QTest>

#include "providers/sales_provider.h"
#include "sales_world.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"

// "Today's Sales" belongs to a date: left open overnight, the sales state counts again at the
// next local midnight, without a write or a load.
class SalesDayTurnTest : public QObject {
  Q_OBJECT

 private slots:
  void todaysSalesTurnAtMidnight() {
    SalesWorld w;
    w.storeSession();
    // The clock is set before the order is inserted and before the provider is read, so the first
    // count sees the order as today's.
    w.clock->set(QDateTime(QDate(2026, 12, 14), QTime(23, 30)));
    const LocalSaleOrdersCompanion evening{.id = QStringLiteral("evening"),
                                           .tenantId = QStringLiteral("t1"),
                                           .saleType = QStringLiteral("cash"),
                                           .status = QStringLiteral("completed"),
                                           .totalAmount = 4500.0,
                                           .createdAt = QDateTime(QDate(2026, 12, 14), QTime(23, 0)),
                                           .syncStatus = qint64(0)};
    w.job([evening](DbJobContext& c) { query::insert(c, evening); });
    // Publishing an owner session is what lets the provider load its state.
    installScriptedSession(*w.container).publish(scripted_session::owner());
    SalesNotifier& sales = w.container->read(salesProvider);
    QTRY_COMPARE(sales.state().counters.totalOrders, 1);
    QCOMPARE(sales.state().counters.todaySalesAmount, 4500.0);

    // One second before midnight the amount must not have changed yet.
    w.clock->set(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
    // Gives any due timer a chance to fire before the check.
    QCoreApplication::processEvents();
    QCOMPARE(sales.state().counters.todaySalesAmount, 4500.0);
    w.clock->set(QDateTime(QDate(2026, 12, 15), QTime(0, 0, 1)));
    // QTRY waits for the recount that the date change triggers.
    QTRY_COMPARE(sales.state().counters.todaySalesAmount, 0.0);
    QCOMPARE(sales.state().counters.totalOrders, 1);
    // Zero requests confirm the recount used stored rows only.
    QCOMPARE(w.server.countOf("GET", "/api/v1/sales/orders"), 0);
  }
};

ZORVEK_TEST(SalesDayTurnTest);
#include "test_sales_day_turn.moc"
