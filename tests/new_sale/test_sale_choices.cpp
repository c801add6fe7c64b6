/*
 * Drives the new-sale screen's sale-type and payment chips through the accessibility action
 * interface, once per data row with the toggle action and once with the press action. It checks
 * which chips end up checked, the confirm button's label, and whether the payment section and
 * credit note are shown.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QtTest>

#include "new_sale_world.h"
#include "widgets/model_checked_button.h"
#include "support/test_registry.h"

// The new-sale screen's choices (sale type, payment method) as a screen reader works them: the
// chip it toggles or presses is the one the sale is recorded with.
class SaleChoicesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the action name that act sends to every chip in the test body.
  void assistiveToolsChooseWhatIsSaved_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
    QTest::newRow("press") << QAccessibleActionInterface::pressAction();
  }
  void assistiveToolsChooseWhatIsSaved() {
    QFETCH(QString, action);
    NewSaleWorld w;
    w.open();
    const auto act = [&](const QString& name) {
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(w.find(name));
      // QVERIFY returns from the lambda only, so a missing interface fails the test without
      // reaching doAction.
      QVERIFY(a11y && a11y->actionInterface());
      a11y->actionInterface()->doAction(action);
    };
    const auto checked = [&](const QStringList& names) {
      QStringList on;
      for (const QString& name : names)
        if (w.find<QAbstractButton>(name)->isChecked()) on << name;
      return on;
    };
    const QStringList types{"cashSaleChoice", "creditSaleChoice"};
    const QStringList methods{"paymentChip_cash", "paymentChip_card", "paymentChip_mobile_money"};

    act("creditSaleChoice");
    QTRY_COMPARE(w.confirmButton()->label(), QString("Confirm Credit Sale"));  // a press lands after its animation
    QCOMPARE(checked(types), QStringList{"creditSaleChoice"});
    QVERIFY(w.find("paymentSection")->isHidden());
    QVERIFY(!w.find("creditNote")->isHidden());
    // The spy is attached after the first choice, so its count covers only the repeated action
    // below.
    QSignalSpy asked(w.find<ModelCheckedButton>("creditSaleChoice"), &ModelCheckedButton::requested);
    act("creditSaleChoice");  // the chosen one stays chosen
    // Acting again on the chosen chip still emits requested once, while the checked state and
    // label stay the same.
    QTRY_COMPARE(asked.count(), 1);
    QCOMPARE(checked(types), QStringList{"creditSaleChoice"});
    QCOMPARE(w.confirmButton()->label(), QString("Confirm Credit Sale"));

    act("cashSaleChoice");
    // QTRY_COMPARE polls because the chosen chip changes only after its animation.
    QTRY_COMPARE(checked(types), QStringList{"cashSaleChoice"});
    QVERIFY(!w.find("paymentSection")->isHidden());
    act("paymentChip_card");
    QTRY_COMPARE(checked(methods), QStringList{"paymentChip_card"});
  }
};

ZORVEK_TEST(SaleChoicesTest);
#include "test_sale_choices.moc"
