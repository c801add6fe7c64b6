#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>
#include <QtTest>

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <memory>

#include "new_sale_world.h"
#include "support/lock_watch.h"
#include "providers/navigation_provider.h"
#include "screens/sales/new_sale/quick_add_customer_sheet.h"
#include "screens/sales/new_sale/summary_row.h"
#include "screens/sales/sales_tab.h"
#include "utils/formatters.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/section_card.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"

namespace {

// Two products (one with stock 3), a service and three customers, loaded into the states.
void stockShop(NewSaleWorld& w) {
  w.product("p-sugar", "Sukari", 3, 3200, 5, "kg");
  w.product("p-rice", "Mchele", 40, 1999);
  w.product("p-soap", "Sabuni", 0, 1500);
  w.product("p-salt", "Chumvi", -2, 500);
  w.service("s-delivery", "Usafirishaji", 2000);
  w.customer("c-amina", "Amina Juma", "+255712000111", "amina@duka.co.tz");
  w.customer("c-baraka", "Baraka Mushi", "+255754999888");
  w.customer("c-neema", "Neema Kweka", "0700123456");
  w.awaitLists(4, 1, 3);
}

QString kindsAndTexts(NewSaleWorld& w) {
  QStringList out;
  for (LineRow* row : w.screen->rows()) {
    const auto* item = qobject_cast<ItemRow*>(row);
    const QString head = item ? item->caption() : static_cast<ServiceItemRow*>(row)->tag();
    out << head + "|" + row->quantityField()->text() + "|" + row->priceField()->text() + "|" +
               (row->isRemovable() ? "x" : "-");
  }
  return out.join(" ; ");
}

int storedOrders(NewSaleWorld& w) { return int(w.orders().size()); }

}  // namespace

class NewSaleScreenTest : public QObject {
  Q_OBJECT

 private slots:
  // One line has no remove control; lines added after it show one each. Removing the first of
  // a product, a service and a product line leaves the service row then the product row, each
  // with its own quantity and price, and the product row renumbered.
  void rowsStayWithTheirLines() {
    NewSaleWorld w;
    stockShop(w);
    w.open();
    QCOMPARE(kindsAndTexts(w), QString("Item 1|1||-"));
    w.pick(w.row(0)->picker(), "Mchele");
    NewSaleWorld::type(w.row(0)->quantityField(), "2");
    w.click("addServiceButton");
    w.pick(w.row(1)->picker(), "Usafirishaji");
    NewSaleWorld::type(w.row(1)->quantityField(), "3");
    NewSaleWorld::type(w.row(1)->priceField(), "700");
    w.click("addProductButton");
    NewSaleWorld::type(w.row(2)->quantityField(), "4");
    QCOMPARE(kindsAndTexts(w), QString("Item 1|2|1999.00|x ; SERVICE|3|700|x ; Item 3|4||x"));

    QTest::mouseClick(w.row(0)->findChild<QToolButton*>("removeLineButton"), Qt::LeftButton);
    QCOMPARE(kindsAndTexts(w), QString("SERVICE|3|700|x ; Item 2|4||x"));
    QCOMPARE(w.row(0)->lineTotalText(), QString("TZS 2,100"));
    QCOMPARE(w.find<SummaryRow>("totalRow")->amountText(), QString("TZS 2,100"));
    QTest::mouseClick(w.row(1)->findChild<QToolButton*>("removeLineButton"), Qt::LeftButton);
    QCOMPARE(kindsAndTexts(w), QString("SERVICE|3|700|-"));
  }

  // A product with stock 3: typing 5 shows 3 with the caret at its end; typing 0 or clearing
  // the field shows what was typed and keeps the quantity.
  void quantityCappedAtStock() {
    NewSaleWorld w;
    stockShop(w);
    w.open();
    LineRow* row = w.row(0);
    w.pick(row->picker(), "Sukari");
    QCOMPARE(static_cast<ItemRow*>(row)->badgeText(), QString("3.0 kg available (low stock)"));
    QLineEdit* quantity = row->quantityField();
    NewSaleWorld::type(quantity, "5");
    QCOMPARE(quantity->text(), QString("3"));
    QCOMPARE(quantity->cursorPosition(), 1);
    QCOMPARE(w.screen->draft().lines().first().quantity, 3.0);
    QCOMPARE(row->lineTotalText(), QString("TZS 9,600"));
    NewSaleWorld::type(quantity, "0");
    QCOMPARE(quantity->text(), QString("0"));
    QCOMPARE(w.screen->draft().lines().first().quantity, 3.0);
    NewSaleWorld::type(quantity, "");
    QCOMPARE(quantity->text(), QString());
    QCOMPARE(row->lineTotalText(), QString("TZS 9,600"));
  }

