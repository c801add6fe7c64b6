/*
 * Drives the product form screen inside a ProductScreensWorld and checks what it produces. Each
 * test fills fields found by object name, submits, and then checks one of three results: the error
 * labels the form shows, the product row it puts on the sync queue (new products), or the PUT
 * request the fake server records (edits). The namespace helpers turn single-quoted text into
 * JSON, fill the text fields from FormInput, list the visible error labels, and read the queued
 * product payload. Every test builds its own world, so no state carries from one test to the next.
 * Results that arrive asynchronously are polled with waitUntil.
 */
#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <atomic>

#include "catalog_screens/product_screens_world.h"
#include "platform/failure_of.h"
#include "screens/inventory/stock_adjustment_sheet.h"
#include "support/scoped_connection.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/form_submit_button.h"

namespace {

// JSON text written with single quotes, for readable expectations.
QString json(const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"')); }

// Its defaults make a form that passes validation, so a test that changes one field sees only that
// field's error. The designated initializers used by the tests must follow this member order:
// name, cost, selling, reorder, initial.
struct FormInput {
  QString name = QStringLiteral("Sukari");
  QString cost = QStringLiteral("1000");
  QString selling = QStringLiteral("1200");
  QString reorder = QStringLiteral("0");
  QString initial;
};

// The initial quantity field exists only on a new-product form; editMap checks that an edit form
// lacks it, so it is filled only when found. The other four fields are assumed present, and a null
// from findChild would crash here.
void fill(ProductFormScreen* form, const FormInput& in) {
  form->findChild<QLineEdit*>("productNameField")->setText(in.name);
  form->findChild<QLineEdit*>("productCostField")->setText(in.cost);
  form->findChild<QLineEdit*>("productSellingField")->setText(in.selling);
  form->findChild<QLineEdit*>("productReorderField")->setText(in.reorder);
  if (auto* initial = form->findChild<QLineEdit*>("productInitialQuantityField")) initial->setText(in.initial);
}

// findText needs an exact match. A failing QVERIFY2 returns from this helper only: the test is
// marked failed, but the caller goes on running.
void choose(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  QVERIFY2(index >= 0, qPrintable(text));
  box->setCurrentIndex(index);
  // setCurrentIndex emits currentIndexChanged but never activated, which Qt sends only for user
  // choices. Emitting activated by hand makes the change look like a user's pick to code that
  // listens for it.
  emit box->activated(index);
}

// The form's error texts that are shown, by field.
QStringList shownErrors(ProductFormScreen* form) {
  QStringList shown;
  for (const char* name : {"productNameError", "productUnitError", "productCostError", "productSellingError",
                           "productInitialQuantityError", "productReorderError"})
    if (auto* label = form->findChild<QLabel*>(name); label && label->isVisibleTo(form))
      shown << QString::fromLatin1(name) + ": " + label->text();
  return shown;
}

// The unit and category are ones the form cannot offer, so an edit must carry them through
// unchanged. The form shows the prices as "1500.0" and "2000.0".
Product editedProduct() {
  Product p;
  p.id = "p-1";
  p.tenantId = "t-1";
  p.sku = "SUK-1";
  p.name = "Sukari";
  p.unit = "sack";            // made elsewhere: not among the offered units
  p.categoryId = "cat-gone";  // unknown to this device
  p.costPrice = 1500;
  p.sellingPrice = 2000;
  p.reorderLevel = 5;
  p.stockQuantity = 12;
  p.expiryDate = QDateTime(QDate(2027, 3, 31), QTime(0, 0));
  return p;
}

// Reply body for the fake server's PUT. Its stock_quantity of 12 is what editMap expects in the
// stored row, and archiveFromTheForm passes active = false.
QJsonObject productAnswer(const QString& id, bool active = true) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"sku", "SUK-1"},
                     {"name", "Sukari"},
                     {"unit", "kg"},
                     {"cost_price", 1500},
                     {"selling_price", 2000},
                     {"reorder_level", 5},
                     {"is_active", active},
                     {"stock_quantity", 12}};
}

