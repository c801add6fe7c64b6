/*
 * Drives the tax-rate screen and its edit sheet against a fake server and a local database. The
 * tests check the cards, the empty and error states, offline behaviour, the create and edit
 * request bodies and field validation. Each test builds its own InvoiceWorld and sets what the
 * fake server answers for the tax-rates path. It then opens the screen through openScreen, which
 * waits until the screen's notifier has no load running. Sheets come from openSheet or a card's
 * edit button and are reached through sheetOf. The POST and PUT handlers swap in a new GET answer,
 * so the reload after a save sees the changed list.
 */
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "database/daos/accounting_dao.h"
#include "invoice_world.h"
#include "providers/tax_rate_provider.h"
#include "screens/accounting/tax_rate_screen.h"
#include "support/test_registry.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/toggle_switch.h"

using invoice_test::kTaxRates;
using invoice_test::taxRateJson;

namespace {

// Collects the name label text of each card in child order. Labels hidden within the window are
// skipped, so a card the screen hides does not count.
QStringList cardTexts(InvoiceWorld& w) {
  QStringList texts;
  for (auto* label : w.window->findChildren<QLabel*>("taxRateName"))
    if (label->isVisibleTo(w.window.get())) texts << label->text();
  return texts;
}

// Sets the answer for GET on the tax-rates path: status 200 with the rates wrapped by items. A
// later registration for the same path wins, as the 500 answer in the empty-and-failed test shows,
// and the save handlers rely on that.
void serveRates(InvoiceWorld& w, const QJsonArray& rates) {
  w.server.onJson("GET", kTaxRates, 200, invoice_test::items(rates));
}

// Shows the screen at the given width, where 1300 gives the dialog layout and 800 the narrow one
// with the floating add button. It then blocks until no load is running, so the first list has
// settled before a test looks at it.
TaxRateScreen* openScreen(InvoiceWorld& w, int width = 1300) {
  auto* screen = w.show(new TaxRateScreen(*w.container), width);
  waitUntil([screen] { return !screen->notifier().hasRunningLoads(); });
  return screen;
}

// Tests wait on this being non-null with QTRY_VERIFY, so it reads as empty until the sheet has
// opened.
TaxRateSheet* sheetOf(InvoiceWorld& w) { return w.inSheet<TaxRateSheet>("taxRateSheet"); }

// setText sends nothing by itself; a request goes out only on submit or a Return key click.
void fill(TaxRateSheet* sheet, const QString& name, const QString& rate) {
  sheet->findChild<QLineEdit*>("taxRateNameField")->setText(name);
  sheet->findChild<QLineEdit*>("taxRateRateField")->setText(rate);
}

}  // namespace