  // Texts typed into each kind of row and the line total they leave (from 2 x 1,000).
  void typedTexts_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("total");
    for (const char* typed : {"", "abc", "nan"}) {
      QTest::addRow("product '%s'", typed) << false << QString(typed) << "TZS 2,000";
      QTest::addRow("service '%s'", typed) << true << QString(typed) << "TZS 2,000";
    }
    QTest::newRow("product 0") << false << "0"
                               << "TZS 2,000";
    QTest::newRow("product -1") << false << "-1"
                                << "TZS 2,000";
    QTest::newRow("service 0") << true << "0"
                               << "TZS 0";
    QTest::newRow("service -1") << true << "-1"
                                << "TZS -1,000";
  }
  void typedTexts() {
    QFETCH(bool, service);
    QFETCH(QString, typed);
    QFETCH(QString, total);
    NewSaleWorld w;
    w.product("p1", "Kalamu", 50, 1000);
    w.service("s1", "Kuchapisha", 1000);
    w.awaitLists(1, 1, 0);
    w.open();
    if (service) {
      w.click("addServiceButton");
      QTest::mouseClick(w.row(0)->findChild<QToolButton*>("removeLineButton"), Qt::LeftButton);
    }
    LineRow* row = w.row(0);
    w.pick(row->picker(), service ? "Kuchapisha" : "Kalamu");
    NewSaleWorld::type(row->quantityField(), "2");
    NewSaleWorld::type(row->quantityField(), typed);
    QCOMPARE(row->quantityField()->text(), typed);
    QCOMPARE(row->lineTotalText(), total);
    QCOMPARE(w.find<SummaryRow>("totalRow")->amountText(), total);
  }

  // The summary counts only lines that will be sold.
  void summaryCountsWhatIsSold() {
    NewSaleWorld w;
    stockShop(w);
    w.open();
    NewSaleWorld::type(w.row(0)->priceField(), "100");
    QCOMPARE(w.row(0)->lineTotalText(), QString("TZS 100"));
    QCOMPARE(w.find<SummaryRow>("subtotalRow")->amountText(), QString("TZS 0"));
    w.click("addServiceButton");
    w.pick(w.row(1)->picker(), "Usafirishaji");
    NewSaleWorld::type(w.row(1)->quantityField(), "0");
    w.click("addProductButton");
    w.pick(w.row(2)->picker(), "Mchele");
    NewSaleWorld::type(w.row(2)->quantityField(), "2.5");
    QCOMPARE(w.find<SummaryRow>("subtotalRow")->amountText(), QString("TZS 4,998"));
    QCOMPARE(w.find<SummaryRow>("totalRow")->amountText(), QString("TZS 4,998"));
  }

  // The product picker asks the server (for 20) only while the local list is empty; a local list
  // without a match shows nothing and asks nobody. Labels carry the stock.
  void productPickerFallsBackToServerOnlyWhenEmpty() {
    NewSaleWorld w;
    QJsonObject remote{{"id", "p-remote"}, {"tenant_id", "t1"},     {"sku", "R-1"},        {"name", "Unga wa ngano"},
                       {"unit", "kg"},     {"selling_price", 2800}, {"stock_quantity", 6}, {"reorder_level", 2}};
    w.server.on("GET", "/api/v1/inventory/products", [remote](const RecordedRequest& r) {
      return FakeResponse::json(
          new_sale_test::items(r.queryValue("limit") == "20" ? QJsonArray{remote} : QJsonArray{}));
    });
    w.open();
    QTRY_VERIFY(!w.container->read(inventoryProvider).state().isLoading);
    auto serverSearches = [&w] {
      int n = 0;
      for (const auto& r : w.server.requestsTo("GET", "/api/v1/inventory/products")) n += r.queryValue("limit") == "20";
      return n;
    };
    QCOMPARE(w.search(w.row(0)->picker(), "Unga"), QStringList{"Unga wa ngano · 6.0 kg in stock"});
    QVERIFY(serverSearches() >= 1);
    const std::vector<RecordedRequest> asked = w.server.requests();
    QVERIFY(std::any_of(asked.begin(), asked.end(),
                        [](const RecordedRequest& r) { return r.queryValue("search") == "Unga"; }));
    w.closeSheet();

    stockShop(w);
    const int before = serverSearches();
    QCOMPARE(w.search(w.row(0)->picker()), QStringList({"Chumvi · Out of stock", "Mchele · 40.0 pcs in stock",
                                                        "Sabuni · Out of stock", "Sukari · 3.0 kg in stock"}));
    w.closeSheet();
    QCOMPARE(w.search(w.row(0)->picker(), "zzz"), QStringList());
    QCOMPARE(serverSearches(), before);
  }

  // The customer picker finds customers by phone digits and by capitals, over every active
  // customer even while the customer list's own search narrows that list.
  void customerPickerSearchesEveryCustomer() {
    NewSaleWorld w;
    stockShop(w);
    w.container->read(customerProvider).setSearchQuery("Amina");
    QTRY_COMPARE(w.container->read(customerProvider).state().customers.size(), 1);
    w.open();
    auto* picker = w.find<SearchableDropdownBase>("customerPicker");
    QCOMPARE(w.search(picker, "999"), QStringList{"Baraka Mushi"});
    w.closeSheet();
    QCOMPARE(w.search(picker, "NEEMA"), QStringList{"Neema Kweka"});
    w.closeSheet();
    QCOMPARE(w.search(picker, "DUKA.CO"), QStringList{"Amina Juma"});
    w.closeSheet();
    w.pick(picker, "Baraka");
    QCOMPARE(picker->selectedLabel(), std::optional<QString>("Baraka Mushi"));
    for (const RecordedRequest& r : w.server.requestsTo("GET", "/api/v1/sales/customers"))
      QVERIFY2(!r.query.contains("search"), qPrintable(r.query));  // the seeds only
  }

  // The service picker searches every active service in the table, not the rows the services
  // list has read or what its own search narrows them to: the first ten by name, in any case.
  void servicePickerSearchesEveryService() {
    NewSaleWorld w;
    w.job([](DbJobContext& c) {
      for (int i = 0; i < 150; ++i)
        query::insert(c, LocalServicesCompanion{.id = QStringLiteral("s-%1").arg(i),
                                                .tenantId = QStringLiteral("t1"),
                                                .name = QStringLiteral("Huduma %1").arg(i, 3, 10, QLatin1Char('0')),
                                                .price = 1000});
      query::insert(c, LocalServicesCompanion{.id = QStringLiteral("s-last"), .tenantId = QStringLiteral("t1"),
                                              .name = QStringLiteral("Ziara ya Mwisho"), .price = 2500});
      query::insert(c, LocalServicesCompanion{.id = QStringLiteral("s-off"), .tenantId = QStringLiteral("t1"),
                                              .name = QStringLiteral("Ziara ya zamani"), .price = 100,
                                              .isActive = false});
      c.markChanged("local_services");
    });
    ServicesNotifier& list = w.container->read(servicesProvider);
    list.setSearchQuery(QStringLiteral("Huduma 00"));
    QTRY_COMPARE(list.state().services.size(), 10);
    w.open();
    w.click("addServiceButton");
    QTest::mouseClick(w.row(0)->findChild<QToolButton*>("removeLineButton"), Qt::LeftButton);
    SearchableDropdownBase* picker = w.row(0)->picker();
    QCOMPARE(w.search(picker, "MWISHO"), QStringList{"Ziara ya Mwisho · TZS 2,500"});
    w.closeSheet();
    QCOMPARE(w.search(picker, "ziara"), QStringList{"Ziara ya Mwisho · TZS 2,500"});  // active ones only
    w.closeSheet();
    QStringList firstTen;
    for (int i = 0; i < 10; ++i) firstTen << QStringLiteral("Huduma %1 · TZS 1,000").arg(i, 3, 10, QLatin1Char('0'));
    QCOMPARE(w.search(picker), firstTen);
    w.closeSheet();
    QCOMPARE(w.search(picker, "huduma 14"), (QStringList{"Huduma 140 · TZS 1,000", "Huduma 141 · TZS 1,000",
                                                          "Huduma 142 · TZS 1,000", "Huduma 143 · TZS 1,000",
                                                          "Huduma 144 · TZS 1,000", "Huduma 145 · TZS 1,000",
                                                          "Huduma 146 · TZS 1,000", "Huduma 147 · TZS 1,000",
                                                          "Huduma 148 · TZS 1,000", "Huduma 149 · TZS 1,000"}));
  }

  // Each failing field check: the first bad field takes focus and shows its message, nothing
  // is recorded, and the cart stays.
  void fieldChecksStopTheSale_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("message");
    QTest::newRow("product 0") << "p:0"
                               << "quantity"
                               << "Min > 0";
    QTest::newRow("product empty") << "p:"
                                   << "quantity"
                                   << "Min > 0";
    QTest::newRow("above stock") << "p:9>Sukari"
                                 << "quantity"
                                 << "Max 3.0";
    QTest::newRow("service negative") << "s:-1"
                                      << "quantity"
                                      << "Min > 0";
    QTest::newRow("negative price") << "p:1:-5"
                                    << "price"
                                    << "Min 0";
    QTest::newRow("service price abc") << "s:1:abc"
                                       << "price"
                                       << "Min 0";
  }
  void fieldChecksStopTheSale() {
    QFETCH(QString, setup);
    QFETCH(QString, focused);
    QFETCH(QString, message);
    NewSaleWorld w;
    stockShop(w);
    w.open();
    // A good first line, so the failing one is not the first field of the page.
    w.pick(w.row(0)->picker(), "Mchele");
    const bool service = setup.startsWith("s:");
    if (service)
      w.click("addServiceButton");
    else
      w.click("addProductButton");
    LineRow* row = w.row(1);
    const QStringList parts = setup.mid(2).split(':');
    QString quantity = parts.value(0);
    if (quantity.contains('>')) {
      // Typed before the product is chosen, so the cap never saw it.
      NewSaleWorld::type(row->quantityField(), quantity.section('>', 0, 0));
      w.pick(row->picker(), quantity.section('>', 1));
    } else {
      w.pick(row->picker(), service ? "Usafirishaji" : "Mchele");
      NewSaleWorld::type(row->quantityField(), quantity);
    }
    if (parts.size() > 1) NewSaleWorld::type(row->priceField(), parts[1]);
    w.confirm();
    QCoreApplication::processEvents();
    QLineEdit* field = focused == "quantity" ? row->quantityField() : row->priceField();
    QVERIFY(field->hasFocus());
    QCOMPARE(row->problem(focused == "quantity" ? SaleDraft::Field::quantity : SaleDraft::Field::unitPrice),
             std::optional<QString>(message));
    QVERIFY(!w.row(0)->problem(SaleDraft::Field::quantity));
    QCOMPARE(storedOrders(w), 0);
    QVERIFY(!w.screen->isConfirming());
    QCOMPARE(w.screen->rows().size(), 2);
    // Typing clears the message.
    NewSaleWorld::type(field, "1");
    QVERIFY(!row->problem(focused == "quantity" ? SaleDraft::Field::quantity : SaleDraft::Field::unitPrice));
  }

  // The three checks after the fields, each with its toast; nothing is recorded.
  void saleChecks() {
    NewSaleWorld w;
    stockShop(w);
    w.open();
    w.click("creditSaleChoice");
    QCOMPARE(w.confirmButton()->label(), QString("Confirm Credit Sale"));
    w.pick(w.row(0)->picker(), "Mchele");
    w.confirm();
    QTRY_COMPARE(w.toast(), QString("Please select a customer for credit sales."));
    QVERIFY(!w.toastIsError());

    w.click("cashSaleChoice");
    w.click("addProductButton");
    QTest::mouseClick(w.row(0)->findChild<QToolButton*>("removeLineButton"), Qt::LeftButton);
    NewSaleWorld::type(w.row(0)->priceField(), "100");
    w.confirm();
    QTRY_COMPARE(w.toast(), QString("Please add at least one item."));

    w.pick(w.row(0)->picker(), "Sabuni");
    w.click("addServiceButton");
    w.pick(w.row(1)->picker(), "Usafirishaji");
    w.click("addProductButton");
    w.pick(w.row(2)->picker(), "Chumvi");
    w.confirm();
    QTRY_COMPARE(w.toast(), QString("Out of stock: Sabuni, Chumvi"));
    QVERIFY(w.toastIsError());
    QCOMPARE(storedOrders(w), 0);
    QCOMPARE(w.screen->rows().size(), 3);
  }

  // A cash sale: a double press records one sale; the screen resets to a fresh cash sale at the
  // top of the page while the sheet shows the amount just confirmed; "Record another" stays.
  void confirmedSaleResetsAndShowsItsAmount() {
    NewSaleWorld w;
    stockShop(w);
    w.open(900);
    w.click("creditSaleChoice");
    w.pick(w.find<SearchableDropdownBase>("customerPicker"), "Neema");
    w.click("cashSaleChoice");
    w.click("paymentChip_card");
    w.pick(w.row(0)->picker(), "Mchele");
    NewSaleWorld::type(w.row(0)->quantityField(), "2.5");
    w.click("addServiceButton");
    w.pick(w.row(1)->picker(), "Usafirishaji");
    w.click("addProductButton");  // stays empty
    QTest::keyClicks(w.find<QPlainTextEdit>("notesField"), "  mzigo wa jioni ");
    w.find<QScrollArea>("newSaleScroll")->verticalScrollBar()->setValue(400);

    w.confirm();
    w.confirm();
    QTRY_VERIFY(w.successSheet());
    QCOMPARE(w.successSheet()->messageText(), QString("TZS 6,998 has been recorded successfully."));
    QCOMPARE(storedOrders(w), 1);
    QCOMPARE(w.queue().size(), size_t(1));
    const QJsonObject body = QJsonDocument::fromJson(w.queue().front().payloadJson.toUtf8()).object();
    QCOMPARE(body.value("customer_id").toString(), QString("c-neema"));
    QCOMPARE(body.value("payment_method").toString(), QString("card"));
    QCOMPARE(body.value("notes").toString(), QString("mzigo wa jioni"));
    QCOMPARE(body.value("items").toArray().size(), 2);
    QCOMPARE(w.orders().front().totalAmount, 6997.5);

    // Behind the sheet: a fresh cash sale at the top of the page.
    QCOMPARE(kindsAndTexts(w), QString("Item 1|1||-"));
    QCOMPARE(w.find<SearchableDropdownBase>("customerPicker")->selectedLabel(), std::nullopt);
    QVERIFY(w.find<QAbstractButton>("cashSaleChoice")->isChecked());
    QVERIFY(w.find<QAbstractButton>("paymentChip_cash")->isChecked());
    QCOMPARE(w.find<QPlainTextEdit>("notesField")->toPlainText(), QString());
    QCOMPARE(w.find<QScrollArea>("newSaleScroll")->verticalScrollBar()->value(), 0);
    QCOMPARE(w.find<SummaryRow>("totalRow")->amountText(), QString("TZS 0"));

    QTest::mouseClick(w.successSheet()->findChild<QPushButton*>("recordAnotherButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.successSheet());
    QVERIFY(w.screen->isVisible());
  }

  // A failed save keeps the cart and shows the store's text as an error toast; the cashier can
  // press again.
  void failedSaveKeepsTheCart() {
    NewSaleWorld w;
    stockShop(w);
    w.exec(
        "CREATE TABLE refusing (still INTEGER); INSERT INTO refusing VALUES (1);"
        "CREATE TRIGGER refuse BEFORE INSERT ON local_sale_orders WHEN (SELECT still FROM refusing) = 1"
        " BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    w.open();
    w.pick(w.row(0)->picker(), "Mchele");
    NewSaleWorld::type(w.row(0)->quantityField(), "2");
    w.confirm();
    QTRY_VERIFY(w.toastIsError());
    QVERIFY2(w.toast().contains("disk is full"), qPrintable(w.toast()));
    QTRY_VERIFY(!w.screen->isConfirming());
    QVERIFY(w.confirmButton()->isEnabled());
    QCOMPARE(kindsAndTexts(w), QString("Item 1|2|1999.00|-"));
    QCOMPARE(w.queue().size(), size_t(0));
    w.exec("UPDATE refusing SET still = 0");

    w.confirm();
    QTRY_VERIFY2(w.successSheet(), qPrintable(w.toasts.shown.join(" | ")));
    QCOMPARE(storedOrders(w), 1);
  }

  // A refused sale is shown once, by the screen that recorded it: the sales tab kept built
  // beneath (as the main layout keeps it under a pushed page) shows nothing more, and the shared
  // sales state keeps no trace of it.
  void refusedSaleToastsOnce() {
    NewSaleWorld w;
    stockShop(w);
    w.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON local_sale_orders"
        " BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    w.open();
    auto* tab = new SalesTab(*w.container, w.window.get());
    tab->hide();
    SalesNotifier& sales = w.container->read(salesProvider);
    QTRY_VERIFY(!sales.state().isLoading);
    w.pick(w.row(0)->picker(), "Mchele");
    w.confirm();
    QTRY_VERIFY(!w.toasts.shown.isEmpty());
    QTRY_VERIFY(!w.screen->isConfirming());
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCOMPARE(w.toasts.count(), 1);
    QVERIFY2(w.toast().contains("disk is full"), qPrintable(w.toast()));
    QVERIFY(w.toastIsError());
    QVERIFY(!sales.state().errorMessage);
    QCOMPARE(storedOrders(w), 0);
  }

  // Another program holds the data file (a backup tool reading it, a program writing it) while a
  // sale is confirmed. Let go while the sale waits for it, the sale is stored once. Held past
  // the wait, the sale is refused in the app's words, in the window's language: nothing of it is
  // stored, the cart stays, and pressed again once the file is free, the sale is stored once.
  void saleWhileAnotherProgramHoldsTheFile_data() {
    QTest::addColumn<QString>("hold");  // "read": a read transaction; "write": the write lock
    QTest::addColumn<bool>("letGo");     // the file is let go while the sale waits
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("refusal");
    const QString english =
        "Not saved: another program is using this app's data file. Wait a moment, then try again.";
    const QString swahili = "Haijahifadhiwa: programu nyingine inatumia faili la data la programu hii. Subiri "
                            "kidogo, kisha ujaribu tena.";
    QTest::newRow("read transaction, let go") << "read" << true << false << QString();
    QTest::newRow("write lock, let go") << "write" << true << false << QString();
    QTest::newRow("read transaction, held") << "read" << false << false << english;
    QTest::newRow("write lock, held, Swahili") << "write" << false << true << swahili;
  }
  void saleWhileAnotherProgramHoldsTheFile() {
    QFETCH(QString, hold);
    QFETCH(bool, letGo);
    QFETCH(bool, swahili);
    QFETCH(QString, refusal);
    LockWatch locks;
    // Let go as soon as the sale waits, the wait may take its time; held, the sale gives up soon.
    using std::chrono::milliseconds;
    NewSaleWorld w(AppWorld::Options{.busyTimeout = letGo ? milliseconds(60'000) : milliseconds(50)});
    stockShop(w);
    w.open(1300, swahili);
    w.pick(w.row(0)->picker(), "Mchele");
    NewSaleWorld::type(w.row(0)->quantityField(), "2");
    auto other = std::make_unique<SQLite::Database>(w.path.toStdString(), SQLite::OPEN_READWRITE);
    if (hold == "read") {
      other->exec("BEGIN");
      other->execAndGet("SELECT COUNT(*) FROM local_products");
    } else {
      other->exec("BEGIN IMMEDIATE");
    }
    const int refusedBefore = locks.refusals();
    w.confirm();

    if (letGo) {
      QVERIFY(waitUntil([&] { return locks.refusals() > refusedBefore || !w.toasts.shown.isEmpty(); }));
      QVERIFY(locks.refusals() > refusedBefore);  // the sale met the held file
      other.reset();
      QVERIFY(waitUntil([&] { return w.successSheet() || !w.toasts.shown.isEmpty(); }));
      QVERIFY2(w.successSheet(), qPrintable(w.toasts.shown.join(" | ")));
      QCOMPARE(storedOrders(w), 1);
      QCOMPARE(w.queue().size(), size_t(1));
      return;
    }
    QTRY_VERIFY(!w.toasts.shown.isEmpty());
    QVERIFY(w.toastIsError());
    QCOMPARE(w.toast(), refusal);
    QTRY_VERIFY(!w.screen->isConfirming());
    QCOMPARE(kindsAndTexts(w), QString(swahili ? "Kitu 1|2|1999.00|-" : "Item 1|2|1999.00|-"));
    other.reset();
    QCOMPARE(storedOrders(w), 0);
    QCOMPARE(w.queue().size(), size_t(0));

    w.confirm();
    QTRY_VERIFY2(w.successSheet(), qPrintable(w.toasts.shown.join(" | ")));
    QCOMPARE(storedOrders(w), 1);
    QCOMPARE(w.queue().size(), size_t(1));
  }

  // Two lines of one product share its stock of 3: 3 and 3, or 2 and 1.5, are refused under the
  // later line with what the earlier left; 2 and 1 are sold, and the stock is then 0.
  void linesOfOneProductShareItsStock() {
    NewSaleWorld w;
    stockShop(w);
    w.open();
    w.pick(w.row(0)->picker(), "Sukari");
    w.click("addServiceButton");
    w.pick(w.row(1)->picker(), "Usafirishaji");
    w.click("addProductButton");
    w.pick(w.row(2)->picker(), "Sukari");
    const struct {
      const char* first;
      const char* second;
      const char* message;  // under the second Sukari line; none when sold
    } tries[] = {{"3", "3", "Max 0.0"}, {"2", "1.5", "Max 1.0"}, {"2", "1", nullptr}};
    for (const auto& t : tries) {
      NewSaleWorld::type(w.row(0)->quantityField(), t.first);
      NewSaleWorld::type(w.row(2)->quantityField(), t.second);
      w.confirm();
      if (!t.message) break;
      QCoreApplication::processEvents();
      QCOMPARE(w.row(2)->problem(SaleDraft::Field::quantity), std::optional<QString>(t.message));
      QVERIFY(w.row(2)->quantityField()->hasFocus());
      QVERIFY(!w.row(0)->problem(SaleDraft::Field::quantity));
      QCOMPARE(storedOrders(w), 0);
    }
    QTRY_VERIFY(w.successSheet());
    QCOMPARE(storedOrders(w), 1);
    QCOMPARE(w.product("p-sugar")->stockQuantity, 0.0);
  }

  // Emptying the unit price digit by digit leaves a price of 0, as the field shows: the row, the
  // summary and the recorded sale say 0, not the 1 left by the last digit.
  void emptiedPriceIsZero() {
    NewSaleWorld w;
    stockShop(w);
    w.open();
    w.pick(w.row(0)->picker(), "Mchele");
    QLineEdit* price = w.row(0)->priceField();
    NewSaleWorld::type(price, "1200");
    QCOMPARE(w.row(0)->lineTotalText(), QString("TZS 1,200"));
    for (int digit = 0; digit < 4; ++digit) QTest::keyClick(price, Qt::Key_Backspace);
    QCOMPARE(price->text(), QString());
    QCOMPARE(w.row(0)->lineTotalText(), QString("TZS 0"));
    QCOMPARE(w.find<SummaryRow>("totalRow")->amountText(), QString("TZS 0"));
    w.confirm();
    QTRY_VERIFY(w.successSheet());
    QCOMPARE(w.lines().front().unitPrice, 0.0);
    QCOMPARE(w.orders().front().totalAmount, 0.0);
    const QJsonObject body = QJsonDocument::fromJson(w.queue().front().payloadJson.toUtf8()).object();
    QCOMPARE(body.value("items").toArray().first().toObject().value("unit_price").toDouble(), 0.0);
  }

  // Money as recorded: a row shows its own line's total (1 x 2.495 is 2.50, so TZS 3), lines are
  // rounded before they are summed (two of 0.105 make 0.22), and the success sheet shows the
  // stored total, which is already in cents.
  void moneyAsRecorded() {
    NewSaleWorld w;
    stockShop(w);
    w.open();
    w.click("addServiceButton");
    QTest::mouseClick(w.row(0)->findChild<QToolButton*>("removeLineButton"), Qt::LeftButton);
    const QStringList prices{"0.105", "0.105", "2.495"};
    for (int i = 0; i < prices.size(); ++i) {
      if (i > 0) w.click("addServiceButton");
      w.pick(w.row(i)->picker(), "Usafirishaji");
      NewSaleWorld::type(w.row(i)->priceField(), prices[i]);
    }
    QCOMPARE(w.row(2)->lineTotalText(), QString("TZS 3"));
    QCOMPARE(w.find<SummaryRow>("totalRow")->amountText(), QString("TZS 3"));
    w.confirm();
    QTRY_VERIFY(w.successSheet());
    const double stored = w.orders().front().totalAmount;
    QCOMPARE(stored, 2.72);
    // Exactly, not within QCOMPARE's tolerance for doubles.
    QVERIFY(roundMoney(stored) == stored);
    QVERIFY(w.successSheet()->amount() == stored);
    QCOMPARE(w.successSheet()->messageText(), QString("TZS 3 has been recorded successfully."));
  }

  // "Go home" selects the home tab and replaces the stack with "/home".
  void goHome() {
    NewSaleWorld w;
    stockShop(w);
    w.container->read(bottomNavIndexProvider).setValue(1);
    w.open();
    w.pick(w.row(0)->picker(), "Mchele");
    w.confirm();
    QTRY_VERIFY(w.successSheet());
    QTest::mouseClick(w.successSheet()->findChild<QPushButton*>("goHomeButton"), Qt::LeftButton);
    QTRY_COMPARE(w.container->read(routerProvider).location(), QString("/home"));
    QCOMPARE(w.container->read(bottomNavIndexProvider).value(), 0);
  }

  // The check is drawn only once the circle has grown, and never on a sheet closed before.
  void checkFollowsTheCircle() {
    NewSaleWorld w;
    w.open();
    for (bool closeEarly : {false, true}) {
      // The sheet takes its durations when it is made; everything else stays instant.
      Motion::setSpeedFactor(1.0);
      auto* sheet = new SaleSuccessSheet(1000);
      Motion::setSpeedFactor(0.0);
      OverlayOptions options;
      options.presentation = OverlayPresentation::bottomSheet;
      auto opened = w.host()->open(sheet, options);
      QCoreApplication::processEvents();
      QPointer<QVariantAnimation> circle = sheet->findChild<QVariantAnimation*>("circleController");
      QPointer<QVariantAnimation> check = sheet->findChild<QVariantAnimation*>("checkController");
      QCOMPARE(circle->state(), QAbstractAnimation::Running);
      circle->setCurrentTime(200);
      QVERIFY(sheet->circleScale() > 0 && sheet->circleScale() < 1.2);
      QCOMPARE(check->state(), QAbstractAnimation::Stopped);
      QCOMPARE(sheet->checkProgress(), 0.0);
      if (closeEarly) closeAppBottomSheet(sheet, false);
      if (circle) circle->setCurrentTime(SaleSuccessSheet::kCircleDuration.count());
      if (closeEarly) {
        QVERIFY(!check || check->state() == QAbstractAnimation::Stopped);
      } else {
        QCOMPARE(sheet->circleScale(), 1.0);
        QCOMPARE(check->state(), QAbstractAnimation::Running);
        check->setCurrentTime(SaleSuccessSheet::kCheckDuration.count());
        QCOMPARE(sheet->checkProgress(), 1.0);
        closeAppBottomSheet(sheet, false);
      }
      QTRY_COMPARE(w.host()->depth(), 0);
    }
  }

  // The quick-add sheet: only with "customers:manage"; a name of spaces is refused; a phone of
  // spaces is not sent; the new customer becomes the sale's customer.
  void quickAddCustomer() {
    NewSaleWorld w;
    stockShop(w);
    w.session->publish(scripted_session::signedIn("cashier", {"sales:record"}));
    w.open();
    QVERIFY(w.find("newCustomerButton")->isHidden());
    w.session->publish(scripted_session::signedIn("cashier", {"sales:record", "customers:manage"}));
    QVERIFY(!w.find("newCustomerButton")->isHidden());
    w.click("newCustomerButton");
    QTRY_VERIFY(w.topSheet() && w.topSheet()->findChild<QuickAddCustomerSheet*>());
    auto* sheet = w.topSheet()->findChild<QuickAddCustomerSheet*>();
    auto* name = sheet->findChild<QLineEdit*>("quickAddName");
    auto* phone = sheet->findChild<QLineEdit*>("quickAddPhone");
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClicks(name, "   ");
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(phone->hasFocus());
    QTest::keyClicks(phone, "  ");
    QTest::keyClick(phone, Qt::Key_Return);
    QCOMPARE(sheet->nameError(), QString("Name is required"));
    QVERIFY(name->hasFocus());
    QTest::keyClicks(name, " Zawadi Ally ");
    QCOMPARE(sheet->nameError(), QString());
    phone->setFocus();
    QTest::keyClick(phone, Qt::Key_Return);
    QTRY_COMPARE(w.host()->depth(), 0);
    QTRY_COMPARE(w.toast(), QString("Customer added"));
    QTRY_COMPARE(w.find<SearchableDropdownBase>("customerPicker")->selectedLabel(),
                 std::optional<QString>("Zawadi Ally"));
    const std::vector<SyncQueueData> queued = w.queue();
    QCOMPARE(queued.size(), size_t(1));
    QCOMPARE(queued.front().entityType, QString("customer"));
    const QJsonObject body = QJsonDocument::fromJson(queued.front().payloadJson.toUtf8()).object();
    QCOMPARE(body.value("name").toString(), QString("Zawadi Ally"));
    QVERIFY(!body.contains("phone"));
  }

  // From the keyboard: Tab reaches the product picker, Return opens it, the query and Return
  // pick; Esc closes a picker; Tab and Return confirm.
  void keyboardRoad() {
    NewSaleWorld w;
    stockShop(w);
    w.open();
    auto* picker = w.row(0)->picker();
    w.find<QWidget>("customerPicker")->setFocus();
    for (int i = 0; i < 8 && !picker->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(picker->hasFocus());
    QTest::keyClick(picker, Qt::Key_Return);
    QTRY_VERIFY(w.searchSheet());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(w.host()->depth(), 0);
    QTest::keyClick(picker, Qt::Key_Return);
    QTRY_VERIFY(w.searchSheet());
    QTest::keyClicks(QApplication::focusWidget(), "mche");
    auto* results = w.searchSheet()->findChild<QListWidget*>("searchResults");
    QTRY_COMPARE(results->count(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    results->setCurrentRow(0);
    QTest::keyClick(results, Qt::Key_Return);
    QTRY_COMPARE(picker->selectedLabel(), std::optional<QString>("Mchele"));
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Tab);
    QVERIFY(w.row(0)->quantityField()->hasFocus());
    NewSaleWorld::type(w.row(0)->quantityField(), "3");
    w.confirmButton()->setFocus();
    QTest::keyClick(w.confirmButton(), Qt::Key_Return);
    QTRY_VERIFY(w.successSheet());
    QCOMPARE(w.successSheet()->messageText(), QString("TZS 5,997 has been recorded successfully."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // "Record another" has focus
    QTRY_COMPARE(w.host()->depth(), 0);
  }

  // A new line opens where its button was and pushes the button down: the page brings the line
  // into the window whole, with the button, which keeps the keyboard, however far down the button
  // stood when Enter pressed it. Only a button at the window's foot shows it (on a short page
  // the line fits anyway), so lines are added until it stands there three times.
  void newLineOpensInView_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("swahili");
    QTest::newRow("service, 800x600") << "addServiceButton" << 800 << 600 << false;
    QTest::newRow("service, 800x600 Swahili") << "addServiceButton" << 800 << 600 << true;
    QTest::newRow("product, 800x600") << "addProductButton" << 800 << 600 << false;
    QTest::newRow("service, 1300x800") << "addServiceButton" << 1300 << 800 << false;
  }
  void newLineOpensInView() {
    QFETCH(QString, button);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, swahili);
    applyAppTheme(AppTheme::lightTheme());  // drawn, and Tab revealing, as in the app
    NewSaleWorld w;
    w.screen = w.show(new NewSaleScreen(*w.container), width, swahili, height);
    QScrollArea* scroll = w.screen->scrollArea();
    auto* add = w.find<QPushButton>(button);
    QScrollBar* bar = scroll->verticalScrollBar();
    const auto shown = [&](QWidget* part) { return QRect(part->mapTo(scroll->viewport(), QPoint(0, 0)), part->size()); };
    int atTheFoot = 0;
    for (int lines = 2; atTheFoot < 3; ++lines) {
      QVERIFY2(lines <= 20, "the button never stood at the window's foot");
      add->setFocus(Qt::TabFocusReason);
      QTRY_COMPARE(QApplication::focusWidget(), add);
      const int foot = add->mapTo(scroll->widget(), QPoint(0, add->height())).y();
      bar->setValue(foot - scroll->viewport()->height());
      const bool footed = bar->value() == foot - scroll->viewport()->height();
      QTest::keyClick(w.window->windowHandle(), Qt::Key_Return);
      QTRY_COMPARE(w.screen->rows().size(), lines);
      LineRow* line = w.screen->rows().last();
      // Laid out: the button under its new line.
      QTRY_VERIFY(add->mapTo(scroll->widget(), QPoint(0, 0)).y() > line->mapTo(scroll->widget(), QPoint(0, line->height() - 1)).y());
      if (!footed) continue;
      ++atTheFoot;
      QTRY_VERIFY2(scroll->viewport()->rect().contains(shown(line)) && scroll->viewport()->rect().contains(shown(add)),
                   qPrintable(QStringLiteral("line %1 at %2..%3, its button at %4..%5, of a %6 high view")
                                  .arg(lines)
                                  .arg(shown(line).top())
                                  .arg(shown(line).bottom())
                                  .arg(shown(add).top())
                                  .arg(shown(add).bottom())
                                  .arg(scroll->viewport()->height())));
      QCOMPARE(QApplication::focusWidget(), add);
    }
  }

  // Side by side, the total stays in the window while lines are picked down a long cart, and
  // the summary column still ends with the cart (it never runs past it).
  void totalStaysInSightDownALongCart() {
    applyAppTheme(AppTheme::lightTheme());
    NewSaleWorld w;
    w.screen = w.show(new NewSaleScreen(*w.container), 1300, false, 800);
    QVERIFY(w.screen->isWide());
    QScrollArea* scroll = w.screen->scrollArea();
    for (int n = 0; n < 9; ++n) w.click("addServiceButton");
    QTRY_COMPARE(w.screen->rows().size(), 10);
    QScrollBar* bar = scroll->verticalScrollBar();
    auto* total = w.find("totalRow");
    auto* left = w.find("newSaleLeftColumn");
    auto* confirm = w.confirmButton();
    const auto inView = [&](QWidget* part) {
      return scroll->viewport()->rect().contains(QRect(part->mapTo(scroll->viewport(), QPoint(0, 0)), part->size()));
    };
    // Laid out, the cart running on past the window, and its last line brought into view: the
    // page is as long as it gets.
    LineRow* last = w.screen->rows().last();
    QTRY_VERIFY(last->mapTo(scroll->widget(), QPoint(0, 0)).y() > scroll->viewport()->height() && inView(last));
    // Halfway, at the foot and back at the top, of the page as long as it is by then.
    for (int eighths : {4, 8, 0}) {
      bar->setValue(bar->maximum() * eighths / 8);
      QTRY_VERIFY2(inView(total), qPrintable(QStringLiteral("total out of sight at %1 of %2").arg(bar->value()).arg(bar->maximum())));
      const int confirmFoot = confirm->mapTo(scroll->widget(), QPoint(0, confirm->height())).y();
      QVERIFY(confirmFoot <= left->mapTo(scroll->widget(), QPoint(0, left->height())).y());
    }
    // At the foot of the page the last line and the confirm button are both in reach.
    bar->setValue(bar->maximum());
    QTRY_VERIFY(inView(last) && inView(confirm));
  }

  // Wide windows put the summary beside the cart (7 to 4), narrow ones under it; notes come
  // before the payment method only on a narrow window.
  void layouts() {
    NewSaleWorld w;
    w.open(1300);
    auto* left = w.find("newSaleLeftColumn");
    auto* right = w.find("newSaleRightColumn");
    QVERIFY(w.screen->isWide());
    QCOMPARE(left->y(), right->y());
    QVERIFY(left->width() > right->width() * 3 / 2);
    QVERIFY(w.find("paymentSection")->y() < w.find("notesSection")->y());
    w.window->resize(900, 900);
    QCoreApplication::processEvents();
    QVERIFY(!w.screen->isWide());
    QVERIFY(right->y() > left->y() + left->height() - 1);
    QVERIFY(w.find("notesSection")->y() < w.find("paymentSection")->y());
    w.click("creditSaleChoice");
    QVERIFY(w.find("paymentSection")->isHidden());
    QVERIFY(!w.find("creditNote")->isHidden());
    QCOMPARE(w.find<SectionCard>("customerSection")->findChild<QLabel*>()->text(), QString("CUSTOMER *"));
  }
};

ZORVEK_TEST(NewSaleScreenTest);
#include "test_new_sale_screen.moc"
