/*
 * Tests the stock adjustment sheet opened over stored product "p-1" (10 in stock). SheetWorld
 * opens the sheet through StockAdjustmentSheet::show with a callback that counts saves, and keeps
 * a pointer to the open sheet for looking up fields by name. Tests choose a movement type, type a
 * quantity, unit cost and notes, press save, then read the queued "stock_movement" rows and the
 * product's local stock. They also cover refused quantities, every way to pick a type, the
 * quantity label, dismissal while a save runs, the stock pill, the details link and the keyboard
 * path.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "catalog_screens/product_screens_world.h"
#include "screens/inventory/stock_adjustment_sheet.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/overlay_host.h"

namespace {

QString json(const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"')); }

// Holds a widget past its deleteLater, as a sheet still drawing its way out.
struct KeepsAlive : QObject {
  // Returning true swallows DeferredDelete, so a deleteLater on the filtered widget does not
  // delete it while the filter is installed.
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::DeferredDelete; }
};

// Product "p-1" stored with 10 in stock (reorder level 4), and its sheet open.
struct SheetWorld : ProductScreensWorld {
  // Incremented by the callback handed to show each time the sheet reports a save.
  int saved = 0;
  StockAdjustmentSheet* sheet = nullptr;

  explicit SheetWorld(bool swahili = false) : ProductScreensWorld(QStringLiteral("owner"), {}, swahili) {
    localProduct("p-1", 10, 4, 900);
    open();
  }
  // Reads the product back from the repository, so each opening sees the stock left by earlier
  // saves.
  Product product() { return *session_test::await(repository().getProductById("p-1")); }
  void open() {
    detach(StockAdjustmentSheet::show(window.get(), *container, product(), [this] { ++saved; }),
           QStringLiteral("test sheet"));
    // Reassigns sheet on every opening, so field() always reads from the newest sheet.
    QVERIFY(waitUntil([this] { return (sheet = find<StockAdjustmentSheet>("stockAdjustmentSheet")) != nullptr; }));
  }
  void choose(const QString& type) {
    QTest::mouseClick(field<QAbstractButton>("movementType_" + type), Qt::LeftButton);
  }
  template <class T>
  T* field(const QString& name) {
    return sheet->findChild<T*>(name);
  }
  void save() { QTest::mouseClick(field<QAbstractButton>("stockSave"), Qt::LeftButton); }
  QStringList movements() {
    QStringList payloads;
    for (const SyncQueueData& row : queue())
      if (row.entityType == "stock_movement") payloads << row.payloadJson;
    return payloads;
  }
  double stock() { return localRow("p-1")->stockQuantity; }
  // overlays() can be null before any overlay host exists; that counts as closed.
  bool sheetOpen() { return overlays() && overlays()->depth() > 0; }
};

}  // namespace

class StockAdjustmentSheetTest : public QObject {
  Q_OBJECT

 private slots:
  void quantityCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");  // empty: refused
    // Refused: zero, negatives, non-numbers, blank text, nan, inf, and "1e400", which overflows a
    // double. Accepted quantities keep fractions, and " 2 " is sent trimmed as 2.
    for (const char* refused : {"0", "-3", "abc", "", "nan", "inf", "1e400"}) QTest::newRow(refused) << refused << "";
    QTest::newRow("0.5") << "0.5"
                         << "0.5";
    QTest::newRow("blanks around 2") << " 2 "
                                     << "2";
  }
  void quantityCheck() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    SheetWorld w;
    w.field<QLineEdit>("stockQuantityField")->setText(typed);
    // Nothing is checked until save is pressed.
    QVERIFY(w.field<QLabel>("stockQuantityError")->text().isEmpty());
    w.save();
    if (sent.isEmpty()) {
      QCOMPARE(w.field<QLabel>("stockQuantityError")->text(), QStringLiteral("Enter a valid quantity"));
      QCoreApplication::processEvents();
      QVERIFY(w.sheetOpen());
      QVERIFY(w.movements().isEmpty());
      return;
    }
    QVERIFY(waitUntil([&] { return w.saved == 1 && !w.sheetOpen(); }));
    // The sheet opens on "in", so accepted quantities go out as "in" movements.
    QVERIFY2(
        w.movements().value(0).startsWith(json("{'product_id':'p-1','movement_type':'in','quantity':") + sent + ","),
        qPrintable(w.movements().value(0)));
  }

  // "in" adds with its unit cost; a unit cost typed under "in" stays in its field but goes with
  // "in" only; notes are trimmed, blank notes left out.
  void movementsAndStock() {
    SheetWorld w;
    QVERIFY(w.field<QWidget>("unitCostField")->isVisible());
    w.field<QLineEdit>("stockQuantityField")->setText("5");
    w.field<QLineEdit>("unitCostField")->setText("300");
    w.field<QPlainTextEdit>("stockNotesField")->setPlainText("   ");
    w.save();
    QVERIFY(waitUntil([&] { return w.saved == 1; }));
    QCOMPARE(w.stock(), 15.0);
    QVERIFY2(w.movements().value(0).startsWith(
                 json("{'product_id':'p-1','movement_type':'in','quantity':5,'unit_cost':300,'_local_id':")),
             qPrintable(w.movements().value(0)));

    w.open();
    QCOMPARE(w.sheet->type(), QStringLiteral("in"));  // every opening starts with "in"
    QVERIFY(w.field<QLineEdit>("stockQuantityField")->text().isEmpty());
    w.field<QLineEdit>("unitCostField")->setText("250");
    w.choose("out");
    QVERIFY(!w.field<QWidget>("unitCostField")->isVisible());
    w.choose("in");
    QCOMPARE(w.field<QLineEdit>("unitCostField")->text(), QStringLiteral("250"));
    w.choose("out");
    w.field<QLineEdit>("stockQuantityField")->setText("3");
    w.field<QPlainTextEdit>("stockNotesField")->setPlainText("  damaged  ");
    w.save();
    QVERIFY(waitUntil([&] { return w.saved == 2; }));
    QCOMPARE(w.stock(), 12.0);
    QVERIFY2(w.movements().value(1).startsWith(
                 json("{'product_id':'p-1','movement_type':'out','quantity':3,'notes':'damaged','_local_id':")),
             qPrintable(w.movements().value(1)));
  }

  // Every road to a movement type saves the type the sheet shows as chosen: a click, the space
  // key, and an assistive tool's toggle or press on the tile (a tile never turns itself off).
  // "Adjustment" takes the number typed off the stock.
  void everyRoadToATypeSavesIt_data() {
    QTest::addColumn<QString>("road");
    QTest::newRow("click") << "click";
    QTest::newRow("space key") << "key";
    QTest::newRow("accessible toggle") << QAccessibleActionInterface::toggleAction();
    QTest::newRow("accessible press") << QAccessibleActionInterface::pressAction();
  }
  void everyRoadToATypeSavesIt() {
    QFETCH(QString, road);
    SheetWorld w;
    const auto take = [&](const QString& type) {
      auto* tile = w.field<QAbstractButton>("movementType_" + type);
      if (road == "click") {
        QTest::mouseClick(tile, Qt::LeftButton);
      } else if (road == "key") {
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Space);
      } else {
        // Drives the tile through its accessibility action interface, using the action name from
        // the data row.
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(tile);
        QVERIFY(a11y && a11y->actionInterface());
        a11y->actionInterface()->doAction(road);
      }
    };
    const auto chosen = [&] {
      QStringList checked;
      for (const char* type : {"in", "out", "adjustment"})
        if (w.field<QAbstractButton>(QStringLiteral("movementType_") + type)->isChecked()) checked << type;
      return checked;
    };
    // Taking the tile that is already chosen must not turn it off.
    take("in");  // the chosen tile stays chosen
    QCoreApplication::processEvents();
    QCOMPARE(w.sheet->type(), QStringLiteral("in"));
    QCOMPARE(chosen(), QStringList{"in"});
    take("adjustment");
    QTRY_COMPARE(w.sheet->type(), QStringLiteral("adjustment"));  // a press lands after its animation
    QCOMPARE(chosen(), QStringList{"adjustment"});
    w.field<QLineEdit>("stockQuantityField")->setText("3");
    w.save();
    QVERIFY(waitUntil([&] { return w.saved == 1; }));
    // An adjustment of 3 takes 10 down to 7.
    QCOMPARE(w.stock(), 7.0);
    QVERIFY2(w.movements().value(0).startsWith(
                 json("{'product_id':'p-1','movement_type':'adjustment','quantity':3,'_local_id':")),
             qPrintable(w.movements().value(0)));
  }

  // An adjustment removes what is typed: its field says so, in both languages.
  void adjustmentSaysItRemoves_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("removeLabel");
    QTest::addColumn<QString>("plainLabel");
    QTest::newRow("en") << false << "Quantity to remove"
                        << "Quantity *";
    QTest::newRow("sw") << true << "Idadi ya kuondoa"
                        << "Kiasi *";
  }
  void adjustmentSaysItRemoves() {
    QFETCH(bool, swahili);
    QFETCH(QString, removeLabel);
    QFETCH(QString, plainLabel);
    SheetWorld w(swahili);
    auto* label = w.field<QLabel>("stockQuantityLabel");
    auto* field = w.field<QLineEdit>("stockQuantityField");
    QVERIFY(label && field);
    QCOMPARE(label->text(), plainLabel);
    w.choose("adjustment");
    QCOMPARE(label->text(), removeLabel);
    // The field's accessible name follows the label, so assistive tools read the same wording.
    QCOMPARE(field->accessibleName(), removeLabel);
    w.choose("out");
    QCOMPARE(label->text(), plainLabel);
    QCOMPARE(field->accessibleName(), plainLabel);
  }

  // The sheet goes while its save runs: the save ends, nothing runs for the gone sheet.
  // Dismissed while its save ran: the save is kept, and whoever opened the sheet is not told it
  // saved, even while the sheet is still fading out when the save ends.
  void closedDuringASave() {
    SheetWorld w;
    w.toasts.clear();
    w.field<QLineEdit>("stockQuantityField")->setText("1");
    w.save();
    QVERIFY(w.sheet->isSaving());
    KeepsAlive fading;
    QWidget* entry = w.sheet;
    while (entry->parentWidget() && !qobject_cast<OverlayHost*>(entry->parentWidget())) entry = entry->parentWidget();
    entry->installEventFilter(&fading);
    QVERIFY(w.overlays()->dismissTop());
    QVERIFY(waitUntil([&] { return w.movements().size() == 1; }));
    QVERIFY(waitUntil([&] { return w.stock() == 11.0; }));
    QCoreApplication::processEvents();
    QCOMPARE(w.saved, 0);
    QCOMPARE(w.toasts.count(), 0);
  }

  void stockPill_data() {
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("pill");
    // Whole stock prints without decimals, fractional stock with two (2.5 → "2.50"). A negative
    // row sets no stock quantity, and the pill is then empty.
    QTest::newRow("whole") << 12.0 << "12 pcs in stock";
    QTest::newRow("fraction") << 2.5 << "2.50 pcs in stock";
    QTest::newRow("none") << -1.0 << "";
  }
  void stockPill() {
    QFETCH(double, stock);
    QFETCH(QString, pill);
    SheetWorld w;
    // Closes SheetWorld's own sheet so the lookups below find the one opened here.
    w.overlays()->dismissTop();
    Product p = w.product();
    p.name = "Chai & Maziwa";
    p.stockQuantity = stock < 0 ? std::nullopt : std::optional<double>(stock);
    detach(StockAdjustmentSheet::show(w.window.get(), *w.container, p), QStringLiteral("test sheet"));
    QVERIFY(waitUntil([&] { return w.find<QLabel>("stockAdjustmentProduct"); }));
    QCOMPARE(w.text("stockAdjustmentProduct"), QStringLiteral("Chai & Maziwa"));
    QCOMPARE(w.text("stockPill"), pill);
  }

  void detailsLinkClosesTheSheetFirst() {
    SheetWorld w;
    int sheetsAtNavigation = -1;
    QObject::connect(&w.router(), &AppRouter::locationChanged, w.window.get(),
                     [&] { sheetsAtNavigation = w.overlays()->depth(); });
    QTest::mouseClick(w.field<QAbstractButton>("viewProductDetails"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::product("p-1"); }));
    QCOMPARE(sheetsAtNavigation, 0);
  }

  // Return moves quantity → unit cost → notes, and Return in the notes saves instead of adding a
  // line: 10 + 4 = 14. Escape in a reopened sheet closes only the sheet, leaving the page at
  // "/home".
  void keyboard() {
    SheetWorld w;
    auto* quantity = w.field<QLineEdit>("stockQuantityField");
    quantity->setFocus();
    QTest::keyClicks(quantity, "4");
    QTest::keyClick(quantity, Qt::Key_Return);
    QVERIFY(w.field<QLineEdit>("unitCostField")->hasFocus());
    QTest::keyClick(w.field<QLineEdit>("unitCostField"), Qt::Key_Return);
    auto* notes = w.field<QPlainTextEdit>("stockNotesField");
    QVERIFY(notes->hasFocus());
    QTest::keyClicks(notes, "delivery");
    QTest::keyClick(notes, Qt::Key_Return);  // the last field saves
    QVERIFY(waitUntil([&] { return w.saved == 1; }));
    QCOMPARE(w.stock(), 14.0);

    w.open();
    QTest::keyClick(w.field<QLineEdit>("stockQuantityField"), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !w.sheetOpen(); }));
    QCOMPARE(w.router().location(), QStringLiteral("/home"));  // Esc closed the sheet, not the page
  }
};

ZORVEK_TEST(StockAdjustmentSheetTest);
#include "test_stock_adjustment_sheet.moc"