// Returns the first queued row whose entity type is "product". An empty string means nothing was
// queued, and the tests read it that way.
QString productPayload(ProductScreensWorld& w) {
  for (const SyncQueueData& row : w.queue())
    if (row.entityType == "product") return row.payloadJson;
  return {};
}

}  // namespace

class ProductFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row changes one field of the valid FormInput defaults. A blank "shown" means the submit
  // must pass and queue the product. Blank cost (" ") gives the "required" text while "0" gives
  // "greater than 0". Selling 0 and an empty reorder level are both accepted.
  void validationOnSubmit_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    auto row = [](const char* name, bool sw, const char* field, const char* value, const char* shown) {
      QTest::newRow(name) << sw << field << value << QString::fromUtf8(shown);
    };
    row("blank name", false, "productNameField", "   ", "productNameError: Name is required");
    row("blank name sw", true, "productNameField", "   ", "productNameError: Jina linahitajika");
    row("cost 0", false, "productCostField", "0", "productCostError: Cost price must be greater than 0");
    row("cost 0 sw", true, "productCostField", "0", "productCostError: Bei ya gharama lazima iwe zaidi ya 0");
    row("cost empty", false, "productCostField", " ", "productCostError: Cost price is required");
    row("cost letters sw", true, "productCostField", "elfu", "productCostError: Ingiza nambari halali");
    row("cost nan", false, "productCostField", "nan", "productCostError: Enter a valid number");
    row("selling empty sw", true, "productSellingField", "", "productSellingError: Bei ya kuuza inahitajika");
    row("reorder 2.5", false, "productReorderField", "2.5", "productReorderError: Enter a whole number");
    row("reorder 2.5 sw", true, "productReorderField", "2.5", "productReorderError: Ingiza nambari kamili");
    row("negative quantity", false, "productInitialQuantityField", "-1",
        "productInitialQuantityError: Quantity cannot be negative");
    row("negative quantity sw", true, "productInitialQuantityField", "-1",
        "productInitialQuantityError: Kiasi hakiwezi kuwa hasi");
    row("selling 0 passes", false, "productSellingField", "0", "");
    row("empty reorder passes", false, "productReorderField", "", "");
  }
  void validationOnSubmit() {
    QFETCH(bool, swahili);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    // The third argument selects the Swahili texts for the rows marked sw.
    ProductScreensWorld w(QStringLiteral("owner"), {}, swahili);
    auto* form = w.push<ProductFormScreen>(Routes::newProduct());
    QVERIFY(form);
    fill(form, {});
    // Overwrites the one field under test after the defaults are filled.
    form->findChild<QLineEdit*>(field)->setText(value);
    QVERIFY(shownErrors(form).isEmpty());  // nothing is checked while typing
    QTest::mouseClick(form->findChild<QAbstractButton*>("productFormSubmit"), Qt::LeftButton);
    if (shown.isEmpty()) {
      QVERIFY(shownErrors(form).isEmpty());
      // The saved form closes itself; it may be gone by the time the queue row is read.
      QVERIFY(waitUntil([&] { return !productPayload(w).isEmpty(); }));
      return;
    }
    // Exactly one error is shown, so no other field fails alongside the one changed.
    QCOMPARE(shownErrors(form), QStringList{shown});
    // Gives any queued work a turn before checking that no product was queued.
    QCoreApplication::processEvents();
    QVERIFY(productPayload(w).isEmpty());
    // Depth 2: the form is still on the stack above the page it opened from.
    QCOMPARE(w.depth(), 2);
  }

  // A new product's map in its key order, as queued for the server.
  void newProductMap_data() {
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("payload");
    QTest::newRow("plain") << false
                           << json(
                                  "{'name':'Sukari','unit':'pcs','selling_price':0,'cost_price':1500,'reorder_level':0,"
                                  "'is_active':true,'expiry_date':null,'_local_id':'");
    QTest::newRow("every field")
        << true
        << json(
               "{'name':'Maji','unit':'L','selling_price':1000,'cost_price':600.5,'reorder_level':-2,"
               "'category_id':'cat-drinks','is_active':false,'expiry_date':'2027-01-31','initial_quantity':5,'_local_"
               "id':'");
  }
  void newProductMap() {
    QFETCH(bool, full);
    QFETCH(QString, payload);
    ProductScreensWorld w;
    auto* form = w.push<ProductFormScreen>(Routes::newProduct());
    QVERIFY(form);
    // Categories load asynchronously; "Drinks" can only be chosen once the box holds its three
    // entries.
    QVERIFY(waitUntil([&] { return form->findChild<QComboBox*>("productCategoryField")->count() == 3; }));
    if (!full) {
      fill(form, {.name = "  Sukari  ", .cost = "1500", .selling = "0", .reorder = "", .initial = " "});
    } else {
      fill(form, {.name = "Maji", .cost = "600.5", .selling = "1e3", .reorder = "-2", .initial = " 5 "});
      choose(form->findChild<QComboBox*>("productUnitField"), "L");
      choose(form->findChild<QComboBox*>("productCategoryField"), "Drinks");
      QTest::mouseClick(form->findChild<QAbstractButton*>("productActiveSwitch"), Qt::LeftButton);
      // Dismissed, the picker changes nothing.
      QTest::mouseClick(form->findChild<QLineEdit*>("productExpiryField"), Qt::LeftButton);
      QVERIFY(waitUntil([&] { return w.find<QAbstractButton>("datePickerCancel") != nullptr; }));
      QTest::mouseClick(w.find<QAbstractButton>("datePickerCancel"), Qt::LeftButton);
      QVERIFY(waitUntil([&] { return w.overlays()->depth() == 0; }));
      QVERIFY(!form->expiryDate());
      // The space key opens the picker as well as a click does.
      QTest::keyClick(form->findChild<QLineEdit*>("productExpiryField"), Qt::Key_Space);
      QVERIFY(waitUntil([&] { return w.find<QCalendarWidget>("datePickerCalendar") != nullptr; }));
      auto* calendar = w.find<QCalendarWidget>("datePickerCalendar");
      // With no date set, the calendar starts on the test clock's today and is bounded to
      // 2000-01-01 through 2100-01-01.
      QCOMPARE(calendar->selectedDate(), home_test::testNow().date());  // today without a date
      QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
      QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
      calendar->setSelectedDate(QDate(2027, 1, 31));
      // The month header follows the selected date.
      QCOMPARE(w.text("datePickerMonth"), QStringLiteral("January 2027"));
      QTest::mouseClick(w.find<QAbstractButton>("datePickerConfirm"), Qt::LeftButton);
      QVERIFY(waitUntil([&] { return form->expiryDate() == QDate(2027, 1, 31); }));
      // The confirmed date is shown in ISO form, the same text that goes into expiry_date.
      QCOMPARE(form->findChild<QLineEdit*>("productExpiryField")->text(), QStringLiteral("2027-01-31"));
    }
    QTest::mouseClick(form->findChild<QAbstractButton*>("productFormSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !productPayload(w).isEmpty(); }));
    QVERIFY2(productPayload(w).startsWith(payload), qPrintable(productPayload(w)));
    // The saved form closes, back to the page that opened it.
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
  }

  // An edit sends the product's own unit and unknown category back unless the user changes them;
  // "None" and a cleared date send no category and a null date.
  void editMap_data() {
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QString>("body");
    QTest::newRow("unchanged")
        << false
        << json(
               "{'name':'Sukari','unit':'sack','selling_price':2000,'cost_price':1500,"
               "'reorder_level':5,'category_id':'cat-gone','is_active':true,'expiry_date':'2027-03-31'}");
    QTest::newRow("category and date cleared")
        << true
        << json(
               "{'name':'Sukari','unit':'sack','selling_price':2000,'cost_price':1500,'reorder_level':5,"
               "'is_active':true,'expiry_date':null}");
  }
  void editMap() {
    QFETCH(bool, clear);
    QFETCH(QString, body);
    ProductScreensWorld w;
    w.server.onJson("PUT", "/api/v1/inventory/products/p-1", 200, productAnswer("p-1"));
    // The product passed with the route fills the form, and isEditing follows from it.
    auto* form = w.push<ProductFormScreen>(Routes::editProduct("p-1"), editedProduct());
    QVERIFY(form && form->isEditing());
    QVERIFY(!form->findChild<QWidget*>("productInitialQuantityField"));
    QCOMPARE(form->findChild<QLineEdit*>("productCostField")->text(), QStringLiteral("1500.0"));
    QCOMPARE(form->findChild<QLineEdit*>("productSellingField")->text(), QStringLiteral("2000.0"));
    QCOMPARE(form->findChild<QComboBox*>("productUnitField")->currentText(), QStringLiteral("sack"));
    // Four entries: the unknown "cat-gone" is added to the loaded list and shown by its id, so the
    // edit can keep it.
    QVERIFY(waitUntil([&] { return form->findChild<QComboBox*>("productCategoryField")->count() == 4; }));
    QCOMPARE(form->findChild<QComboBox*>("productCategoryField")->currentText(), QStringLiteral("cat-gone"));
    if (clear) {
      choose(form->findChild<QComboBox*>("productCategoryField"), "None");
      QCOMPARE(form->findChild<QLineEdit*>("productExpiryField")->text(), QStringLiteral("2027-03-31"));
      // The clear action empties the expiry field, which then shows "None" as its placeholder, and
      // the body sends expiry_date as null.
      form->findChild<QAction*>("productExpiryClear")->trigger();
      QVERIFY(form->findChild<QLineEdit*>("productExpiryField")->text().isEmpty());
      QCOMPARE(form->findChild<QLineEdit*>("productExpiryField")->placeholderText(), QStringLiteral("None"));
    }
    QTest::mouseClick(form->findChild<QAbstractButton*>("productFormSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.server.countOf("PUT", "/api/v1/inventory/products/p-1") == 1; }));
    QCOMPARE(QString::fromUtf8(w.server.requestsTo("PUT", "/api/v1/inventory/products/p-1").front().body), body);
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
    // The local row comes from the server's answer, so its stock of 12 matches productAnswer
    // rather than any form field.
    QVERIFY(w.localRow("p-1"));  // stored from the server's answer
    QCOMPARE(w.localRow("p-1")->stockQuantity, 12.0);
  }

  // Two taps on submit, then Enter in the last field: one request.
  void oneSaveAtATime() {
    ProductScreensWorld w;
    w.server.onJson("PUT", "/api/v1/inventory/products/p-1", 200, productAnswer("p-1"));
    auto* form = w.push<ProductFormScreen>(Routes::editProduct("p-1"), editedProduct());
    QVERIFY(form);
    auto* submit = form->findChild<FormSubmitButton*>("productFormSubmit");
    QTest::mouseClick(submit, Qt::LeftButton);
    QVERIFY(submit->isLoading());
    QVERIFY(!form->findChild<QWidget*>("productFormArchive")->isVisibleTo(form));
    QTest::mouseClick(submit, Qt::LeftButton);
    QTest::keyClick(form->findChild<QLineEdit*>("productReorderField"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
    QCOMPARE(w.server.countOf("PUT", "/api/v1/inventory/products/p-1"), 1);
  }

  // The state changes again in the frame of the save: the form still closes once.
  void closesOnceAfterASave() {
    ProductScreensWorld w;
    w.push(QStringLiteral("/elsewhere"));
    auto* form = w.push<ProductFormScreen>(Routes::newProduct());
    QVERIFY(form);
    ProductFormNotifier& notifier = w.productForm();
    bool again = false;
    // ScopedConnection drops the link when the test ends. The "again" flag starts the extra change
    // only on the first saved signal.
    const ScopedConnection savedWatch(QObject::connect(&notifier, &ProductFormNotifier::saved, form, [&] {
      if (!again) {
        again = true;
        // A second change in the frame of the save.
        detach(
            [](ProductFormNotifier& n) -> QCoro::Task<> {
              // Archiving an id the form was not opened with gives the notifier a second state
              // change while it is still handling the save.
              auto archiving = failureOf(n.archiveProduct(QStringLiteral("p-unknown")));
              co_await std::move(archiving);
            }(notifier),
            QStringLiteral("test"));
      }
    }));
    fill(form, {});
    QTest::mouseClick(form->findChild<QAbstractButton*>("productFormSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == "/elsewhere"; }));
    // Wait until the extra archive has finished loading. The zero wait then runs any close it
    // might have posted before the location and depth are checked.
    QVERIFY(waitUntil([&] { return !notifier.state().isLoading; }));
    QTest::qWait(0);
    QCOMPARE(w.router().location(), QStringLiteral("/elsewhere"));
    QCOMPARE(w.depth(), 2);
  }

  // A failed edit: one toast with the server's text, the form stays with the user's values.
  void failedSaveStaysOpen() {
    ProductScreensWorld w;
    // A 500 whose detail text is the message the toast must carry.
    w.server.onJson("PUT", "/api/v1/inventory/products/p-1", 500, QJsonObject{{"detail", "boom"}});
    auto* form = w.push<ProductFormScreen>(Routes::editProduct("p-1"), editedProduct());
    QVERIFY(form);
    form->findChild<QLineEdit*>("productNameField")->setText("Sukari Nyeupe");
    // Clears earlier toasts so the count reflects only this save.
    w.toasts.clear();
    QTest::mouseClick(form->findChild<QAbstractButton*>("productFormSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: boom"));
    QVERIFY(waitUntil([&] { return !w.productForm().state().isLoading; }));
    // Extra events would reveal a second toast from the same failure; the count must stay 1.
    QCoreApplication::processEvents();
    QCOMPARE(w.toasts.count(), 1);
    QCOMPARE(w.router().location(), Routes::editProduct("p-1"));
    QCOMPARE(form->findChild<QLineEdit*>("productNameField")->text(), QStringLiteral("Sukari Nyeupe"));
    // After the failure the route, the typed name and an enabled submit all remain, so the user
    // can retry.
    QVERIFY(form->findChild<QAbstractButton*>("productFormSubmit")->isEnabled());
  }

  // Archiving asks for confirmation, quoting the product's name. Confirming sends a PUT whose body
  // holds only is_active false, then the form closes.
  void archiveFromTheForm() {
    ProductScreensWorld w;
    w.server.onJson("PUT", "/api/v1/inventory/products/p-1", 200, productAnswer("p-1", false));
    auto* form = w.push<ProductFormScreen>(Routes::editProduct("p-1"), editedProduct());
    QVERIFY(form);
    QTest::mouseClick(form->findChild<QAbstractButton*>("productFormArchive"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QLabel>("confirmationMessage"); }));
    QCOMPARE(
        w.text("confirmationMessage"),
        QStringLiteral("Are you sure you want to archive \"Sukari\"? It will no longer appear in active listings."));
    QTest::mouseClick(w.find<QAbstractButton>("confirmationConfirm"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
    QCOMPARE(QString::fromUtf8(w.server.requestsTo("PUT", "/api/v1/inventory/products/p-1").front().body),
             json("{'is_active':false}"));
  }

  // Makes a category from a sheet opened by the form. A name the local list already has is refused
  // on the spot, and no POST is sent (the count below is 1). A server refusal shows its detail. A
  // success selects the new category in the form and appends it to the inventory state.
  void newCategory() {
    ProductScreensWorld w;
    auto* form = w.push<ProductFormScreen>(Routes::newProduct());
    QVERIFY(form);
    QVERIFY(waitUntil([&] { return form->findChild<QComboBox*>("productCategoryField")->count() == 3; }));
    QTest::mouseClick(form->findChild<QAbstractButton*>("productNewCategory"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QLineEdit>("newCategoryName"); }));
    auto* name = w.find<QLineEdit>("newCategoryName");
    QVERIFY(waitUntil([&] { return name->hasFocus(); }));

    QTest::keyClicks(name, "drinks");
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(w.text("newCategoryError"), QStringLiteral("Category \"drinks\" already exists"));
    // Any edit to the name clears the error line.
    QTest::keyClick(name, Qt::Key_Backspace);  // typing clears the error
    QVERIFY(w.text("newCategoryError").isEmpty());

    w.server.onJson("POST", "/api/v1/inventory/categories", 400, QJsonObject{{"detail", "Name taken"}});
    // The padded name is sent trimmed, as the request body check shows.
    name->setText("  Juices ");
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !w.text("newCategoryError").isEmpty(); }));
    QCOMPARE(w.text("newCategoryError"), QStringLiteral("Name taken"));
    QCOMPARE(w.server.countOf("POST", "/api/v1/inventory/categories"), 1);  // "drinks" sent nothing
    const QJsonObject sent = w.server.requestsTo("POST", "/api/v1/inventory/categories").front().json().toObject();
    QCOMPARE(sent, QJsonObject({{"name", "Juices"}}));

    // The same field is submitted again, now answered with 201 and the new category.
    w.server.onJson("POST", "/api/v1/inventory/categories", 201, ProductScreensWorld::category("cat-juice", "Juices"));
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return form->categoryId() == QStringLiteral("cat-juice"); }));
    // overlays() may be null when no overlay host exists, so either case counts as closed.
    QVERIFY(!w.overlays() || w.overlays()->depth() == 0);
    QCOMPARE(form->findChild<QComboBox*>("productCategoryField")->currentText(), QStringLiteral("Juices"));
    QCOMPARE(w.inventory().state().categories.last().id, QStringLiteral("cat-juice"));
  }

  // The server stored the sheet's category but its answer was lost: pressing "Create" again makes
  // no second one; the form picks the one made and the device holds it once.
  void newCategoryPressedAgainAfterALostAnswer() {
    // Counts how often the server handler really ran; each run names its category "cat-new-N".
    std::atomic<int> made{0};
    ProductScreensWorld w;
    const QString path = QStringLiteral("/api/v1/inventory/categories");
    w.server.on("POST", path, [&made](const RecordedRequest& r) {
      return FakeResponse::json(201, ProductScreensWorld::category(QStringLiteral("cat-new-%1").arg(++made),
                                                                   r.json().toObject().value("name").toString()));
    });
    // With deduplication on and answers lost, the first POST is stored on the server but the
    // client sees an error. The retry carries the same X-Idempotency-Key, and the test expects it
    // to get the stored category without running the handler again.
    w.server.setIdempotencyDedup(true);
    w.server.setLoseAnswersTo("POST", path, true);
    auto* form = w.push<ProductFormScreen>(Routes::newProduct());
    QVERIFY(form);
    QVERIFY(waitUntil([&] { return form->findChild<QComboBox*>("productCategoryField")->count() == 3; }));
    QTest::mouseClick(form->findChild<QAbstractButton*>("productNewCategory"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QLineEdit>("newCategoryName"); }));
    auto* name = w.find<QLineEdit>("newCategoryName");
    QTest::keyClicks(name, "Juices");
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !w.text("newCategoryError").isEmpty(); }));
    // The error line shows and the handler has run once.
    QCOMPARE(made.load(), 1);

    w.server.setLoseAnswersTo("POST", path, false);
    QTest::keyClick(name, Qt::Key_Return);
    // Answers flow again, and the retry picks up the category made by the first attempt.
    QVERIFY(waitUntil([&] { return form->categoryId() == QStringLiteral("cat-new-1"); }));
    QCOMPARE(made.load(), 1);
    const auto sent = w.server.requestsTo("POST", path);
    QVERIFY(!sent.front().header("X-Idempotency-Key").isEmpty());
    QCOMPARE(sent.back().header("X-Idempotency-Key"), sent.front().header("X-Idempotency-Key"));
    int juices = 0;
    // The category appears once in the device's list even though two requests were sent.
    for (const Category& c : w.inventory().state().categories) juices += c.name == QStringLiteral("Juices");
    QCOMPARE(juices, 1);
  }

  // Focus starts on the name field, and Return moves it name → cost → selling → initial quantity →
  // reorder. Return in the reorder field submits. The "&" in the name is sent as typed.
  void keyboardRoad() {
    ProductScreensWorld w;
    auto* form = w.push<ProductFormScreen>(Routes::newProduct());
    QVERIFY(form);
    auto* name = form->findChild<QLineEdit*>("productNameField");
    QVERIFY(waitUntil([&] { return name->hasFocus(); }));
    QTest::keyClicks(name, "Chai & Maziwa");
    QTest::keyClick(name, Qt::Key_Return);
    auto* cost = form->findChild<QLineEdit*>("productCostField");
    QVERIFY(cost->hasFocus());
    QTest::keyClicks(cost, "500");
    QTest::keyClick(cost, Qt::Key_Return);
    QTest::keyClicks(form->findChild<QLineEdit*>("productSellingField"), "700");
    QTest::keyClick(form->findChild<QLineEdit*>("productSellingField"), Qt::Key_Return);
    QVERIFY(form->findChild<QLineEdit*>("productInitialQuantityField")->hasFocus());
    QTest::keyClick(form->findChild<QLineEdit*>("productInitialQuantityField"), Qt::Key_Return);
    auto* reorder = form->findChild<QLineEdit*>("productReorderField");
    QVERIFY(reorder->hasFocus());
    QTest::keyClick(reorder, Qt::Key_Return);  // the last field submits
    QVERIFY(waitUntil([&] { return productPayload(w).startsWith(json("{'name':'Chai & Maziwa',")); }));
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));

    // Esc leaves a page.
    w.push<ProductFormScreen>(Routes::newProduct());
    // Escape goes to whichever field the new form focused, and it closes the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
  }

  // Without their keys the form goes back at once and the stock sheet does not open.
  void withoutTheKeys() {
    {
      // This role holds "products:manage" but lacks "inventory:record", which the second world
      // holds. The stock sheet must not open, so no overlay appears.
      ProductScreensWorld w(QStringLiteral("staff"), {"inventory:view", "products:manage"});
      detach(StockAdjustmentSheet::show(w.window.get(), *w.container, editedProduct()), QStringLiteral("test"));
      QCoreApplication::processEvents();
      QVERIFY(!w.overlays() || w.overlays()->depth() == 0);
    }
    ProductScreensWorld w(QStringLiteral("staff"), {"inventory:view", "inventory:record"});
    bool opened = false;
    // The route is reached and then left, so this records that the form route was passed through
    // on the way back to "/home".
    QObject::connect(&w.router(), &AppRouter::locationChanged, w.window.get(),
                     [&] { opened = opened || w.router().location() == Routes::newProduct(); });
    detach(ProductScreensWorld::pushed(w.router(), Routes::newProduct(), {}), QStringLiteral("test push"));
    QVERIFY(waitUntil([&] { return opened && w.router().location() == "/home"; }));
    QCOMPARE(w.depth(), 1);
    // Depth 1 and an empty queue: the form never stayed on the stack and queued nothing.
    QVERIFY(w.queue().empty());
  }
};

ZORVEK_TEST(ProductFormTest);
#include "test_product_form.moc"
