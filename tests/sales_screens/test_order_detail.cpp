#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "sales_screen_world.h"
#include "screens/sales/order_detail_screen.h"
#include "screens/sales/order_list_model.h"
#include "screens/sales/record_credit_payment_sheet.h"
#include "screens/sales/sales_tab.h"
#include "repositories/local_data_owner.h"
#include "providers/server_read_retry.h"
#include "sync/sync_engine.h"
#include "support/test_registry.h"
#include "utils/formatters.h"
#include "widgets/overlay_host.h"
#include "widgets/status_badge.h"

using sales_screens::items;
using sales_screens::serverOrder;
using sales_screens::StoredOrder;

namespace {

const char* const kPayments = "/api/v1/accounting/payments";

QString textOf(SalesScreenWorld& w, const QString& name) {
  auto* label = w.find<QLabel>(name);
  return label ? label->text() : QStringLiteral("<none>");
}

QStringList textsOf(SalesScreenWorld& w, const QString& name) {
  QStringList texts;
  for (auto* label : w.window->findChildren<QLabel*>(name)) texts << label->text();
  return texts;
}

// The sheet's widgets (it opens in the window's overlay, outside the page).
template <class T>
T* inSheet(SalesScreenWorld& w, const QString& name) {
  OverlayHost* host = OverlayHost::of(w.window.get());
  return host && host->topPanel() ? host->topPanel()->findChild<T*>(name) : nullptr;
}

OrderDetailScreen* openDetail(SalesScreenWorld& w, const QString& id, bool swahili = false) {
  auto* page = w.show(new OrderDetailScreen(*w.container, id), 1300, swahili);
  waitUntil([&] { return w.shows("orderDetailBody") || w.shows("orderDetailError"); });
  // A pending credit order's payments are read after it.
  const OrderDetailState& state = w.container->read(orderDetailProvider, id)->state();
  waitUntil([&] {
    return !state.value || state.value->saleType != "credit" || !state.value->isPending() || !state.value->invoiceId ||
           state.paidAmount;
  });
  return page;
}

// A pending credit sale of `total` on invoice inv-1, with the payments the server holds.
void creditOrderWithPayments(SalesScreenWorld& w, double total, const QJsonArray& payments) {
  w.store({.id = "o-1",
           .total = total,
           .status = "pending",
           .saleType = "credit",
           .orderNumber = QString("SO-0042"),
           .invoiceId = QString("inv-1")});
  w.server.onJson("GET", kPayments, 200, items(payments));
}

QJsonObject payment(const QString& id, double amount) {
  return QJsonObject{
      {"id", id}, {"invoice_id", "inv-1"}, {"amount", amount}, {"method", "cash"}, {"paid_at", "2026-12-13T09:00:00Z"}};
}

// A server that keeps the payments of invoice inv-1 (order o-1 of `total`) as a careful one
// does: a key it has seen gets its first payment back and stores nothing. The order is pending
// until the payments cover its total. While `holdReads`, reads of the payments wait for
// releaseHangs().
struct PaymentLedger {
  std::mutex lock;
  double total = 0;
  QJsonArray payments;
  QMap<QString, QJsonObject> byKey;
  bool holdReads = false;

  int stored() {
    const std::lock_guard guard(lock);
    return int(payments.size());
  }
};

std::shared_ptr<PaymentLedger> serveLedger(SalesScreenWorld& w, double total) {
  auto ledger = std::make_shared<PaymentLedger>();
  ledger->total = total;
  w.server.on("POST", kPayments, [ledger](const RecordedRequest& r) {
    const std::lock_guard guard(ledger->lock);
    const QString key = r.header("X-Idempotency-Key");
    if (!ledger->byKey.contains(key)) {
      const QJsonObject stored =
          payment(QString("p%1").arg(ledger->payments.size() + 1), r.json().toObject().value("amount").toDouble());
      ledger->payments.append(stored);
      ledger->byKey.insert(key, stored);
    }
    return FakeResponse::json(201, ledger->byKey.value(key));
  });
  w.server.on("GET", kPayments, [ledger](const RecordedRequest&) {
    const std::lock_guard guard(ledger->lock);
    FakeResponse answer = FakeResponse::json(items(ledger->payments));
    answer.hang = ledger->holdReads;
    return answer;
  });
  w.server.on("GET", "/api/v1/sales/orders/o-1", [ledger](const RecordedRequest&) {
    const std::lock_guard guard(ledger->lock);
    double paid = 0;
    for (const QJsonValue& p : ledger->payments) paid += p.toObject().value("amount").toDouble();
    const bool settled = std::round(paid * 100) >= std::round(ledger->total * 100);
    return FakeResponse::json(serverOrder("o-1", settled ? "completed" : "pending", "credit", "inv-1", ledger->total));
  });
  return ledger;
}

// Marks the local data as the signed-in account's, as its sign-in does: sync passes then run.
void ownLocalData(SalesScreenWorld& w) { awaitTask(LocalDataOwner(w.db()).record({"t1", "u1"})); }

// Opens the payment sheet from the title bar, types `amount` and submits it.
void submitPayment(SalesScreenWorld& w, const QString& amount) {
  QTest::mouseClick(w.find("orderPayAction"), Qt::LeftButton);
  QTRY_VERIFY(inSheet<QLineEdit>(w, "paymentAmountField"));
  inSheet<QLineEdit>(w, "paymentAmountField")->setText(amount);
  QTest::mouseClick(inSheet<QPushButton>(w, "paymentSubmitButton"), Qt::LeftButton);
}

}  // namespace

