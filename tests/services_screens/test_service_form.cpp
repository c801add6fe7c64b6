/*
 * Tests the service form opened over the services list inside a ServicesScreensWorld. The helpers
 * open the form, either with the list's New button or by clicking a tile, then fill and submit it
 * through its named child widgets and read back any visible error labels. Each test then checks
 * what the world recorded: the queued write strings, the navigator depth (2 while the form is
 * open, 1 once it has closed), the local service row and the tile names. Data rows cover price and
 * name validation in English and Swahili, and archiving with confirm or cancel; other tests cover
 * an edit, turning a service inactive, a save the local database refuses, and keyboard-only use.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "services_screens/services_screens_world.h"
#include "support/test_registry.h"
#include "utils/number_reader.h"

namespace {

// JSON text written with single quotes, for readable expectations.
QString json(const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"')); }

// Looks the field up by object name, and callers use the result directly, so these names must
// match the form's own.
QLineEdit* field(ServiceFormScreen* form, const char* name) { return form->findChild<QLineEdit*>(name); }

// Sets the texts with setText rather than typed keys, so spaces in a row's name or price reach the
// form as given and the form's own trimming is what the payload shows.
void fill(ServiceFormScreen* form, const QString& name, const QString& price) {
  field(form, "serviceNameField")->setText(name);
  field(form, "servicePriceField")->setText(price);
}

void submit(ServiceFormScreen* form) {
  QTest::mouseClick(form->findChild<QAbstractButton*>("serviceFormSubmit"), Qt::LeftButton);
}

// The error texts the form shows, by field.
QStringList shownErrors(ServiceFormScreen* form) {
  // Only labels visible to the form count, so a hidden label that still holds old text is not
  // reported; each entry reads "objectName: text", the same shape as the rows' shown column.
  QStringList shown;
  for (const char* name : {"serviceNameError", "servicePriceError"})
    if (auto* label = form->findChild<QLabel*>(name); label && label->isVisibleTo(form))
      shown << QString::fromLatin1(name) + ": " + label->text();
  return shown;
}

ServiceFormScreen* openNew(ServicesScreensWorld& w) {
  QTest::mouseClick(w.inList<QPushButton>("servicesNewButton"), Qt::LeftButton);
  return w.waitForForm();
}

// Returns null when no tile of that name could be clicked, so the caller's QVERIFY fails at once
// instead of waiting for a form.
ServiceFormScreen* openEdit(ServicesScreensWorld& w, const QString& name) {
  if (!w.clickTile(name)) return nullptr;
  return w.waitForForm();
}

}  // namespace

// The service form over the services list: validation on submit, the map it writes, archiving,
// and a failed save.
class ServiceFormTest : public QObject {
  Q_OBJECT

 private slots:
  void priceOnSubmit_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("shown");
    // Accepted payloads are matched as a prefix because the local id that ends them is generated
    // on each save.
    QTest::addColumn<QString>("queued");  // the create's payload up to its local id; none when refused
    // Refused rows leave queued empty, and priceOnSubmit takes its refused branch on exactly that.
    auto refused = [](const char* row, bool sw, const char* name, const char* price, const char* shown) {
      QTest::newRow(row) << sw << name << price << QString::fromUtf8(shown) << QString();
    };
    // Accepted rows always run in English, since their payloads hold no translated text.
    auto accepted = [](const char* row, const char* name, const char* price, const char* payload) {
      QTest::newRow(row) << false << name << price << QString() << json(payload);
    };
    refused("negative", false, "Pasi", "-5", "servicePriceError: Price cannot be negative");
    refused("negative sw", true, "Pasi", "-5", "servicePriceError: Bei haiwezi kuwa hasi");
    refused("letters", false, "Pasi", "abc", "servicePriceError: Enter a valid number");
    refused("letters sw", true, "Pasi", "abc", "servicePriceError: Ingiza nambari halali");
    // 1e400 is past a double's range, so it gets the same message as letters rather than being
    // read as infinity.
    refused("beyond a double", false, "Pasi", "1e400", "servicePriceError: Enter a valid number");
    refused("not a number", false, "Pasi", "nan", "servicePriceError: Enter a valid number");
    // A price of spaces only counts as empty and asks for a price, unlike text that fails to
    // parse.
    refused("empty", false, "Pasi", "   ", "servicePriceError: Price is required");
    refused("empty sw", true, "Pasi", "", "servicePriceError: Bei inahitajika");
    refused("blank name", false, "  ", "100", "serviceNameError: Service name is required");
    refused("blank name sw", true, "", "100", "serviceNameError: Jina la huduma linahitajika");
    // Zero is accepted, because only negative prices are refused; the name " Kupiga pasi " is
    // written trimmed.
    accepted("zero", " Kupiga pasi ", "0", "{'name':'Kupiga pasi','price':0,'is_active':true,'_local_id':'");
    accepted("whole", "Kupiga pasi", "1200", "{'name':'Kupiga pasi','price':1200,'is_active':true,'_local_id':'");
    accepted("decimal", "Kupiga pasi", " 1500.5 ",
             "{'name':'Kupiga pasi','price':1500.5,'is_active':true,'_local_id':'");
  }
  void priceOnSubmit() {
    QFETCH(bool, swahili);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, shown);
    QFETCH(QString, queued);
    // Owner with no extra permissions and no seeded services, at width 1300, in the row's
    // language.
    ServicesScreensWorld w(QStringLiteral("owner"), {}, {}, 1300, swahili);
    ServiceFormScreen* form = openNew(w);
    QVERIFY(form);
    fill(form, name, price);
    QVERIFY(shownErrors(form).isEmpty());  // nothing is checked while typing
    submit(form);
    // Refused: one error is shown, nothing is queued, and depth 2 means the form still stands over
    // the list.
    if (queued.isEmpty()) {
      QCOMPARE(shownErrors(form), QStringList{shown});
      QCoreApplication::processEvents();
      QCOMPARE(w.queuedWrites(), QStringList());
      QCOMPARE(w.depth(), 2);
      return;
    }
    QVERIFY(waitUntil([&] { return w.depth() == 1; }));  // saved: the form closed
    const QStringList writes = w.queuedWrites();
    QCOMPARE(writes.size(), 1);
    // Each write reads as "METHOD path body"; the message names the write actually queued when the
    // prefix differs.
    QVERIFY2(writes[0].startsWith("POST /services " + queued), qPrintable(writes[0]));
    // The queue's first entry names the local row, whose price must equal the typed text read as a
    // decimal, e.g. " 1500.5 " gives 1500.5.
    const QString localId = w.queue().front().entityLocalId;
    QCOMPARE(w.localService(localId)->price, readDecimal(price).value());
    // The new tile shows under the trimmed name.
    QVERIFY(waitUntil([&] { return w.tileNames().contains(name.trimmed()); }));
  }

  // Uses the world's default three services; the price field shows 250.0 while the write carries
  // 250.
  void editStartsFromTheServiceAndAnUnchangedSaveStillQueues() {
    ServicesScreensWorld w;
    ServiceFormScreen* form = openEdit(w, "Kupiga pasi");
    QVERIFY(form);
    QCOMPARE(form->findChild<QLabel*>("ServiceFormTitle")->text(), QStringLiteral("Edit Service"));
    QCOMPARE(field(form, "serviceNameField")->text(), QStringLiteral("Kupiga pasi"));
    QCOMPARE(field(form, "servicePriceField")->text(), QStringLiteral("250.0"));
    QVERIFY(form->findChild<QAbstractButton*>("serviceActiveSwitch")->isChecked());
    QCOMPARE(form->findChild<QPushButton*>("serviceFormSubmit")->accessibleName(), QStringLiteral("Update Service"));
    submit(form);
    QVERIFY(waitUntil([&] { return w.depth() == 1; }));
    // An unchanged edit still queues a full PUT of name, price and active state, with no local id.
    QCOMPARE(w.queuedWrites(),
             QStringList{json("PUT /services/srv-iron {'name':'Kupiga pasi','price':250,'is_active':true}")});
    QCOMPARE(w.tileNames(), (QStringList{"Delivery", "Kupiga pasi", "Phone repair"}));
  }

  // The switch starts on for this service, so one click turns it off before submitting.
  void turningActiveOffTakesTheServiceOffTheList() {
    ServicesScreensWorld w;
    ServiceFormScreen* form = openEdit(w, "Delivery");
    QVERIFY(form);
    QTest::mouseClick(form->findChild<QAbstractButton*>("serviceActiveSwitch"), Qt::LeftButton);
    submit(form);
    QVERIFY(waitUntil([&] { return w.depth() == 1; }));
    QCOMPARE(w.queuedWrites(),
             QStringList{json("PUT /services/srv-delivery {'name':'Delivery','price':2000,'is_active':false}")});
    // The inactive service drops out of the tiles once the write is queued.
    QVERIFY(waitUntil([&] { return w.tileNames() == QStringList({"Kupiga pasi", "Phone repair"}); }));
  }

  void archive_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("confirmLabel");
    // The message quotes the name of the service being archived.
    const QString en = QStringLiteral("Archive \"Phone repair\"? It will no longer appear in active listings.");
    const QString sw = QStringLiteral("Hifadhi \"Phone repair\"? Haitaonekana tena kwenye orodha ya huduma hai.");
    QTest::newRow("cancelled") << false << false << "Archive" << en << "Archive Service";
    QTest::newRow("confirmed") << false << true << "Archive" << en << "Archive Service";
    QTest::newRow("confirmed sw") << true << true << "Hifadhi" << sw << "Hifadhi Huduma";
  }
  void archive() {
    QFETCH(bool, swahili);
    QFETCH(bool, confirm);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, confirmLabel);
    ServicesScreensWorld w(QStringLiteral("owner"), {}, services_screens::shopServices(), 1300, swahili);
    ServiceFormScreen* form = openEdit(w, "Phone repair");
    QVERIFY(form);
    auto* archive = form->findChild<QAbstractButton*>("serviceFormArchive");
    QVERIFY(archive->isVisibleTo(form));
    QCOMPARE(archive->toolTip(), swahili ? QStringLiteral("Hifadhi huduma") : QStringLiteral("Archive service"));
    QTest::mouseClick(archive, Qt::LeftButton);
    // The confirmation sheet opens asynchronously, so the test waits for its confirm button before
    // reading its texts.
    QVERIFY(waitUntil([&] { return w.inSheet<QPushButton>("confirmationConfirm") != nullptr; }));
    QCOMPARE(w.inSheet<QLabel>("sheetTitle")->text(), title);
    QCOMPARE(w.inSheet<QLabel>("confirmationMessage")->text(), message);
    QCOMPARE(w.inSheet<QPushButton>("confirmationConfirm")->text(), confirmLabel);
    QTest::mouseClick(w.inSheet<QPushButton>(confirm ? "confirmationConfirm" : "confirmationCancel"), Qt::LeftButton);
    // Cancel: the overlay stack empties while the same form stays open, and the service stays
    // active and listed.
    if (!confirm) {
      QVERIFY(waitUntil([&] { return w.overlays()->depth() == 0; }));
      QCoreApplication::processEvents();
      QCOMPARE(w.form(), form);  // still open, nothing written
      QVERIFY(archive->isVisibleTo(form));
      QCOMPARE(w.queuedWrites(), QStringList());
      QVERIFY(w.localService("srv-repair")->isActive);
      QCOMPARE(w.tileNames(), (QStringList{"Delivery", "Kupiga pasi", "Phone repair"}));
      return;
    }
    QVERIFY(waitUntil([&] { return w.depth() == 1; }));
    // Confirming queues a bodiless archive PATCH and closes the form.
    QCOMPARE(w.queuedWrites(), QStringList{"PATCH /services/srv-repair/archive {}"});
    QVERIFY(waitUntil([&] { return w.tileNames() == QStringList({"Delivery", "Kupiga pasi"}); }));
  }

  // A write that fails on the device: the form keeps what was typed and shows the failure once;
  // the list below it shows nothing of it.
  void failedSaveKeepsTheFormAndToastsOnce() {
    ServicesScreensWorld w;
    // Clears earlier toasts so that only this save's toast is counted.
    w.toasts.clear();
    // The trigger makes every insert into local_services abort with that message, so the save
    // fails on the device before anything is queued.
    w.exec(
        "CREATE TRIGGER refuse_services BEFORE INSERT ON local_services BEGIN SELECT RAISE(ABORT, 'disk is full'); "
        "END");
    ServiceFormScreen* form = openNew(w);
    QVERIFY(form);
    fill(form, "Kushona", "3000");
    submit(form);
    QVERIFY(waitUntil([&] { return !w.toasts.shown.isEmpty(); }));
    QVERIFY2(w.toasts.shown[0].startsWith("error: ") && w.toasts.shown[0].contains("disk is full"),
             qPrintable(w.toasts.shown[0]));
    // The list state's error is cleared once toasted, which is why later renders add no toast.
    QVERIFY(!w.services().state().errorMessage);  // shown, then cleared
    // Later renders of the list show nothing more.
    w.window->resize(1200, 800);
    w.services().setSearchQuery("k");
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCOMPARE(w.toasts.shown.size(), 1);
    QCOMPARE(w.form(), form);
    // After the failure the form is no longer saving and still holds what was typed.
    QVERIFY(!form->isSaving());
    QCOMPARE(field(form, "serviceNameField")->text(), QStringLiteral("Kushona"));
    QCOMPARE(field(form, "servicePriceField")->text(), QStringLiteral("3000"));
    QCOMPARE(w.queuedWrites(), QStringList());
  }

  // The keyboard alone: Tab into the list, Enter opens its first service, Enter in the price saves; Esc leaves a form
  // without saving. A typed name gets capitals at word starts.
  void keyboard() {
    ServicesScreensWorld w;
    // The window must be active for focus changes and key clicks to reach its widgets.
    w.window->activateWindow();
    w.inList<QLineEdit>("servicesSearchField")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the New Service button
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.listView());
    // Tabbing into the list makes its first tile current.
    QCOMPARE(w.listView()->currentIndex(), w.tileIndex("Delivery"));
    QTest::keyClick(w.listView(), Qt::Key_Return);
    ServiceFormScreen* form = w.waitForForm();
    QVERIFY(form);
    // Escape closes the form and queues nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return w.depth() == 1; }));
    QCOMPARE(w.queuedWrites(), QStringList());

    QTest::mouseClick(w.inList<QPushButton>("servicesNewButton"), Qt::LeftButton);
    form = w.waitForForm();
    QVERIFY(form);
    // A new form starts with focus in the name field.
    QCOMPARE(QApplication::focusWidget(), field(form, "serviceNameField"));
    // keyClicks sends real key events, unlike fill, and the name comes out with a capital at each
    // word.
    QTest::keyClicks(field(form, "serviceNameField"), "kupiga pasi nguo");
    QCOMPARE(field(form, "serviceNameField")->text(), QStringLiteral("Kupiga Pasi Nguo"));
    // Return in the name moves focus to the price; Return in the price submits the form.
    QTest::keyClick(field(form, "serviceNameField"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), field(form, "servicePriceField"));
    QTest::keyClicks(field(form, "servicePriceField"), "800");
    QTest::keyClick(field(form, "servicePriceField"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.depth() == 1; }));
    QCOMPARE(w.queuedWrites().size(), 1);
    QVERIFY(waitUntil([&] { return w.tileNames().contains("Kupiga Pasi Nguo"); }));
  }
};

ZORVEK_TEST(ServiceFormTest);

#include "test_service_form.moc"
