/*
 * Tests the three registration pickers (business type, referral source, region) placed together in
 * one window by the Pickers fixture. The fixture records every value a picker reports, and whether
 * a sheet was still open at that moment. Data-driven cases check what each field shows for a
 * starting value and language. Other cases change the value or the locale directly and expect no
 * report, open the option sheet and inspect its ticked and focused rows, and pick a row by mouse
 * or by keys alone. Each test builds its own Pickers, and settle() pumps events after anything
 * that opens a sheet or switches locale.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

#include "providers/locale_provider.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/app_icon.h"
#include "widgets/registration/business_type_dropdown.h"
#include "widgets/registration/referral_source_dropdown.h"
#include "widgets/registration/region_dropdown.h"

// QTest data columns need their type registered as a metatype, so the std::optional<QString>
// "value" columns depend on this declaration.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The three pickers in one window; every report is recorded, and at the moment of a report the
// test notes whether a sheet was still open.
struct Pickers {
  // Holds the window the pickers are shown in, and answers topSheet() for both the report callback
  // and sheet().
  ScreenWorld world;
  // reported and sheetOpenAtReport grow together by one entry per report, so index i of each
  // describes the same report.
  QStringList reported;
  QList<bool> sheetOpenAtReport;
  // Set in the constructor; each picker is a child of the page handed to world.show.
  BusinessTypeDropdown* type = nullptr;
  ReferralSourceDropdown* referral = nullptr;
  RegionDropdown* region = nullptr;

  // All three pickers start from the same value, so one data row shows how each table treats it.
  // swahili is passed on to world.show to choose the starting language.
  explicit Pickers(std::optional<QString> value = std::nullopt, bool swahili = false) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The callback checks topSheet() at the moment it is called. That is how a test tells a report
    // made after the sheet closed from one made while the sheet was still open.
    auto report = [this](QString v) {
      reported << v;
      sheetOpenAtReport << (world.topSheet() != nullptr);
    };
    type = new BusinessTypeDropdown(value, report, page);
    referral = new ReferralSourceDropdown(value, report, page);
    region = new RegionDropdown(value, report, page);
    column->addWidget(type);
    column->addWidget(referral);
    column->addWidget(region);
    // The stretch takes the spare height below the three pickers.
    column->addStretch(1);
    world.show(page, 800, swahili);
  }

  // Returns nullptr when no sheet is open. Otherwise it returns the OptionSheet found inside the
  // top sheet widget.
  OptionSheet* sheet() {
    QWidget* top = world.topSheet();
    return top ? top->findChild<OptionSheet*>() : nullptr;
  }
  // Uses sheet() without a check, so call it only while a sheet is open. It returns the values of
  // the ticked rows in row order.
  QStringList tickedRows() {
    QStringList ticked;
    for (OptionSheetRow* row : sheet()->rows())
      if (row->isTicked()) ticked << row->value();
    return ticked;
  }
  // The region picker's text is read from its named label, because only type and referral are read
  // through shownText().
  static QString regionText(RegionDropdown* r) { return r->findChild<QLabel*>("searchableDropdownText")->text(); }
  // Runs a fixed five passes, so work queued by earlier events gets to run. Checks that may take
  // longer, such as focus, still use QTRY_ macros.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

}  // namespace

class RegistrationPickersTest : public QObject {
  Q_OBJECT
 private slots:
  // A picker shows the value it was given: a known one with its label and icon; an unknown one
  // as nothing chosen (type, referral) or as itself (region).
  void fieldsShowTheirValue_data() {
    // Each row gives the starting value, the language, and what each picker must show. Icons are
    // compared by the name shownIcon() returns.
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("typeIcon");
    QTest::addColumn<QString>("referralText");
    QTest::addColumn<QString>("referralIcon");
    QTest::addColumn<QString>("regionText");
    QTest::newRow("nothing") << std::optional<QString>() << false << "Select business type" << "business"
                             << "How did you hear about us?" << "campaign" << "Select region";
    // The region placeholder stays "Select region" in the Swahili row, while the other two
    // placeholders switch language.
    QTest::newRow("nothing, Swahili") << std::optional<QString>() << true << "Chagua aina ya biashara" << "business"
                                      << "Ulisikiaje kuhusu sisi?" << "campaign" << "Select region";
    // An empty string is shown the same way as no value by all three pickers.
    QTest::newRow("empty text") << std::optional<QString>("") << false << "Select business type" << "business"
                                << "How did you hear about us?" << "campaign" << "Select region";
    // "other" is known to the type and referral tables ("Nyingine", more_horiz). It is unknown to
    // the region table, which shows the raw text "other".
    QTest::newRow("other, Swahili") << std::optional<QString>("other") << true << "Nyingine" << "more_horiz"
                                    << "Nyingine" << "more_horiz" << "other";
    QTest::newRow("unknown") << std::optional<QString>("nairobi") << false << "Select business type" << "business"
                             << "How did you hear about us?" << "campaign" << "nairobi";
    // A known region value is shown by its label: pemba_south becomes "Pemba South".
    QTest::newRow("a region") << std::optional<QString>("pemba_south") << false << "Select business type"
                              << "business" << "How did you hear about us?" << "campaign" << "Pemba South";
  }
  void fieldsShowTheirValue() {
    QFETCH(std::optional<QString>, value);
    QFETCH(bool, swahili);
    QFETCH(QString, typeText);
    QFETCH(QString, typeIcon);
    QFETCH(QString, referralText);
    QFETCH(QString, referralIcon);
    QFETCH(QString, regionText);
    Pickers p(value, swahili);
    QCOMPARE(p.type->shownText(), typeText);
    QCOMPARE(p.type->shownIcon(), typeIcon);
    // The accessible name follows the shown text, so it changes whenever the text does.
    QCOMPARE(p.type->accessibleName(), typeText);
    QCOMPARE(p.referral->shownText(), referralText);
    QCOMPARE(p.referral->shownIcon(), referralIcon);
    QCOMPARE(Pickers::regionText(p.region), regionText);
    // The region icon is "location_on" whatever the value.
    QCOMPARE(p.region->findChild<AppIcon*>()->name(), QString("location_on"));
  }

  // A new value and a language switch show at once; nothing is reported for either.
  void fieldsFollowValueAndLanguage() {
    Pickers p;
    // setValue updates the display at once; the comparisons below run without settle().
    p.type->setValue(QStringLiteral("clothing"));
    p.referral->setValue(QStringLiteral("tiktok"));
    p.region->setValue(QStringLiteral("dar_es_salaam"));
    QCOMPARE(p.type->shownText(), QString("Clothing / Boutique"));
    QCOMPARE(p.type->shownIcon(), QString("checkroom"));
    QCOMPARE(Pickers::regionText(p.region), QString("Dar es Salaam"));
    // The locale is changed on the window. settle() gives the change time to reach the pickers
    // before they are read.
    p.world.window->setLocale(LocaleNotifier::swahili());
    p.settle();
    QCOMPARE(p.type->shownText(), QString("Mavazi / Buti"));
    QCOMPARE(p.referral->shownText(), QString("TikTok / Mitandao ya Kijamii"));
    // "kiosk" is not in the business-type table, so the field falls back to the placeholder in the
    // current language, here Swahili.
    p.type->setValue(QStringLiteral("kiosk"));
    QCOMPARE(p.type->shownText(), QString("Chagua aina ya biashara"));
    // Neither setValue nor a locale switch calls the report callback.
    QVERIFY(p.reported.isEmpty());
  }

  // The sheet lists the table in order, ticks the current value only, and its labels switch
  // language while it is open.
  void sheetTicksTheCurrentValue_data() {
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QStringList>("ticked");
    QTest::newRow("other") << std::optional<QString>("other") << QStringList{"other"};
    // "Other" with a capital O matches no row, because values are compared case-sensitively, so
    // nothing is ticked.
    QTest::newRow("unknown") << std::optional<QString>("Other") << QStringList{};
    QTest::newRow("nothing") << std::optional<QString>() << QStringList{};
  }
  void sheetTicksTheCurrentValue() {
    QFETCH(std::optional<QString>, value);
    QFETCH(QStringList, ticked);
    Pickers p(value);
    p.type->openSheet();
    p.settle();
    QVERIFY(p.sheet());
    // The business-type sheet lists 11 rows, starting with "Retail Shop".
    QCOMPARE(p.sheet()->rows().size(), 11);
    QCOMPARE(p.sheet()->rows().first()->text(), QString("Retail Shop"));
    QCOMPARE(p.tickedRows(), ticked);
    // The ticked row, else the first, has the focus.
    OptionSheetRow* focused = ticked.isEmpty() ? p.sheet()->rows().first() : p.sheet()->rows().last();
    // QTRY because focus can arrive after the sheet first appears.
    QTRY_VERIFY(focused->hasFocus());
    QCOMPARE(p.sheet()->findChild<QLabel*>("sheetTitle")->text(), QString("What kind of business?"));
    // The locale is switched while the sheet is open; the title and row labels below must follow
    // it.
    p.world.window->setLocale(LocaleNotifier::swahili());
    p.settle();
    QCOMPARE(p.sheet()->findChild<QLabel*>("sheetTitle")->text(), QString("Aina ya biashara gani?"));
    QCOMPARE(p.sheet()->rows().first()->text(), QString("Duka la Reja Reja"));
  }

  // A row closes the sheet first, then reports, even the row already ticked; the field waits
  // for its owner to give it the new value.
  void tickedRowPickedAgainReports() {
    Pickers p(QStringLiteral("other"));
    p.referral->openSheet();
    p.settle();
    QCOMPARE(p.tickedRows(), QStringList{"other"});
    // The last referral row is the ticked "other" row; clicking it again still reports.
    QTest::mouseClick(p.sheet()->rows().last(), Qt::LeftButton);
    // QTRY because the report comes only after the sheet has closed.
    QTRY_COMPARE(p.reported, QStringList{"other"});
    // false here proves the sheet closed before the report was made.
    QCOMPARE(p.sheetOpenAtReport, QList<bool>{false});
    QVERIFY(!p.world.topSheet());

    p.type->openSheet();
    p.settle();
    // Row 3 of the business-type sheet carries "salon_barber", as the next comparison shows.
    QTest::mouseClick(p.sheet()->rows().at(3), Qt::LeftButton);
    QTRY_COMPARE(p.reported, (QStringList{"other", "salon_barber"}));
    // The field still shows its starting value, because reporting never sets the picker's own
    // value.
    QCOMPARE(p.type->shownText(), QString("Other"));  // the owner has not passed it back yet
  }

  // Keys alone: Enter opens, arrows move, Enter picks; Esc dismisses without a report.
  void pickByKeysAlone() {
    Pickers p;
    // The picker needs focus before the key reaches it.
    p.type->setFocus();
    QTest::keyClick(p.type, Qt::Key_Return);
    p.settle();
    QVERIFY(p.sheet());
    QTRY_VERIFY(p.sheet()->rows().first()->hasFocus());
    // Esc goes to whichever row has focus, here the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    p.settle();
    QTRY_VERIFY(!p.world.topSheet());
    QVERIFY(p.reported.isEmpty());

    p.type->setFocus();
    // Space opens the sheet as Enter does.
    QTest::keyClick(p.type, Qt::Key_Space);
    p.settle();
    QTRY_VERIFY(p.sheet() && p.sheet()->rows().first()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);  // stays on the first row
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Two Down presses from row 0 land on row 2, whose value is "restaurant".
    QVERIFY(p.sheet()->rows().at(2)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(p.reported, QStringList{"restaurant"});
    QCOMPARE(p.sheetOpenAtReport, QList<bool>{false});

    // The region picker: type a query, Enter takes the first match.
    p.region->setFocus();
    // The region sheet differs from the others: it has a query field named searchQuery and a
    // result list named searchResults.
    QTest::keyClick(p.region, Qt::Key_Return);
    p.settle();
    auto* query = p.world.topSheet()->findChild<QLineEdit*>("searchQuery");
    QVERIFY(query);
    QTest::keyClicks(query, "pemba");
    p.settle();
    auto* list = p.world.topSheet()->findChild<QListWidget*>("searchResults");
    // "pemba" matches two regions, listed in table order.
    QTRY_COMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QString("Pemba North"));
    QCOMPARE(list->item(1)->text(), QString("Pemba South"));
    // Down leaves the query for Pemba North, the next Down reaches Pemba South, and Enter picks
    // it, so pemba_south is reported.
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(p.reported, (QStringList{"restaurant", "pemba_south"}));
  }
};

// Registers the class with the runner in support/test_registry.h.
ZORVEK_TEST(RegistrationPickersTest);
#include "test_registration_pickers.moc"