class OrderDetailScreenTest : public QObject {
  Q_OBJECT

 private slots:
  // Pay needs a pending credit order with an invoice and the right to record sales; cancel any
  // pending order and the same right; the balance card shows for every pending credit order; the
  // payment row for cash sales only; a link to the invoice on every credit sale that has one.
  void whatTheOrderOffers_data() {
    QTest::addColumn<QString>("saleType");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("invoice");
    QTest::addColumn<bool>("mayRecord");
    QTest::addColumn<QString>("shown");  // title Pay, balance card, card Pay, cancel, payment row
    QTest::newRow("credit, pending, invoice") << "credit"
                                              << "pending" << true << true << "pay card cardPay cancel invoice";
    QTest::newRow("credit, pending, no invoice") << "credit"
                                                 << "pending" << false << true << "card cancel";
    QTest::newRow("credit, completed, invoice") << "credit"
                                                << "completed" << true << true << "invoice";
    QTest::newRow("cash, completed") << "cash"
                                     << "completed" << false << true << "payment";
    QTest::newRow("cash, pending") << "cash"
                                   << "pending" << false << true << "cancel payment";
    QTest::newRow("credit, pending, invoice, viewer") << "credit"
                                                      << "pending" << true << false << "card invoice";
    QTest::newRow("cash, pending, viewer") << "cash"
                                           << "pending" << false << false << "payment";
  }
  void whatTheOrderOffers() {
    QFETCH(QString, saleType);
    QFETCH(QString, status);
    QFETCH(bool, invoice);
    QFETCH(bool, mayRecord);
    QFETCH(QString, shown);
    SalesScreenWorld w(mayRecord ? QStringList{} : QStringList{"sales:view"}, mayRecord ? "owner" : "staff");
    w.store({.id = "o-1",
             .status = status,
             .saleType = saleType,
             .invoiceId = invoice ? std::optional<QString>("inv-1") : std::nullopt});
    // The server cannot say more about an order without invoice: the local copy stands.
    w.server.onJson("GET", "/api/v1/sales/orders/o-1", 404, QJsonObject{{"message", "Not found"}});
    w.server.onJson("GET", kPayments, 200, items({}));
    openDetail(w, "o-1");
    QStringList seen;
    if (w.shows("orderPayAction")) seen << "pay";
    if (w.shows("outstandingBalanceCard")) seen << "card";
    if (w.shows("outstandingBalancePay")) seen << "cardPay";
    if (w.shows("orderCancelAction")) seen << "cancel";
    if (w.shows("orderPaymentValue")) seen << "payment";
    if (w.shows("orderInvoiceLink")) seen << "invoice";
    QCOMPARE(seen.join(' '), shown);
  }

