/*
 * Drives the demo owner's invoice journey from end to end over the application's own routes,
 * narrowed to the invoice pages, using only clicks and keys. The helpers find where an invoice
 * sits in the list model, walk the focused list down to it with arrow keys and open it with
 * Return, and fetch whichever invoice list is on top of the navigator. The single test filters,
 * records a part payment, then issues and cancels a draft. Each step waits with QTRY on what the
 * screen shows before it touches the next widget.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/app_routes.h"
#include "providers/invoice_provider.h"
#include "router/navigator_stack.h"
#include "screens/accounting/invoice_detail_screen.h"
#include "screens/accounting/invoice_list_screen.h"
#include "screens/accounting/invoice_list_view.h"
#include "screens/accounting/record_payment_sheet.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"
#include "utils/formatters.h"
#include "widgets/form_submit_button.h"
#include "widgets/status_badge.h"

namespace {

// Scans the model in row order. It returns -1 when the invoice is not shown, for example when it
// is filtered out or not loaded yet.
int rowOf(InvoiceListScreen* list, const QString& id) {
  auto* model = list->listView()->invoiceModel();
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->invoiceAt(row).id == id) return row;
  return -1;
}

// Opens the card of `id` from the keyboard: the list takes the focus, the arrows reach the row,
// Return opens it.
void openByKeyboard(InvoiceListScreen* list, const QString& id) {
  // Waits for the row to be shown first. Otherwise rowOf would give -1, no Down key would be
  // pressed and Return would open row 0.
  QTRY_VERIFY(rowOf(list, id) >= 0);
  InvoiceListView* view = list->listView();
  view->setFocus();
  // Starting from row 0, pressing Down rowOf times lands on the target row.
  view->setCurrentIndex(view->model()->index(0, 0));
  for (int i = 0; i < rowOf(list, id); ++i) QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Return);
}

// Returns null when the top page is not an invoice list, for example while a detail is open.
InvoiceListScreen* topList(ScreenWorld& w) {
  auto* top = w.router().navigator()->top();
  return top ? qobject_cast<InvoiceListScreen*>(top->page.data()) : nullptr;
}

}  // namespace

// The owner's road through the demo business's invoices, over real HTTP: filter issued, a part
// payment by mobile money (the balance falls), issue the draft, cancel it.
class InvoiceDemoRoadTest : public QObject {
  Q_OBJECT
 private slots:
  void ownersRoad() {
    ScreenWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    std::vector<RouteDefinition> routes;
    for (RouteDefinition& route : AppRoutes::routeTable(*w.container))
      if (route.path.startsWith(QStringLiteral("/invoices"))) routes.push_back(std::move(route));
    w.showRouter(std::move(routes), 800);
    auto* list = w.push<InvoiceListScreen>("/invoices");
    QVERIFY(list);
    QTRY_VERIFY(rowOf(list, "inv-draft") >= 0);

    // Filter issued.
    QTest::mouseClick(w.find<QPushButton>("invoiceChip_issued"), Qt::LeftButton);
    QTRY_VERIFY(rowOf(list, "inv-draft") < 0 && rowOf(list, "inv-part-paid") >= 0);

    // A part payment by mobile money.
    openByKeyboard(list, "inv-part-paid");
    QTRY_VERIFY(w.shows("invoiceRecordPaymentButton"));
    // The balance before paying is 7000. The sheet prefills it as "7000.00", and after 3000 is
    // paid the balance reads 4000.
    QCOMPARE(w.find<QLabel>("invoiceBalanceValue")->text(), formatTzs(7000));
    QTest::mouseClick(w.find<QPushButton>("invoiceRecordPaymentButton"), Qt::LeftButton);
    QTRY_VERIFY(w.topSheet() && w.topSheet()->findChild<RecordPaymentSheet*>());
    auto* sheet = w.topSheet()->findChild<RecordPaymentSheet*>();
    QCOMPARE(sheet->findChild<QLineEdit*>("invoicePaymentAmount")->text(), QString("7000.00"));
    sheet->findChild<QLineEdit*>("invoicePaymentAmount")->setText("3000");
    sheet->chooseMethod("mobile_money");
    sheet->findChild<QLineEdit*>("invoicePaymentReference")->setText("QK7TZ91XA2");
    QTest::keyClick(sheet->findChild<QLineEdit*>("invoicePaymentReference"), Qt::Key_Return);
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded successfully"));
    // A recorded payment puts a new list on top instead of returning to the old one, so the
    // pointer must be fetched again.
    QTRY_VERIFY(topList(w) && topList(w) != list);
    list = topList(w);
    openByKeyboard(list, "inv-part-paid");
    QTRY_VERIFY(w.shows("invoicePaymentsCard"));
    QCOMPARE(w.find<QLabel>("invoiceBalanceValue")->text(), formatTzs(4000));
    // Popping the reopened detail returns to that new list.
    w.router().pop();

    // Issue the draft, then cancel it.
    QTRY_COMPARE(topList(w), list);
    // Switches the filter directly, because the draft is hidden under the issued chip.
    list->selectStatus("draft");
    openByKeyboard(list, "inv-draft");
    QTRY_VERIFY(w.shows("invoiceIssueButton"));
    QTest::mouseClick(w.find<QPushButton>("invoiceIssueButton"), Qt::LeftButton);
    QTRY_VERIFY(w.shows("invoiceCancelButton"));
    QCOMPARE(w.find<StatusBadge>("invoiceStatusBadge")->status(), QString("issued"));
    QTest::mouseClick(w.find<QPushButton>("invoiceCancelButton"), Qt::LeftButton);
    QTRY_VERIFY(w.topSheet());
    QPushButton* confirm = nullptr;
    // The confirmation's button is found by its text, and the last match is kept.
    for (auto* b : w.topSheet()->findChildren<QPushButton*>())
      if (b->text() == "Cancel Invoice") confirm = b;
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(w.find<StatusBadge>("invoiceStatusBadge") &&
                w.find<StatusBadge>("invoiceStatusBadge")->status() == QString("cancelled"));
    // Once an invoice is cancelled, neither paying nor cancelling is offered.
    QVERIFY(!w.shows("invoiceCancelButton") && !w.shows("invoiceRecordPaymentButton"));
  }
};

ZORVEK_TEST(InvoiceDemoRoadTest);
#include "test_invoice_demo_road.moc"