class TaxRateScreenTest : public QObject {
  Q_OBJECT
 private slots:
  // 0 and 100 both pass, so the range is inclusive, and fractions pass. Over 100, negative, NaN,
  // inf and non-numeric text get the range message. A text of only blanks counts as missing rather
  // than invalid.
  void rateValidation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("0") << "0" << "";
    QTest::newRow("100") << "100" << "";
    QTest::newRow("7.25") << "7.25" << "";
    QTest::newRow("100.5") << "100.5" << "Enter a valid rate (0–100)";
    QTest::newRow("-1") << "-1" << "Enter a valid rate (0–100)";
    QTest::newRow("NaN") << "NaN" << "Enter a valid rate (0–100)";
    QTest::newRow("inf") << "inf" << "Enter a valid rate (0–100)";
    QTest::newRow("abc") << "abc" << "Enter a valid rate (0–100)";
    QTest::newRow("blank") << "  " << "Rate is required";
  }
  void rateValidation() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(TaxRateSheet::rateError(text), error);
  }

  // A whole rate shows one decimal place (16 gives 16.0), while 7.25 keeps both of its places.
  void rateText_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("16") << 16.0 << "16.0";
    QTest::newRow("7.25") << 7.25 << "7.25";
    QTest::newRow("0") << 0.0 << "0.0";
    QTest::newRow("100") << 100.0 << "100.0";
    QTest::newRow("0.1") << 0.1 << "0.1";
  }
  void rateText() {
    QFETCH(double, rate);
    QFETCH(QString, text);
    QCOMPARE(TaxRateScreen::rateText(rate), text);
  }

  // Cards in stored order with their pills (two defaults both show theirs); a rate the server
  // marks inactive goes, also one the pull stored first without the flag.
  void cardsAndInactiveRates() {
    InvoiceWorld w;
    std::vector<LocalTaxRatesCompanion> pulled{{.id = "r-wht", .tenantId = "t1", .name = "WHT", .rate = 5.0}};
    awaitTask(w.db().accountingDao().upsertTaxRates(lastingSession(), pulled));
    // Read against the expectations, the fourth argument is the default flag and the fifth the
    // active flag. VAT and Excise are defaults, and WHT and Old are inactive.
    serveRates(w, {taxRateJson("r-vat", "VAT", 18, true), taxRateJson("r-wht", "WHT", 5, false, false),
                   taxRateJson("r-ex", "Excise", 7.25, true), taxRateJson("r-old", "Old", 16, false, false)});
    openScreen(w);
    // Only the two active rates stay, in server order, each written as the name and then the rate
    // text with a percent sign.
    QTRY_COMPARE(cardTexts(w), QStringList({"VAT (18.0%)", "Excise (7.25%)"}));
    // Both default cards keep their pill, so the screen does not single out one default.
    QCOMPARE(w.window->findChildren<QLabel*>("taxRateDefault").size(), 2);
  }

  void emptyAndFailedLoads() {
    InvoiceWorld w;
    serveRates(w, {});
    openScreen(w);
    // An empty list gives the empty state, not the error state.
    QTRY_VERIFY(w.shows("taxRateEmpty"));
    QCOMPARE(w.textOf("taxRateEmptyTitle"), QString("No tax rates configured"));
    w.server.onJson("GET", kTaxRates, 500, QJsonObject{{"detail", "Rates unavailable"}});
    QTest::mouseClick(w.find<QPushButton>("taxRateRetry"), Qt::LeftButton);  // hidden, but wired
    QTRY_VERIFY(w.shows("taxRateError"));
    // The error state shows the detail text of the 500 body.
    QCOMPARE(w.textOf("taxRateErrorText"), QString("Rates unavailable"));
  }

  // Offline with stored rates: they show without a word; a save toasts the network error and
  // keeps the sheet with what was typed.
  void offline() {
    InvoiceWorld w;
    std::vector<LocalTaxRatesCompanion> stored{{.id = "r-vat", .tenantId = "t1", .name = "VAT", .rate = 18.0}};
    awaitTask(w.db().accountingDao().upsertTaxRates(lastingSession(), stored));
    // Going offline before the screen opens makes the very first fetch fail on the network.
    w.goOffline();
    auto* screen = openScreen(w);
    QTRY_COMPARE(cardTexts(w), QStringList({"VAT (18.0%)"}));  // read from the file on its worker
    // With stored rates, a failed fetch shows neither the error state nor a toast.
    QVERIFY(!w.shows("taxRateError"));
    QCOMPARE(w.toasts.count(), 0);
    screen->openSheet();
    QTRY_VERIFY(sheetOf(w));
    fill(sheetOf(w), "WHT", "5");
    // The save fails on the network. The sheet stays open with the typed name, and its submit
    // button becomes enabled again once the attempt ends.
    sheetOf(w)->submit();
    QTRY_COMPARE(w.toasts.last(), QString("error: Unable to connect. Check your internet connection."));
    QVERIFY(sheetOf(w));
    QCOMPARE(sheetOf(w)->findChild<QLineEdit*>("taxRateNameField")->text(), QString("WHT"));
    QTRY_VERIFY(sheetOf(w)->findChild<FormSubmitButton*>("taxRateSubmit")->isEnabled());
  }

  // A new rate: trimmed name, the rate as a number, the default flag, sent as active; the list
  // then shows it from the server's list.
  void createSendsTheBodyAndShowsTheRate() {
    InvoiceWorld w;
    serveRates(w, {});
    // The handler replaces the GET answer before replying, so the reload after the create lists
    // the new rate.
    w.server.on("POST", kTaxRates, [&w](const RecordedRequest&) {
      serveRates(w, {taxRateJson("r-wht", "WHT", 5)});
      return FakeResponse::json(201, taxRateJson("r-wht", "WHT", 5));
    });
    auto* screen = openScreen(w, 800);
    // At width 800 the floating add button shows instead of the toolbar add button.
    QVERIFY(w.shows("taxRateFab") && !w.shows("taxRateAddButton"));
    screen->openSheet();
    QTRY_VERIFY(sheetOf(w));
    QCOMPARE(sheetOf(w)->findChild<QLabel*>("sheetTitle")->text(), QString("New Tax Rate"));
    // The name field takes focus when the sheet opens.
    QTRY_COMPARE(QApplication::focusWidget(), (QWidget*)sheetOf(w)->findChild<QLineEdit*>("taxRateNameField"));
    // The blanks around both values check trimming; the rate " 5 " must go out as the number 5.
    fill(sheetOf(w), "  WHT ", " 5 ");
    // Return in the rate field submits the same way the button does.
    QTest::keyClick(sheetOf(w)->findChild<QLineEdit*>("taxRateRateField"), Qt::Key_Return);
    QTRY_COMPARE(w.server.countOf("POST", kTaxRates), 1);
    // Body keys keep the order name, rate, is_default, is_active, and is_active is true for a new
    // rate.
    QCOMPARE(w.server.requestsTo("POST", kTaxRates).front().body,
             QByteArray(R"({"name":"WHT","rate":5,"is_default":false,"is_active":true})"));
    QTRY_VERIFY(!w.topSheet());
    QTRY_COMPARE(cardTexts(w), QStringList({"WHT (5.0%)"}));
  }

  // Edit: the fields start from the rate, the loaded active flag goes back as it was.
  void editKeepsTheLoadedActiveFlag() {
    InvoiceWorld w;
    TaxRate loaded{.id = "r-vat", .tenantId = "t1", .name = "VAT", .rate = 16, .isDefault = true, .isActive = false};
    std::optional<OrderedJsonObject> sent;
    // Built directly, with a save callback returning an empty rate. Only validatedBody is read
    // here; nothing is submitted.
    TaxRateSheet sheet(loaded, [](OrderedJsonObject) -> QCoro::Task<TaxRate> { co_return TaxRate{}; });
    // A loaded rate of 16 fills the field as 16.0, in the same format as rateText.
    QCOMPARE(sheet.findChild<QLineEdit*>("taxRateRateField")->text(), QString("16.0"));
    QVERIFY(sheet.findChild<ToggleSwitch*>("taxRateDefaultSwitch")->isChecked());
    sheet.findChild<QLineEdit*>("taxRateRateField")->setText("18");
    sent = sheet.validatedBody();
    QVERIFY(sent);
    // is_active goes back false as loaded, while the name and default flag pass through unchanged.
    QCOMPARE(sent->toJson(), QByteArray(R"({"name":"VAT","rate":18,"is_default":true,"is_active":false})"));
  }

  // Through the screen: the edit button, PUT on the rate's id, the card shows the new rate.
  void editThroughTheCard() {
    InvoiceWorld w;
    serveRates(w, {taxRateJson("r-wht", "WHT", 5)});
    // The PUT path is the tax-rates path followed by the rate id.
    w.server.on("PUT", kTaxRates + "/r-wht", [&w](const RecordedRequest&) {
      serveRates(w, {taxRateJson("r-wht", "WHT", 6)});
      return FakeResponse::json(200, taxRateJson("r-wht", "WHT", 6));
    });
    openScreen(w);
    QTRY_COMPARE(cardTexts(w), QStringList({"WHT (5.0%)"}));
    QTest::mouseClick(w.find<QToolButton>("taxRateEdit"), Qt::LeftButton);
    QTRY_VERIFY(sheetOf(w));
    QCOMPARE(sheetOf(w)->findChild<QLineEdit*>("taxRateNameField")->text(), QString("WHT"));
    sheetOf(w)->findChild<QLineEdit*>("taxRateRateField")->setText("6");
    sheetOf(w)->submit();
    QTRY_COMPARE(cardTexts(w), QStringList({"WHT (6.0%)"}));
    // An edit must not create a new rate.
    QCOMPARE(w.server.countOf("POST", kTaxRates), 0);
  }

  // Field errors show in full: the sheet holds them without a scroll bar, at both widths.
  void fieldErrorsShowInTheSheet_data() {
    // 800 shows the sheet as a bottom sheet and 1300 as a dialog.
    QTest::addColumn<int>("width");
    QTest::newRow("bottom sheet") << 800;
    QTest::newRow("dialog") << 1300;
  }
  void fieldErrorsShowInTheSheet() {
    QFETCH(int, width);
    InvoiceWorld w;
    serveRates(w, {});
    auto* screen = openScreen(w, width);
    screen->openSheet();
    QTRY_VERIFY(sheetOf(w) && w.topSheet()->isVisible());
    QWidget* panel = w.topSheet();
    // Height before any errors, used to check that the panel grows rather than shrinks when the
    // error labels appear.
    const int before = panel->height();
    // A blank name and non-numeric rate raise both field errors at once.
    fill(sheetOf(w), " ", "abc");
    sheetOf(w)->submit();
    auto* nameError = sheetOf(w)->findChild<QLabel*>("taxRateNameError");
    auto* rateError = sheetOf(w)->findChild<QLabel*>("taxRateRateError");
    QVERIFY(nameError && rateError);
    QCOMPARE(nameError->text(), QString("Name is required"));
    QCOMPARE(rateError->text(), QString("Enter a valid rate (0–100)"));
    QTRY_VERIFY(panel->height() >= before);
    auto* scroll = panel->findChild<QScrollArea*>("sheetBody");
    // Either there is no scroll area, or its vertical bar stays hidden, so both errors fit without
    // scrolling.
    QTRY_VERIFY(!scroll || !scroll->verticalScrollBar()->isVisible());
    // Maps the rate error's bottom edge into panel coordinates; a y within the panel height means
    // the label is not cut off.
    const QPoint bottom = rateError->mapTo(panel, QPoint(0, rateError->height()));
    QVERIFY(bottom.y() <= panel->height());
    // Invalid fields block the request entirely.
    QCOMPARE(w.server.countOf("POST", kTaxRates), 0);
  }
};

ZORVEK_TEST(TaxRateScreenTest);
#include "test_tax_rates.moc"