  // The credit sale's link opens its invoice's page, in either language.
  void invoiceLinkOpensTheInvoice_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("label");
    QTest::newRow("English") << false << "View Invoice";
    QTest::newRow("Swahili") << true << "Angalia Ankara";
  }
  void invoiceLinkOpensTheInvoice() {
    QFETCH(bool, swahili);
    QFETCH(QString, label);
    SalesScreenWorld w;
    w.store({.id = "o-1", .status = "completed", .saleType = "credit", .invoiceId = QString("inv-7")});
    w.showRouter({{"/sales/orders/:id",
                   [&w](const RouteState& r) -> QWidget* { return new OrderDetailScreen(*w.container, r.pathParameter("id")); }},
                  {"/invoices/:id", [](const RouteState&) -> QWidget* { return new QWidget; }}},
                 1300, swahili);
    QVERIFY(w.push("/sales/orders/o-1"));
    QTRY_VERIFY(w.shows("orderInvoiceLink"));
    auto* link = w.find<QPushButton>("orderInvoiceLink");
    QCOMPARE(link->text(), label);
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_COMPARE(w.router().location(), QString("/invoices/inv-7"));
  }

  // Opening the page reads the order again: a copy read earlier shows meanwhile, then the order
  // as the local tables hold it now.
  void pageShowsTheOrderAsItIsNow() {
    SalesScreenWorld w;
    w.store({.id = "o-1", .status = "pending"});
    const std::shared_ptr<OrderDetailNotifier> held = w.container->read(orderDetailProvider, QString("o-1"));
    OrderDetailNotifier& detail = *held;
    QTRY_VERIFY(detail.state().hasValue());
    w.exec("UPDATE local_sale_orders SET status = 'completed' WHERE id = 'o-1'");
    openDetail(w, "o-1");
    QTRY_COMPARE(w.find<StatusBadge>("orderStatusBadge")->status(), QString("completed"));
    QVERIFY(!w.shows("orderCancelAction"));
  }

  // Without an order number the title and the cancel question use the first eight characters
  // of the id the page was opened with, as written.
  void shortIdInTitleAndQuestion() {
    SalesScreenWorld w;
    const QString id = "3f2a9c1e-aaaa-4bbb-8ccc-000000000001";
    w.store({.id = id, .status = "pending"});
    openDetail(w, id);
    QCOMPARE(textOf(w, "orderDetailTitle"), QString("Order #3f2a9c1e"));
    QTest::mouseClick(w.find("orderCancelAction"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QLabel>(w, "confirmationMessage"));
    QCOMPARE(inSheet<QLabel>(w, "confirmationMessage")->text(),
             QString("Are you sure you want to cancel order #3f2a9c1e? This action cannot be undone."));
    QTest::mouseClick(inSheet<QPushButton>(w, "confirmationCancel"), Qt::LeftButton);
    QTRY_COMPARE(OverlayHost::of(w.window.get())->depth(), 0);
    QCOMPARE(w.server.countOf("PATCH", "/api/v1/sales/orders/" + id + "/cancel"), 0);
  }

  // An order known only to the server, without customer, subtotal, tax or line names.
  void fallbacksOfAServerOrder_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("payment");
    QTest::newRow("English") << false << "Walk-in" << QStringList{"prod-123", "svc-abcd", "Item"} << "Mobile Money";
    QTest::newRow("Swahili") << true << "N/A" << QStringList{"prod-123", "svc-abcd", "Kitu"} << "Pesa za Simu";
  }
  void fallbacksOfAServerOrder() {
    QFETCH(bool, swahili);
    QFETCH(QString, customer);
    QFETCH(QStringList, names);
    QFETCH(QString, payment);
    SalesScreenWorld w;
    const QJsonArray lines{QJsonObject{{"id", "l1"},
                                       {"product_id", "prod-1234567890"},
                                       {"product_unit", "pcs"},
                                       {"quantity", 2},
                                       {"unit_price", 1500},
                                       {"line_total", 3000}},
                           QJsonObject{{"id", "l2"},
                                       {"service_id", "svc-abcdefgh-1"},
                                       {"quantity", 1.5},
                                       {"unit_price", 1000},
                                       {"line_total", 1500}},
                           QJsonObject{{"id", "l3"}, {"quantity", 1}, {"unit_price", 500}, {"line_total", 500}}};
    w.server.onJson("GET", "/api/v1/sales/orders/o-9", 200,
                    QJsonObject{{"id", "o-9"},
                                {"tenant_id", "t1"},
                                {"status", "completed"},
                                {"sale_type", "cash"},
                                {"payment_method", "mobile_money"},
                                {"total_amount", 5000},
                                {"ordered_at", "2025-03-05T11:07:00Z"},
                                {"items", lines}});
    openDetail(w, "o-9", swahili);
    QCOMPARE(textOf(w, "orderCustomerValue"), customer);
    QCOMPARE(textsOf(w, "orderItemName"), names);
    QCOMPARE(textsOf(w, "orderItemDetail"), (QStringList{"2.0 pcs × TZS 1,500", "1.5 × TZS 1,000", "1.0 × TZS 500"}));
    QCOMPARE(textOf(w, "orderSubtotalValue"), QString("TZS 5,000"));
    QCOMPARE(textOf(w, "orderTaxValue"), QString("TZS 0"));
    QCOMPARE(textOf(w, "orderPaymentValue"), payment);
    QCOMPARE(textOf(w, "orderDateValue"), QString("05 Mar 2025, 14:07"));  // 11:07 UTC is 14:07 here
    QVERIFY(!w.shows("orderNotesSection"));
    QCOMPARE(textOf(w, "orderDetailTitle"), QString(swahili ? "Oda #o-9" : "Order #o-9"));
  }

  // The balance is the total less the invoice's payments, to the cent: the card shows it in
  // whole shillings, and with its cents when it is under one shilling; the sheet proposes it to
  // the cent, so the proposal as it stands pays the sale in full. Until the payments are read the
  // card shows the total.
  void balanceAndProposal_data() {
    QTest::addColumn<double>("total");
    QTest::addColumn<QJsonArray>("payments");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("no payment") << 1500.6 << QJsonArray{} << "TZS 1,501"
                                << "1500.60";
    QTest::newRow("a part payment") << 12000.0 << QJsonArray{payment("p1", 5000)} << "TZS 7,000"
                                    << "7000";
    QTest::newRow("two part payments") << 12000.0 << QJsonArray{payment("p1", 5000), payment("p2", 2500.5)}
                                       << "TZS 4,500"
                                       << "4499.50";
    QTest::newRow("cents left") << 300.3 << QJsonArray{payment("p1", 300)} << "TZS 0.30"
                                << "0.30";
    QTest::newRow("one cent left") << 300.01 << QJsonArray{payment("p1", 300)} << "TZS 0.01"
                                   << "0.01";
  }
  void balanceAndProposal() {
    QFETCH(double, total);
    QFETCH(QJsonArray, payments);
    QFETCH(QString, balance);
    QFETCH(QString, proposed);
    SalesScreenWorld w;
    creditOrderWithPayments(w, total, payments);
    w.server.onJson("POST", kPayments, 201, payment("p9", proposed.toDouble()));
    openDetail(w, "o-1");
    QTRY_COMPARE(textOf(w, "outstandingBalanceAmount"), balance);
    QCOMPARE(w.server.requestsTo("GET", kPayments).front().queryValue("invoice_id"), QString("inv-1"));
    QVERIFY(w.shows("outstandingBalancePay"));
    QTest::mouseClick(w.find("orderPayAction"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QLineEdit>(w, "paymentAmountField"));
    QCOMPARE(inSheet<QLineEdit>(w, "paymentAmountField")->text(), proposed);
    QTest::mouseClick(inSheet<QPushButton>(w, "paymentSubmitButton"), Qt::LeftButton);
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded"));
    double paid = 0;
    for (const QJsonValue& p : payments) paid += p.toObject().value("amount").toDouble();
    const QJsonObject sent = w.server.requestsTo("POST", kPayments).front().json().toObject();
    QCOMPARE(sent.value("amount").toDouble(), roundMoney(total - paid));
  }

  // Nothing left to pay, to the cent: no Pay offered, a balance of 0.
  void nothingLeftToPay_data() {
    QTest::addColumn<double>("total");
    QTest::addColumn<QJsonArray>("payments");
    QTest::newRow("paid over the total") << 5000.0 << QJsonArray{payment("p1", 3000), payment("p2", 2500)};
    QTest::newRow("under half a cent left") << 300.004 << QJsonArray{payment("p1", 300)};
  }
  void nothingLeftToPay() {
    QFETCH(double, total);
    QFETCH(QJsonArray, payments);
    SalesScreenWorld w;
    creditOrderWithPayments(w, total, payments);
    openDetail(w, "o-1");
    QTRY_COMPARE(textOf(w, "outstandingBalanceAmount"), QString("TZS 0"));
    QVERIFY(!w.shows("orderPayAction"));
    QVERIFY(!w.shows("outstandingBalancePay"));
  }

  // Amounts that are not positive numbers are refused before anything is sent; a number with
  // blanks around it is sent as the number, with the chosen method, the invoice and a key.
  void amountsTheSheetSends_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("sent");  // 0: nothing sent
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("negative") << "-1" << 0.0;
    QTest::newRow("not a number") << "abc" << 0.0;
    QTest::newRow("blanks around") << " 2500 " << 2500.0;
    QTest::newRow("above the balance") << "9000" << 9000.0;
  }
  void amountsTheSheetSends() {
    QFETCH(QString, typed);
    QFETCH(double, sent);
    SalesScreenWorld w;
    creditOrderWithPayments(w, 4000, {});
    w.server.onJson("POST", kPayments, 201, payment("p9", sent));
    openDetail(w, "o-1");
    QTest::mouseClick(w.find("outstandingBalancePay"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QLineEdit>(w, "paymentAmountField"));
    inSheet<QLineEdit>(w, "paymentAmountField")->setText(typed);
    QTest::mouseClick(inSheet<QAbstractButton>(w, "paymentMethod_mobile_money"), Qt::LeftButton);
    QTest::mouseClick(inSheet<QPushButton>(w, "paymentSubmitButton"), Qt::LeftButton);
    if (sent == 0) {
      QTRY_COMPARE(w.toasts.last(), QString("error: Enter a valid amount"));
      QCOMPARE(w.server.countOf("POST", kPayments), 0);
      QVERIFY(inSheet<QLineEdit>(w, "paymentAmountField"));
      return;
    }
    QTRY_COMPARE(w.server.countOf("POST", kPayments), 1);
    const RecordedRequest request = w.server.requestsTo("POST", kPayments).front();
    QCOMPARE(request.json().toObject(),
             (QJsonObject{{"invoice_id", "inv-1"}, {"amount", sent}, {"method", "mobile_money"}}));
    QVERIFY(!request.header("X-Idempotency-Key").isEmpty());
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded"));
    QCOMPARE(OverlayHost::of(w.window.get())->depth(), 0);
  }

  // The first attempt never reaches the server's ledger (the connection drops on the way): the
  // sheet stays with an error. Once the page's read shows no such payment, the retry goes out at
  // once with the same key, and the server keeps one payment. The page then shows the server's
  // copy of the order.
  void retryOfAPaymentTheServerNeverGotKeepsItsKey() {
    SalesScreenWorld w;
    w.server.setIdempotencyDedup(true);
    creditOrderWithPayments(w, 4000, {});
    struct Ledger {
      std::mutex lock;
      QMap<QString, QJsonObject> byKey;
      bool reaching = false;  // until then every payment is lost before it is stored
    };
    auto ledger = std::make_shared<Ledger>();
    w.server.on("POST", kPayments, [ledger](const RecordedRequest& r) {
      const std::lock_guard guard(ledger->lock);
      if (!ledger->reaching) {
        FakeResponse lost = FakeResponse::json(500, QJsonObject{});
        lost.dropConnection = true;
        return lost;
      }
      const QString key = r.header("X-Idempotency-Key");
      ledger->byKey.insert(key, payment("p-" + key, 4000));
      return FakeResponse::json(201, ledger->byKey.value(key));
    });
    w.server.on("GET", kPayments, [ledger](const RecordedRequest&) {
      const std::lock_guard guard(ledger->lock);
      QJsonArray list;
      for (const QJsonObject& p : ledger->byKey) list.append(p);
      return FakeResponse::json(items(list));
    });
    w.server.on("GET", "/api/v1/sales/orders/o-1", [ledger](const RecordedRequest&) {
      const std::lock_guard guard(ledger->lock);
      return FakeResponse::json(
          serverOrder("o-1", ledger->byKey.isEmpty() ? "pending" : "completed", "credit", "inv-1"));
    });
    openDetail(w, "o-1");
    QTest::mouseClick(w.find("orderPayAction"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QPushButton>(w, "paymentSubmitButton"));
    QTest::mouseClick(inSheet<QPushButton>(w, "paymentSubmitButton"), Qt::LeftButton);
    QTRY_VERIFY(w.toasts.last().startsWith("error: "));
    QTRY_VERIFY(inSheet<QPushButton>(w, "paymentSubmitButton")->isEnabled());
    QCOMPARE(inSheet<QLineEdit>(w, "paymentAmountField")->text(), QString("4000"));
    // The page has read the server's payments: none.
    QTRY_VERIFY(!w.container->read(orderDetailProvider, QString("o-1"))->state().awaitingServer);
    {
      const std::lock_guard guard(ledger->lock);
      ledger->reaching = true;
    }
    QTest::mouseClick(inSheet<QPushButton>(w, "paymentSubmitButton"), Qt::LeftButton);
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded"));

    const auto sent = w.server.requestsTo("POST", kPayments);
    QVERIFY(sent.size() >= 2);
    for (const RecordedRequest& r : sent) {
      QCOMPARE(r.header("X-Idempotency-Key"), sent.front().header("X-Idempotency-Key"));
      QCOMPARE(r.json(), sent.front().json());
    }
    QCOMPARE(ledger->byKey.size(), 1);
    // The page reads the server's copy: paid in full, nothing left to offer.
    QTRY_COMPARE(w.find<StatusBadge>("orderStatusBadge")->status(), QString("completed"));
    QVERIFY(!w.shows("orderPayAction") && !w.shows("outstandingBalanceCard") && !w.shows("orderCancelAction"));
    QCOMPARE(w.orders().front().status, QString("completed"));
  }

  // The server stores a payment and its answer is lost. The page offers nothing to pay until it
  // has read the server's payments, which show it stored. The customer then pays a second
  // instalment of the same amount and method, from a new sheet: it is a new payment with a key of
  // its own, and the server holds both.
  void secondInstalmentOfTheSameAmountIsStored() {
    SalesScreenWorld w;
    w.server.setIdempotencyDedup(true);
    w.store({.id = "o-1", .total = 4000, .status = "pending", .saleType = "credit", .invoiceId = QString("inv-1")});
    auto ledger = serveLedger(w, 4000);
    openDetail(w, "o-1");
    QTRY_COMPARE(textOf(w, "outstandingBalanceAmount"), QString("TZS 4,000"));

    w.server.setLoseAnswersTo("POST", kPayments, true);
    ledger->holdReads = true;  // the page's reads after the loss wait, so it can be seen meanwhile
    submitPayment(w, "1500");
    QTRY_VERIFY(w.toasts.last().startsWith("error: "));
    QCOMPARE(w.toasts.last(), QString("error: Unable to connect. Check your internet connection."));
    QCOMPARE(ledger->stored(), 1);
    QTRY_VERIFY(inSheet<QPushButton>(w, "paymentSubmitButton")->isEnabled());
    QTRY_VERIFY(!w.shows("orderPayAction"));
    QVERIFY(!w.shows("outstandingBalancePay"));
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    QTRY_COMPARE(OverlayHost::of(w.window.get())->depth(), 0);
    QVERIFY(!w.shows("orderPayAction"));

    w.server.setLoseAnswersTo("POST", kPayments, false);
    {
      const std::lock_guard guard(ledger->lock);
      ledger->holdReads = false;
    }
    w.server.releaseHangs();
    QTRY_COMPARE(textOf(w, "outstandingBalanceAmount"), QString("TZS 2,500"));
    QTRY_VERIFY(w.shows("orderPayAction"));

    submitPayment(w, "1500");
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded"));
    QCOMPARE(ledger->stored(), 2);
    const auto sent = w.server.requestsTo("POST", kPayments);
    QVERIFY(sent.back().header("X-Idempotency-Key") != sent.front().header("X-Idempotency-Key"));
    QTRY_COMPARE(textOf(w, "outstandingBalanceAmount"), QString("TZS 1,000"));
  }

  // The answer of a payment is lost and the page closed before a read of the payments came back.
  // Opened again, the page cannot read the payments either (the server refuses): the same
  // payment asks first, and declined, nothing is sent.
  void reopenedPageAsksFirst() {
    SalesScreenWorld w;
    w.server.setIdempotencyDedup(true);
    w.store({.id = "o-1", .total = 4000, .status = "pending", .saleType = "credit", .invoiceId = QString("inv-1")});
    auto ledger = serveLedger(w, 4000);
    openDetail(w, "o-1");
    w.server.setLoseAnswersTo("POST", kPayments, true);
    {
      const std::lock_guard guard(ledger->lock);
      ledger->holdReads = true;
    }
    submitPayment(w, "1500");
    QTRY_VERIFY(w.toasts.last().startsWith("error: "));
    w.close();
    QVERIFY(!w.container->isHeld(orderDetailProvider, QString("o-1")));
    w.server.onJson("GET", kPayments, 503, QJsonObject{{"detail", "Try later"}});
    w.server.releaseHangs();

    w.server.setLoseAnswersTo("POST", kPayments, false);
    const int posts = w.server.countOf("POST", kPayments);
    w.show(new OrderDetailScreen(*w.container, "o-1"));
    QTRY_VERIFY(w.shows("orderPayAction"));
    submitPayment(w, "1500");
    QTRY_VERIFY(inSheet<QLabel>(w, "confirmationMessage"));
    QCOMPARE(inSheet<QLabel>(w, "confirmationMessage")->text(),
             QString("A payment of TZS 1,500 may already be recorded. Record another?"));
    QTest::mouseClick(inSheet<QPushButton>(w, "confirmationCancel"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QPushButton>(w, "paymentSubmitButton") &&
                inSheet<QPushButton>(w, "paymentSubmitButton")->isEnabled());
    QCOMPARE(w.server.countOf("POST", kPayments), posts);
    QCOMPARE(ledger->stored(), 1);
  }

  // The answer of a payment is lost and the page has not yet read the server's payments. The
  // cashier presses Record Payment again in the same sheet: the page asks first. Declined,
  // nothing is sent and the sheet stays; "Record another" records a second payment.
  void retryOfAnUnsettledPaymentAsksFirst_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<bool>("another");
    QTest::addColumn<QString>("question");
    const QString english = "A payment of TZS 1,500 may already be recorded. Record another?";
    const QString swahili = "Malipo ya TZS 1,500 huenda yamesharekodiwa. Rekodi mengine?";
    QTest::newRow("declined") << false << false << english;
    QTest::newRow("record another") << false << true << english;
    QTest::newRow("Swahili, record another") << true << true << swahili;
  }
  void retryOfAnUnsettledPaymentAsksFirst() {
    QFETCH(bool, swahili);
    QFETCH(bool, another);
    QFETCH(QString, question);
    SalesScreenWorld w;
    w.server.setIdempotencyDedup(true);
    w.store({.id = "o-1", .total = 4000, .status = "pending", .saleType = "credit", .invoiceId = QString("inv-1")});
    auto ledger = serveLedger(w, 4000);
    w.show(new OrderDetailScreen(*w.container, "o-1"), 1300, swahili);
    QTRY_VERIFY(w.container->read(orderDetailProvider, QString("o-1"))->state().paidAmount);
    QTRY_VERIFY(w.shows("orderPayAction"));
    w.server.setLoseAnswersTo("POST", kPayments, true);
    ledger->holdReads = true;
    submitPayment(w, "1500");
    QTRY_VERIFY(w.toasts.last().startsWith("error: "));
    QTRY_VERIFY(inSheet<QPushButton>(w, "paymentSubmitButton")->isEnabled());
    w.server.setLoseAnswersTo("POST", kPayments, false);
    const int posts = w.server.countOf("POST", kPayments);

    QTest::mouseClick(inSheet<QPushButton>(w, "paymentSubmitButton"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QLabel>(w, "confirmationMessage"));
    QCOMPARE(inSheet<QLabel>(w, "confirmationMessage")->text(), question);
    QTest::mouseClick(inSheet<QPushButton>(w, another ? "confirmationConfirm" : "confirmationCancel"), Qt::LeftButton);
    if (another) {
      QTRY_VERIFY(w.toasts.last().endsWith(swahili ? "Malipo yamerekodiwa" : "Payment recorded"));
      QCOMPARE(ledger->stored(), 2);
      const auto sent = w.server.requestsTo("POST", kPayments);
      QVERIFY(sent.back().header("X-Idempotency-Key") != sent.front().header("X-Idempotency-Key"));
    } else {
      QTRY_VERIFY(inSheet<QPushButton>(w, "paymentSubmitButton") &&
                  inSheet<QPushButton>(w, "paymentSubmitButton")->isEnabled());
      QCOMPARE(OverlayHost::of(w.window.get())->depth(), 1);
      QCOMPARE(w.server.countOf("POST", kPayments), posts);
      QCOMPARE(ledger->stored(), 1);
    }
    {
      const std::lock_guard guard(ledger->lock);
      ledger->holdReads = false;
    }
    w.server.releaseHangs();
    QTRY_VERIFY(!w.container->read(orderDetailProvider, QString("o-1"))->state().awaitingServer);
  }

  // The server cancels the order and the answer is lost, the read after it too. The page offers
  // no payment meanwhile; the first sync pass that reaches the server (here a forced one, as a
  // reconnect starts) has it read the server's copy: cancelled, nothing left to do.
  void lostCancelAnswerShowsTheServersStatusOnceItAnswers() {
    SalesScreenWorld w;
    w.store({.id = "o-1", .total = 4000, .status = "pending", .saleType = "credit", .invoiceId = QString("inv-1")});
    w.server.onJson("GET", kPayments, 200, items({}));
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    w.server.on("PATCH", "/api/v1/sales/orders/o-1/cancel", [cancelled](const RecordedRequest&) {
      *cancelled = true;
      return FakeResponse::json(serverOrder("o-1", "cancelled", "credit", "inv-1"));
    });
    w.server.on("GET", "/api/v1/sales/orders/o-1", [cancelled](const RecordedRequest&) {
      return FakeResponse::json(serverOrder("o-1", *cancelled ? "cancelled" : "pending", "credit", "inv-1"));
    });
    ownLocalData(w);
    openDetail(w, "o-1");
    QVERIFY(w.shows("orderPayAction"));

    w.server.setLoseAllAnswers(true);
    QTest::mouseClick(w.find("orderCancelAction"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QPushButton>(w, "confirmationConfirm"));
    QTest::mouseClick(inSheet<QPushButton>(w, "confirmationConfirm"), Qt::LeftButton);
    QTRY_COMPARE(w.toasts.last(), QString("error: Unable to connect. Check your internet connection."));
    QVERIFY(*cancelled);
    QTRY_VERIFY(w.find<QToolButton>("orderCancelAction")->isEnabled());
    // The page asked for a pass, which met no answer either: the engine tries again later.
    QTRY_VERIFY(w.container->read(syncEngineProvider).hasRetryTimer());
    QCOMPARE(w.find<StatusBadge>("orderStatusBadge")->status(), QString("pending"));
    QVERIFY(!w.shows("orderPayAction"));
    QVERIFY(!w.shows("outstandingBalancePay"));

    w.server.setLoseAllAnswers(false);
    w.syncOnce();
    QTRY_COMPARE(w.find<StatusBadge>("orderStatusBadge")->status(), QString("cancelled"));
    QVERIFY(!w.shows("orderPayAction") && !w.shows("orderCancelAction") && !w.shows("outstandingBalanceCard"));
    QCOMPARE(w.orders().front().status, QString("cancelled"));
  }

  // The cancel's answer is lost but the page's read after it answers: the order is cancelled
  // there, so the page says so, with no failure shown.
  void lostCancelAnswerThenReadSaysCancelled() {
    SalesScreenWorld w;
    w.store({.id = "o-1", .total = 4000, .status = "pending"});
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    w.server.on("PATCH", "/api/v1/sales/orders/o-1/cancel", [cancelled](const RecordedRequest&) {
      *cancelled = true;
      return FakeResponse::json(serverOrder("o-1", "cancelled", "cash"));
    });
    w.server.on("GET", "/api/v1/sales/orders/o-1", [cancelled](const RecordedRequest&) {
      return FakeResponse::json(serverOrder("o-1", *cancelled ? "cancelled" : "pending", "cash"));
    });
    w.server.setLoseAnswersTo("PATCH", "/api/v1/sales/orders/o-1/cancel", true);
    ownLocalData(w);
    openDetail(w, "o-1");
    QTest::mouseClick(w.find("orderCancelAction"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QPushButton>(w, "confirmationConfirm"));
    QTest::mouseClick(inSheet<QPushButton>(w, "confirmationConfirm"), Qt::LeftButton);
    QTRY_COMPARE(w.find<StatusBadge>("orderStatusBadge")->status(), QString("cancelled"));
    QTRY_COMPARE(w.toasts.last(), QString("notice: Order cancelled"));
    QVERIFY(*cancelled);
  }

  // The server stores a payment and its answer is lost; so are the page's reads of the order and
  // its payments after it, while the sync answers, answers with an error, or is lost too. The
  // page offers no payment meanwhile and says why. Once the reads are answered again, with
  // nothing happening but what the app does by itself, the page reads the server's copy within
  // its longest wait: the balance counts the payment, and Pay is offered again.
  void pageSettlesByItselfOnceTheServerAnswers_data() {
    QTest::addColumn<QString>("sync");  // while the reads are lost: "answers", "refused", "lost"
    QTest::addColumn<bool>("swahili");
    QTest::newRow("sync answers") << "answers" << false;
    QTest::newRow("sync refused") << "refused" << false;
    QTest::newRow("nothing answers") << "lost" << false;
    QTest::newRow("nothing answers, Swahili") << "lost" << true;
  }
  void pageSettlesByItselfOnceTheServerAnswers() {
    QFETCH(QString, sync);
    QFETCH(bool, swahili);
    const QString order = "/api/v1/sales/orders/o-1";
    const QString pull = "/api/v1/sync/pull";
    SalesScreenWorld w;
    w.server.setIdempotencyDedup(true);
    w.store({.id = "o-1", .total = 4000, .status = "pending", .saleType = "credit", .invoiceId = QString("inv-1")});
    auto ledger = serveLedger(w, 4000);
    ownLocalData(w);
    openDetail(w, "o-1", swahili);
    QTRY_VERIFY(w.shows("orderPayAction"));
    QVERIFY(!w.shows("outstandingBalanceWaiting"));

    if (sync == "refused") w.server.onJson("GET", pull, 503, QJsonObject{{"detail", "Try again later"}});
    if (sync == "lost") w.server.setLoseAllAnswers(true);
    for (const QString& read : {order, QString(kPayments)}) w.server.setLoseAnswersTo("GET", read, true);
    w.server.setLoseAnswersTo("POST", kPayments, true);
    const int pulls = w.server.countOf("GET", pull);
    const int orderReads = w.server.countOf("GET", order);
    submitPayment(w, "1500");
    QTRY_VERIFY(w.toasts.last().startsWith("error: "));
    QCOMPARE(ledger->stored(), 1);
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    // What the page does at once has run its course: its read, the sync pass it asks for and,
    // when that pass reached the server, the read it starts before the pass ends.
    SyncEngine& engine = w.container->read(syncEngineProvider);
    const OrderDetailState& state = w.container->read(orderDetailProvider, QString("o-1"))->state();
    QTRY_VERIFY(w.server.countOf("GET", pull) > pulls && !engine.isFlushing() && !state.isLoading);
    QVERIFY(w.server.countOf("GET", order) > orderReads);
    QVERIFY(state.awaitingServer);
    QVERIFY(!w.shows("orderPayAction") && !w.shows("outstandingBalancePay"));
    QCOMPARE(textOf(w, "outstandingBalanceAmount"), QString("TZS 4,000"));
    QCOMPARE(textOf(w, "outstandingBalanceWaiting"), swahili ? QString("Inasubiri seva ithibitishe salio")
                                                              : QString("Waiting for the server to confirm the balance"));

    w.server.setLoseAllAnswers(false);
    for (const QString& read : {order, QString(kPayments)}) w.server.setLoseAnswersTo("GET", read, false);
    w.clock->advance(ServerReadRetry::kLongestWait);
    QTRY_COMPARE(textOf(w, "outstandingBalanceAmount"), QString("TZS 2,500"));
    QTRY_VERIFY(w.shows("orderPayAction"));
    QVERIFY(w.shows("outstandingBalancePay"));
    QVERIFY(!w.shows("outstandingBalanceWaiting"));
    QCOMPARE(ledger->stored(), 1);
  }

  // A cancel refused because the order is no longer pending there: the page reads the server's
  // copy and shows its status.
  void refusedCancelShowsTheServersStatus() {
    SalesScreenWorld w;
    w.store({.id = "o-1", .total = 4000, .status = "pending", .saleType = "credit", .invoiceId = QString("inv-1")});
    w.server.onJson("GET", kPayments, 200, items({}));
    w.server.onJson("GET", "/api/v1/sales/orders/o-1", 200, serverOrder("o-1", "completed", "credit", "inv-1"));
    w.server.onJson("PATCH", "/api/v1/sales/orders/o-1/cancel", 422,
                    QJsonObject{{"message", "Only pending orders can be cancelled"}});
    openDetail(w, "o-1");
    QTest::mouseClick(w.find("orderCancelAction"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QPushButton>(w, "confirmationConfirm"));
    QTest::mouseClick(inSheet<QPushButton>(w, "confirmationConfirm"), Qt::LeftButton);
    QTRY_COMPARE(w.toasts.last(), QString("error: Only pending orders can be cancelled"));
    QTRY_COMPARE(w.find<StatusBadge>("orderStatusBadge")->status(), QString("completed"));
    QVERIFY(!w.shows("orderPayAction") && !w.shows("orderCancelAction"));
  }

  // A confirmed cancel shows "Cancelled" on the page and in the sales tab at once, and starts a
  // sync pass.
  void cancelShowsOnPageAndInTheTab() {
    SalesScreenWorld w;
    w.store({.id = "o-1", .status = "pending", .customerName = QString("Neema Kweka")});
    SalesTab tab(*w.container);
    w.server.onJson("PATCH", "/api/v1/sales/orders/o-1/cancel", 200, serverOrder("o-1", "cancelled", "cash"));
    ownLocalData(w);
    openDetail(w, "o-1");
    const int pulls = w.server.countOf("GET", "/api/v1/sync/pull");
    QTest::mouseClick(w.find("orderCancelAction"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QPushButton>(w, "confirmationConfirm"));
    QTest::mouseClick(inSheet<QPushButton>(w, "confirmationConfirm"), Qt::LeftButton);
    QTRY_COMPARE(w.find<StatusBadge>("orderStatusBadge")->label(), QString("Cancelled"));
    QTRY_COMPARE(w.toasts.last(), QString("notice: Order cancelled"));
    QVERIFY(!w.shows("orderCancelAction"));
    QTRY_COMPARE(tab.orderModel()->orderCount(), 1);
    QTRY_COMPARE(tab.orderModel()->orderAt(1).status, QString("cancelled"));
    // The cancel starts a sync pass: the server's stock comes back with its pull.
    QTRY_VERIFY(w.server.countOf("GET", "/api/v1/sync/pull") > pulls);
  }

  // A refused cancel shows the server's text where it happened; the order keeps its status.
  void failedCancelIsShown() {
    SalesScreenWorld w;
    w.store({.id = "o-1", .status = "pending"});
    w.server.onJson("PATCH", "/api/v1/sales/orders/o-1/cancel", 422,
                    QJsonObject{{"message", "Only pending orders can be cancelled"}});
    openDetail(w, "o-1");
    QTest::mouseClick(w.find("orderCancelAction"), Qt::LeftButton);
    QTRY_VERIFY(inSheet<QPushButton>(w, "confirmationConfirm"));
    QTest::mouseClick(inSheet<QPushButton>(w, "confirmationConfirm"), Qt::LeftButton);
    QTRY_COMPARE(w.toasts.last(), QString("error: Only pending orders can be cancelled"));
    QTRY_VERIFY(w.find<QToolButton>("orderCancelAction")->isEnabled());
    QCOMPARE(w.find<StatusBadge>("orderStatusBadge")->status(), QString("pending"));
    QVERIFY(!w.container->read(salesProvider).state().errorMessage);
  }

  // A failed first load shows the failure with Retry, which reads the order again.
  void errorViewRetries() {
    SalesScreenWorld w;
    w.server.onJson("GET", "/api/v1/sales/orders/o-404", 404, QJsonObject{{"message", "Order not found"}});
    openDetail(w, "o-404");
    QVERIFY(w.shows("orderDetailError"));
    QCOMPARE(textOf(w, "orderDetailErrorText"), QString("Order not found"));
    QCOMPARE(textOf(w, "orderDetailTitle"), QString("Order Details"));
    w.server.onJson("GET", "/api/v1/sales/orders/o-404", 200, serverOrder("o-404", "completed", "cash"));
    QTest::mouseClick(w.find("orderDetailRetry"), Qt::LeftButton);
    QTRY_VERIFY(w.shows("orderDetailBody"));
  }
};
ZORVEK_TEST(OrderDetailScreenTest);

#include "test_order_detail.moc"
