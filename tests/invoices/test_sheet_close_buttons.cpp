/*
 * Checks that the tax rate and payment sheets each show an accessible close button in their
 * title's row, and that the button or Esc closes the sheet without sending a POST. The helper
 * opens each sheet through its screen after the fake server is primed, and the data slot feeds all
 * four sheet and close-method combinations.
 */
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "invoice_world.h"
#include "screens/accounting/record_payment_sheet.h"
#include "screens/accounting/tax_rate_screen.h"
#include "support/test_registry.h"

using invoice_test::kPayments;
using invoice_test::kTaxRates;

namespace {

// Opens the sheet named `which` ("tax rate" or "payment") the way a person does; answers it.
QWidget* openSheet(InvoiceWorld& w, const QString& which) {
  if (which == QLatin1String("tax rate")) {
    // Registered before the screen is shown so its tax rate load gets an empty list.
    w.server.onJson("GET", kTaxRates, 200, invoice_test::items({}));
    auto* screen = w.show(new TaxRateScreen(*w.container), 800);
    screen->openSheet();
    waitUntil([&] { return w.inSheet<TaxRateSheet>("taxRateSheet") != nullptr; });
    return w.topSheet();
  }
  w.serveInvoice({.id = "i-1"});
  w.openRouter(800);
  w.push(QStringLiteral("/invoices/i-1"));
  // Clicking before the invoice loads would miss, so wait until the button is visible and enabled.
  waitUntil([&] {
    auto* pay = w.find<QPushButton>("invoiceRecordPaymentButton");
    return pay && pay->isVisible() && pay->isEnabled();
  });
  QTest::mouseClick(w.find<QPushButton>("invoiceRecordPaymentButton"), Qt::LeftButton);
  waitUntil([&] { return w.inSheet<RecordPaymentSheet>("recordInvoicePaymentSheet") != nullptr; });
  return w.topSheet();
}

}  // namespace

class SheetCloseButtonsTest : public QObject {
  Q_OBJECT
 private slots:
  void closeButtonAndEscape_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("byButton");
    QTest::newRow("tax rate, button") << "tax rate" << true;
    QTest::newRow("tax rate, Esc") << "tax rate" << false;
    QTest::newRow("payment, button") << "payment" << true;
    QTest::newRow("payment, Esc") << "payment" << false;
  }

  // The close button stands at the end of the title's row and closes the sheet without a
  // request; Esc still closes it as before.
  void closeButtonAndEscape() {
    QFETCH(QString, which);
    QFETCH(bool, byButton);
    InvoiceWorld w;
    QWidget* sheet = openSheet(w, which);
    QVERIFY(sheet);
    auto* close = sheet->findChild<QToolButton*>("sheetCloseButton");
    QVERIFY(close && close->isVisible());
    QCOMPARE(close->accessibleName(), QString("Close"));
    auto* title = sheet->findChild<QLabel*>("sheetTitle");
    // Both boxes are mapped into the sheet's coordinates so they can be compared however deeply
    // each widget is nested.
    const QRect titleBox(title->mapTo(sheet, QPoint()), title->size());
    const QRect closeBox(close->mapTo(sheet, QPoint()), close->size());
    // Centers within 2 pixels count as one row: 20 and 22 pass, 20 and 23 fail.
    QVERIFY2(qAbs(titleBox.center().y() - closeBox.center().y()) <= 2, "the button sits in the title's row");
    // QRect::right() is the last pixel column, so equality passes here but fails the next check as
    // an overlap.
    QVERIFY(closeBox.left() >= titleBox.right());
    QVERIFY(!closeBox.intersects(titleBox));

    // Esc goes to the focused widget, or to the sheet when nothing has focus.
    if (byButton)
      QTest::mouseClick(close, Qt::LeftButton);
    else
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
    QTRY_VERIFY(!w.topSheet());
    // Both counts are checked in every row, so neither sheet may send either request when closed.
    QCOMPARE(w.server.countOf("POST", kTaxRates), 0);
    QCOMPARE(w.server.countOf("POST", kPayments), 0);
  }
};

ZORVEK_TEST(SheetCloseButtonsTest);
#include "test_sheet_close_buttons.moc"
