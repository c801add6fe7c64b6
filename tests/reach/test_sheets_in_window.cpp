// Every sheet and popup stands inside the window it opens in, at the low and the wide window, and
// what it holds beyond its height scrolls inside it: no control, row or button is cut by the
// window's or the sheet's edge.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

#include "screens/accounting/tax_rate_screen.h"
#include "screens/sales/new_sale/quick_add_customer_sheet.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_bottom_sheet_content.h"
#include "widgets/appearance_selector.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/motion/motion.h"
#include "widgets/overlay_host.h"
#include "widgets/registration/option_dropdown.h"
#include "widgets/searchable_dropdown.h"

namespace {

// Maps the widget's origin into its top-level window and keeps its size, so the sheet and every
// child are compared in one coordinate system. For example, a child at 10,20 inside a panel at
// 100,50 gives 110,70.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// Ignores the query and always yields the same 40 names, so the picker's list holds more rows than
// fit. The picker test waits for exactly this count.
QCoro::Task<QList<QString>> manyProducts(QString) {
  QList<QString> names;
  for (int i = 1; i <= 40; ++i) names << QStringLiteral("Sukari 1kg · Out of stock %1").arg(i);
  co_return names;
}

// A content whose controls are taller than any window: a column of 40 buttons.
QWidget* tallColumn() {
  // Forty push buttons stacked in one layout; the "tallBody" kind wraps this column in a titled
  // content and "tallContent" hands it to the sheet bare.
  auto* column = new QWidget;
  column->setObjectName("tallColumn");
  auto* layout = new QVBoxLayout(column);
  for (int i = 0; i < 40; ++i) layout->addWidget(new QPushButton(QStringLiteral("Choice %1").arg(i + 1), column));
  return column;
}

// Opens the sheet `kind` over `window`.
void openSheet(const QString& kind, QWidget* window) {
  // The kinds match the rows of sheetFitsTheWindow_data. An unknown kind opens nothing, and the
  // caller's wait for a top panel then fails.
  if (kind == "confirmation") {
    QString message;
    // Sixty repetitions build a long message that wraps over many lines.
    for (int i = 0; i < 60; ++i) message += QStringLiteral("A long line of the question that wraps on the window. ");
    (void)ConfirmationSheet::show(window, {.title = "Delete", .message = message, .confirmLabel = "Delete"});
  } else if (kind == "picker") {
    SearchableDropdownOptions<QString> options;
    options.hint = "Select Product";
    options.search = manyProducts;
    options.itemLabel = [](const QString& s) { return s; };
    options.onSelected = [](const QString&) {};
    // The window is the picker's parent, so it is destroyed with the window when the test returns.
    auto* picker = new SearchableDropdown<QString>(std::move(options), window);
    picker->openSheet();
  } else if (kind == "options") {
    OptionPickerConfig config;
    // Thirty options, so the list needs more room than a short sheet gives.
    for (int i = 0; i < 30; ++i)
      config.options << PickerOption{QStringLiteral("option%1").arg(i), QStringLiteral("store")};
    // The label is the value itself, giving the texts "option0" to "option29".
    config.labelOf = [](const AppLocalizations&, const QString& v) { return v; };
    config.name = "many";
    (void)showAppBottomSheet<QString>(window, new OptionSheet(config, std::nullopt));
  } else if (kind == "taxRate") {
    (void)showAppBottomSheet<bool>(
        window, new TaxRateSheet(std::nullopt, [](OrderedJsonObject) -> QCoro::Task<TaxRate> { co_return TaxRate{}; }));
  } else if (kind == "quickAddCustomer") {
    (void)showAppBottomSheet<Customer>(
        window, new QuickAddCustomerSheet([](OrderedJsonObject) -> QCoro::Task<Customer> { co_return Customer{}; }));
  } else if (kind == "tallBody") {
    (void)showAppBottomSheet<bool>(window, new AppBottomSheetContent("Choose", tallColumn()));
  } else if (kind == "tallContent") {
    (void)showAppBottomSheet<bool>(window, tallColumn());
  }
}

// What of the open sheet stands outside the window, or is cut by the sheet's edge.
QStringList outside(QWidget* window) {
  QStringList problems;
  // There may be no host for the window; the panel is then null and the result is "no sheet open",
  // which keeps QTRY_VERIFY2 retrying rather than passing.
  OverlayHost* host = OverlayHost::of(window);
  QWidget* panel = host ? host->topPanel() : nullptr;
  if (!panel) return {"no sheet open"};
  // rect() starts at 0,0, the same origin inWindow maps to, so the two rects are directly
  // comparable.
  const QRect frame = window->rect();
  const QRect sheet = inWindow(panel);
  if (!frame.contains(sheet))
    problems << QStringLiteral("sheet %1,%2 %3x%4 outside the window")
                    .arg(sheet.x())
                    .arg(sheet.y())
                    .arg(sheet.width())
                    .arg(sheet.height());
  // Every control outside a scrolled area is inside the sheet; a scrolled area's view is too.
  std::function<void(QWidget*)> walk = [&](QWidget* parent) {
    // Only direct children are taken so that the recursion decides where to descend; scroll areas
    // stop it further down.
    for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Hidden or empty widgets are skipped. Visibility is judged relative to the panel, so it
      // does not depend on the window being shown.
      if (!w->isVisibleTo(panel) || w->width() <= 0 || w->height() <= 0) continue;
      const QRect r = inWindow(w);
      // Allows one pixel on each side. A 400-pixel sheet at y 100 accepts a child reaching y 500
      // but not one reaching y 501.
      if (!sheet.adjusted(-1, -1, 1, 1).contains(r))
        problems << QStringLiteral("%1(%2) at %3,%4 %5x%6 cut by the sheet %7..%8")
                        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                        .arg(r.x())
                        .arg(r.y())
                        .arg(r.width())
                        .arg(r.height())
                        .arg(sheet.top())
                        .arg(sheet.bottom());
      // A scroll area may hold more than the sheet, so it is judged by what it can scroll to, not
      // by its content's size.
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        // What it holds scrolls: its last row comes fully into its view.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // Lets the view lay out its new scroll position before the row's rect is read.
        QCoreApplication::processEvents();
        // Only item views with at least one row are checked; other scroll areas, such as a plain
        // QScrollArea, are just scrolled.
        if (auto* view = qobject_cast<QAbstractItemView*>(area);
            view && view->model() && view->model()->rowCount() > 0) {
          // visualRect of the last row's first column, in viewport coordinates, which is what the
          // containment below expects.
          const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
          if (!view->viewport()->rect().contains(last))
            problems << QStringLiteral("%1: last row %2..%3 not in its view 0..%4")
                            .arg(view->objectName())
                            .arg(last.top())
                            .arg(last.bottom())
                            .arg(view->viewport()->height());
        }
        // The area's children are not walked, since its content is meant to extend past the sheet.
        continue;
      }
      walk(w);
    }
  };
  // Starting at the panel checks its descendants; the panel itself was already checked against the
  // window above.
  walk(panel);
  return problems;
}

}  // namespace

class SheetsInWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Applied once for every test, so sheets and popups take the sizes the app's theme gives them.
  void initTestCase() { applyAppTheme(AppTheme::lightTheme()); }

  void sheetFitsTheWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    // Seven kinds at two sizes make fourteen rows, tagged for example "picker, 800x600".
    for (const char* kind :
         {"confirmation", "picker", "options", "taxRate", "quickAddCustomer", "tallBody", "tallContent"})
      for (const QSize size : {QSize(800, 600), QSize(1300, 800)})
        QTest::addRow("%s, %dx%d", kind, size.width(), size.height()) << QString(kind) << size;
  }
  void sheetFitsTheWindow() {
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    ScopedInstantMotion instant;
    QWidget window;
    window.resize(size);
    window.show();
    // The window must be exposed before the sheet opens, or its geometry is not final.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    openSheet(kind, &window);
    // QTRY_VERIFY retries while events run, since the sheet may appear only after the event loop
    // turns.
    QTRY_VERIFY(OverlayHost::of(&window)->topPanel());
    // The picker's rows come from its search.
    if (kind == "picker") QTRY_VERIFY(window.findChild<QListWidget*>("searchResults")->count() == 40);
    QCoreApplication::processEvents();  // the layouts the opening asked for
    // On the wide window a sheet is a dialog, clear of the window's edges (the pickers too).
    if (size.width() >= 1024) {
      // depth() - 1 indexes the topmost overlay, the one just opened.
      QVERIFY(OverlayHost::of(&window)->isDialog(OverlayHost::of(&window)->depth() - 1));
      // The sheet must keep a 16-pixel margin. At 1300x800 it must lie within x 16..1283 and y
      // 16..783.
      QTRY_VERIFY(window.rect().adjusted(16, 16, -16, -16).contains(inWindow(OverlayHost::of(&window)->topPanel())));
    }
    QStringList problems;
    // The list is reassigned on every retry, so the failure message shows the problems from the
    // last attempt.
    QTRY_VERIFY2((problems = outside(&window)).isEmpty(), qPrintable(problems.join('\n')));
    // Closes the sheet while the window still exists.
    OverlayHost::of(&window)->dismissTop();
  }

  // A field keeps its height when its error shows: the input stays as it was and the error takes
  // the line kept for it (the tax rate's rate field grew from 46 to 77 px).
  void fieldsKeepTheirHeightWhenErrorsShow_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("rate");
    // An empty rate and a rate of 250 are both meant to show the rate error, so each row checks
    // the heights with the error label visible.
    QTest::newRow("800x600, empty") << QSize(800, 600) << "";
    QTest::newRow("800x600, out of range") << QSize(800, 600) << "250";
    QTest::newRow("1300x800, out of range") << QSize(1300, 800) << "250";
  }
  void fieldsKeepTheirHeightWhenErrorsShow() {
    QFETCH(QSize, size);
    QFETCH(QString, rate);
    ScopedInstantMotion instant;
    QWidget window;
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    openSheet("taxRate", &window);
    QTRY_VERIFY(OverlayHost::of(&window)->topPanel());
    QCoreApplication::processEvents();
    auto* sheet = window.findChild<TaxRateSheet*>();
    QVERIFY(sheet);
    QList<QWidget*> parts;
    for (const char* name : {"taxRateNameField", "taxRateRateField"}) {
      auto* input = sheet->findChild<QLineEdit*>(name);
      QVERIFY(input);
      // Both the line edit and its parent are recorded, so growth of either the input or its
      // surrounding field is caught.
      parts << input << input->parentWidget();
    }
    // Typed and sent with Return: the rate field keeps the focus while its error shows.
    auto* rateField = sheet->findChild<QLineEdit*>("taxRateRateField");
    rateField->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(rateField->hasFocus());
    QCoreApplication::processEvents();
    QList<int> before;
    // The heights are taken after focus has settled, since a focus change alone could restyle the
    // field.
    for (QWidget* part : parts) before << part->height();
    // With an empty rate nothing is typed, and Return submits the blank field.
    QTest::keyClicks(rateField, rate);
    QTest::keyClick(rateField, Qt::Key_Return);
    QTRY_VERIFY(sheet->findChild<QLabel*>("taxRateRateError")->isVisible());
    // A short wait lets layout requests posted by the error's appearance take effect before
    // heights are compared.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    // Parts and heights share indexes: each input comes first, then its parent.
    for (int i = 0; i < parts.size(); ++i)
      QVERIFY2(parts[i]->height() == before[i], qPrintable(QStringLiteral("%1(%2): %3 -> %4")
                                                               .arg(parts[i]->objectName(), QString::fromLatin1(parts[i]->metaObject()->className()))
                                                               .arg(before[i]).arg(parts[i]->height())));
    OverlayHost::of(&window)->dismissTop();
  }

  // The appearance picker's drop-down shows its three choices, none behind scroll arrows, inside
  // the window.
  void comboPopupShowsItsChoices_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("800x600") << QSize(800, 600);
    QTest::newRow("1300x800") << QSize(1300, 800);
  }
  void comboPopupShowsItsChoices() {
    QFETCH(QSize, size);
    ProviderContainer container;
    QWidget window;
    window.resize(size);
    // Stretches above and below place the selector mid-window, so the popup has room on either
    // side.
    auto* column = new QVBoxLayout(&window);
    column->addStretch(1);
    auto* selector = new AppearanceSelector(container, &window);
    column->addWidget(selector);
    column->addStretch(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* combo = selector->findChild<QComboBox*>("appearanceChoice");
    QVERIFY(combo);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(combo->count(), 3);
    for (int i = 0; i < combo->count(); ++i) {
      const QRect item = view->visualRect(view->model()->index(i, 0));
      // Each choice must lie whole in the viewport. With a 90-pixel viewport, rows 60..89 pass but
      // 60..90 fails.
      QVERIFY2(item.top() >= 0 && item.bottom() < view->viewport()->height(),
               qPrintable(QStringLiteral("choice %1 at %2..%3 in a view of %4")
                              .arg(i)
                              .arg(item.top())
                              .arg(item.bottom())
                              .arg(view->viewport()->height())));
    }
    // A scroll bar maximum of 0 means the list has no room to scroll.
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    // No scroll arrows over or under the choices.
    for (QWidget* part : view->window()->findChildren<QWidget*>())
      QVERIFY2(!(part->isVisible() && QByteArray(part->metaObject()->className()).contains("Scroller")),
               qPrintable(QStringLiteral("scroll arrows at %1,%2 over a view of %3 at %4")
                              .arg(part->x())
                              .arg(part->y())
                              .arg(view->height())
                              .arg(view->y())));
    // The popup is its own top-level window, so both rects are taken in global coordinates.
    const QRect popup(view->window()->mapToGlobal(QPoint(0, 0)), view->window()->size());
    const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
    QVERIFY2(
        frame.contains(popup),
        qPrintable(
            QStringLiteral("popup %1,%2 %3x%4").arg(popup.x()).arg(popup.y()).arg(popup.width()).arg(popup.height())));
    // Hiding the popup before the combo is destroyed with the window.
    combo->hidePopup();
  }
};

ZORVEK_TEST(SheetsInWindowTest);
#include "test_sheets_in_window.moc"
