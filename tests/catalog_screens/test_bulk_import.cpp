// The bulk import page against the fake server: the grid's validation while typing, its rows,
// the import and what stays after it, files loaded through the picker and the template saved.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <qcoro/qcorotimer.h>

#include "catalog_screens/product_screens_world.h"
#include "platform/file_picker.h"
#include "platform/share_service.h"
#include "screens/inventory/bulk_import_screen.h"
#include "screens/inventory/bulk_product_grid.h"
#include "screens/inventory/csv_drop_area.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "widgets/file_dialog_picker.h"
#include "widgets/save_dialog_share_service.h"

namespace {

const QString bulkPath = QStringLiteral("/api/v1/inventory/products/bulk");

// Answers the path it is given.
class GivenFilePicker : public FilePicker {
 public:
  std::optional<QString> path;
  QString filter;
  int opened = 0;
  bool slow = false;  // answers a moment later, as a person choosing a file
  QCoro::Task<std::optional<QString>> pickFile(QString, QString f) override {
    filter = f;
    ++opened;
    if (slow) {
      QTimer later;
      later.setSingleShot(true);
      later.start(200);
      co_await later;
    }
    co_return path;
  }
};

// Keeps what it was given, or fails.
class KeepingShare : public ShareService {
 public:
  QByteArray bytes;
  QString fileName;
  QString title;
  bool fails = false;
  QCoro::Task<std::optional<QString>> share(QByteArray b, QString name) override {
    return share(std::move(b), std::move(name), {});
  }
  QCoro::Task<std::optional<QString>> share(QByteArray b, QString name, QString t) override {
    if (fails) throw std::runtime_error("disk full");
    bytes = b;
    fileName = name;
    title = t;
    co_return std::nullopt;
  }
};

struct BulkWorld : ProductScreensWorld {
  std::shared_ptr<GivenFilePicker> picker = std::make_shared<GivenFilePicker>();
  std::shared_ptr<KeepingShare> share = std::make_shared<KeepingShare>();
  TempDir files;

  explicit BulkWorld(bool swahili = false) : ProductScreensWorld(QStringLiteral("owner"), {}, swahili) {
    container->overrideWithValue<FilePicker>(filePickerProvider, picker);
    container->overrideWithValue<ShareService>(shareServiceProvider, share);
  }
  BulkImportScreen* open() { return push<BulkImportScreen>(Routes::bulkImport()); }

  BulkProductGrid* grid() { return find<BulkProductGrid>(QStringLiteral("bulkGrid")); }
  // A named part of a grid row (numbered from 1), its editors made first: a row is painted until
  // a person reaches it.
  template <class T = QWidget>
  T* part(const QString& name, int row) {
    if (BulkProductGrid* g = grid()) g->rowAt(row - 1);
    return find<T>(name + QString::number(row));
  }
  QLineEdit* cell(const char* column, int row) { return part<QLineEdit>(QString::fromLatin1(column), row); }
  QString rowError(int row) {
    auto* label = part<QLabel>(QStringLiteral("bulkRowError"), row);
    return label ? label->text() : QString();
  }
  // Types a row's texts into its cells the way a person does.
  void type(int row, const QString& name, const QString& cost, const QString& selling, const QString& stock = {}) {
    const std::pair<const char*, QString> cells[] = {{"bulkName", name}, {"bulkCost", cost}, {"bulkSelling", selling},
                                                     {"bulkStock", stock}};
    for (const auto& [column, text] : cells)
      if (!text.isEmpty()) QTest::keyClicks(cell(column, row), text);
  }
  // Keys as the platform gives them: to the window, which hands each to the widget it keeps for
  // the keyboard (not to a widget the test names). "Tab*15" stands for fifteen Tabs; "Backtab",
  // "BS" (Backspace) and "Paste" (Ctrl+V) are those keys; any other token types its characters.
  // Answers the first thing that went wrong: a key taken where no focus shows, a cell's text
  // changed while the cell was not wholly in sight, or a cell reached by Tab with its text not
  // selected.
  QString press(const QStringList& keys) {
    QWindow* handle = window->windowHandle();
    for (const QString& token : keys) {
      const QStringList parts = token.split(u'*');
      const int times = parts.size() > 1 ? parts[1].toInt() : 1;
      for (int i = 0; i < times; ++i) {
        // Every cell with editors reports a change of its text made out of sight, as it lands.
        QString outOfSight;
        QList<QMetaObject::Connection> watching;
        if (BulkProductGrid* g = grid())
          for (int position = 0; position < g->rowCount(); ++position)
            if (BulkGridDataRow* editors = g->editorsAt(position))
              for (int f = 0; f < 6; ++f) {
                QLineEdit* field = editors->field(f);
                watching << QObject::connect(field, &QLineEdit::textChanged, field, [g, field, &outOfSight] {
                  if (outOfSight.isEmpty() && !inSight(g, field))
                    outOfSight = field->objectName() + QStringLiteral(" changed out of sight");
                });
              }
        if (parts[0] == QStringLiteral("Tab"))
          QTest::keyClick(handle, Qt::Key_Tab);
        else if (parts[0] == QStringLiteral("Backtab"))
          QTest::keyClick(handle, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (parts[0] == QStringLiteral("BS"))
          QTest::keyClick(handle, Qt::Key_Backspace);
        else if (parts[0] == QStringLiteral("Paste"))
          QTest::keyClick(handle, Qt::Key_V, Qt::ControlModifier);
        else
          for (QChar c : parts[0]) QTest::keyClick(handle, c.toLatin1());
        QCoreApplication::processEvents();
        for (const QMetaObject::Connection& c : std::as_const(watching)) QObject::disconnect(c);
        if (!outOfSight.isEmpty()) return token + QStringLiteral(": ") + outOfSight;
        if (const QString problem = focusProblem(); !problem.isEmpty()) return token + QStringLiteral(": ") + problem;
        auto* edit = qobject_cast<QLineEdit*>(window->focusWidget());
        if (parts[0] == QStringLiteral("Tab") || parts[0] == QStringLiteral("Backtab"))
          if (edit && edit->selectedText() != edit->text())
            return token + QStringLiteral(": ") + edit->objectName() +
                   QStringLiteral(" reached with its text not selected");
      }
    }
    return {};
  }
  // Whether the whole of `w` shows in the grid's view.
  static bool inSight(BulkProductGrid* g, const QWidget* w) {
    return g->viewport()->rect().contains(QRect(w->mapTo(g->viewport(), QPoint(0, 0)), w->size()));
  }
  // Where keys go shows it: the window is the active one, its keyboard widget has the focus (so
  // the ring and the caret are drawn), and a cell of the grid shows whole in the grid's view.
  QString focusProblem() {
    QWidget* keys = window->focusWidget();
    if (!keys) return QStringLiteral("no widget takes the keys");
    if (!window->isActiveWindow() || !keys->hasFocus())
      return keys->objectName() + QStringLiteral(" takes keys and shows no focus");
    BulkProductGrid* g = grid();
    if (!keys->isVisible()) return keys->objectName() + QStringLiteral(" takes keys hidden");
    if (g && g->isAncestorOf(keys) && !inSight(g, keys))
      return keys->objectName() + QStringLiteral(" takes keys not wholly in sight");
    return {};
  }
  // What the cells with editors show is what their rows hold, and what the validation reads.
  QString shownIsHeld(BulkImportScreen* page) {
    const char* columns[] = {"name", "category", "cost", "selling", "reorder", "stock"};
    for (int position = 0; position < page->grid()->rowCount(); ++position) {
      BulkGridDataRow* editors = page->grid()->editorsAt(position);
      if (!editors) continue;
      const BulkGridRow& row = *page->rows()[position];
      const QString held[] = {row.name, row.category, row.cost, row.selling, row.reorder, row.stock};
      for (int f = 0; f < 6; ++f)
        if (editors->field(f)->text() != held[f])
          return QStringLiteral("row %1 shows %2 \"%3\" and holds \"%4\"")
              .arg(position + 1)
              .arg(QLatin1String(columns[f]), editors->field(f)->text(), held[f]);
      if (editors->unitBox()->currentText() != row.unit) return QStringLiteral("row %1's unit").arg(position + 1);
    }
    return {};
  }
  // Picks a file of `bytes` from the upload mode's drop area.
  void pick(const QByteArray& bytes, const QString& name = QStringLiteral("products.csv")) {
    const QString path = files.file(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    picker->path = path;
    QVERIFY(waitUntil([this] { return shows("bulkDropArea"); }));
    find<QAbstractButton>("bulkDropArea")->click();
  }
};

// The application's theme, style sheet included (it decides sizes), until the end of the scope.
auto withAppTheme(bool dark) {
  const QString sheet = qApp->styleSheet();
  const QPalette palette = QApplication::palette();
  const QFont font = QApplication::font();
  applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
  return qScopeGuard([sheet, palette, font] {
    applyAppTheme(AppTheme::lightTheme());
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
  });
}

// The rectangle of `w` in the coordinates of `in`.
QRect rectIn(const QWidget* w, const QWidget* in) { return QRect(w->mapTo(in, QPoint(0, 0)), w->size()); }

// A file of `count` products named "Bidhaa 1" and on; the product at `costless` has no cost.
QByteArray productsFile(int count, int costless = 0) {
  QByteArray bytes = bulk::templateCsv().split('\n').first() + "\n";
  for (int i = 1; i <= count; ++i)
    bytes += "Vyakula,Bidhaa " + QByteArray::number(i) + ",kg," + (i == costless ? "" : QByteArray::number(100 + i)) +
             ",200,5,10,\n";
  return bytes;
}

void resizeWindow(QWidget* window, int width, int height) {
  window->resize(width, height);
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
}

}  // namespace

class BulkImportTest : public QObject {
  Q_OBJECT

 private slots:
  // Errors follow typing without rebuilding the cells: focus and caret stay where they were.
  void typingKeepsFocusWhileErrorsChange() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->grid()->rowCount(), 5);
    QLineEdit* name = w.cell("bulkName", 3);
    name->setFocus();
    QTest::keyClicks(name, "Sukari");
    QCOMPARE(w.rowError(3), QStringLiteral("Cost price is required"));
    QVERIFY(w.rowError(1).isEmpty() && w.rowError(2).isEmpty());  // blank rows are skipped
    QCOMPARE(w.part<QLabel>("bulkRowNumber", 3)->text(), QStringLiteral("3"));  // blank rows still count
    QCOMPARE(page->parsedFromGrid().first().rowNumber, 3);
    QVERIFY(name->hasFocus());
    QCOMPARE(name->cursorPosition(), 6);
    QTest::keyClick(name, Qt::Key_Return);  // Enter moves on like Tab
    QLineEdit* category = w.cell("bulkCategory", 3);
    QVERIFY(category->hasFocus());
    QLineEdit* cost = w.cell("bulkCost", 3);
    cost->setFocus();
    QTest::keyClicks(cost, "1a,2.5");  // only digits and "." are taken
    QCOMPARE(cost->text(), QStringLiteral("12.5"));
    QCOMPARE(w.rowError(3), QStringLiteral("Selling price is required"));
    QVERIFY(cost->hasFocus());
    QCOMPARE(w.cell("bulkCost", 3), cost);  // the same editor
    QVERIFY(!w.shows("bulkImportBar"));
    QTest::keyClicks(w.cell("bulkSelling", 3), "0");
    QVERIFY(w.rowError(3).isEmpty());
    QVERIFY(w.shows("bulkImportBar"));
    QCOMPARE(w.find<QPushButton>("bulkImportButton")->accessibleName(), QStringLiteral("Import 1 Product"));
    // A unit alone leaves a row blank; it is kept though set as assistive technology sets it,
    // without a click.
    QComboBox* unit = w.part<QComboBox>("bulkUnit", 1);
    unit->setCurrentIndex(unit->findText("kg"));
    QVERIFY(w.rowError(1).isEmpty());
    QCOMPARE(page->gridValidCount(), 1);
    QCOMPARE(page->rows().first()->unit, QStringLiteral("kg"));
  }

  // A number cell takes digits (and "." where a fraction is allowed), typed or pasted. An edit
  // that brings none of them changes nothing: the value stays, and stays selected if it was, so
  // the next digit still replaces it. A paste with some keeps those.
  void refusedInputLeavesANumberCell_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("selected");  // the value selected, else the caret at its end
    QTest::addColumn<QString>("paste");  // pasted, else "Z" typed
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selectedAfter");
    QTest::newRow("a letter over the selected cost") << "bulkCost" << "250" << true << "" << "250" << "250";
    QTest::newRow("a letter after the cost") << "bulkCost" << "250" << false << "" << "250" << "";
    QTest::newRow("a word pasted over the selected selling price")
        << "bulkSelling" << "4500" << true << "elfu" << "4500" << "4500";
    QTest::newRow("a letter over the selected reorder level") << "bulkReorder" << "12" << true << "" << "12" << "12";
    QTest::newRow("a point pasted over the selected reorder level")
        << "bulkReorder" << "12" << true << "." << "12" << "12";
    QTest::newRow("a paste keeps its digits") << "bulkStock" << "5" << true << "1,2a.5" << "12.5" << "";
  }
  void refusedInputLeavesANumberCell() {
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, selected);
    QFETCH(QString, paste);
    QFETCH(QString, text);
    QFETCH(QString, selectedAfter);
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    QLineEdit* cell = w.cell(column.toLatin1().constData(), 1);
    cell->setFocus();
    QTest::keyClicks(cell, value);
    if (selected) cell->selectAll();
    if (paste.isEmpty()) {
      QTest::keyClick(cell, Qt::Key_Z, Qt::NoModifier);
    } else {
      QApplication::clipboard()->setText(paste);
      QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(cell->text(), text);
    QCOMPARE(cell->selectedText(), selectedAfter);
    QCOMPARE(w.shownIsHeld(page), QString());
  }

  void rowLimitsAndRemoval() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    auto* add = w.find<QPushButton>("bulkAddRow");
    while (page->rows().size() < 99) add->click();
    QVERIFY(add->isEnabled());
    add->click();
    QCOMPARE(page->rows().size(), 100);
    QVERIFY(!add->isEnabled());
    QTest::keyClicks(w.cell("bulkName", 100), "Mwisho");
    w.part<QToolButton>("bulkRemove", 1)->click();
    QCOMPARE(page->rows().size(), 99);
    QVERIFY(add->isEnabled());
    QCOMPARE(w.rowError(99), QStringLiteral("Cost price is required"));  // the error moved with its row
    while (page->rows().size() > 1) w.part<QToolButton>("bulkRemove", 1)->click();
    QVERIFY(!w.part<QToolButton>("bulkRemove", 1)->isEnabled());
    QCOMPARE(page->rows().first()->name, QStringLiteral("Mwisho"));
  }

  // The items go out in grid order with their keys in order; the result lines name grid rows;
  // rows the server took leave the grid, failed, unsent and meanwhile edited rows stay.
  void partialImportKeepsOnlyWhatFailed() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.type(1, "Bad", "0", "1");  // invalid: not sent
    w.type(2, "Mchele", "2500", "3200", "40");
    w.type(3, "Sukari", "2600", "3000");
    w.type(4, "Chumvi", "300", "500");
    FakeResponse answer = FakeResponse::json(QJsonObject{
        {"created", 2},
        {"failed", 1},
        {"results", QJsonArray{QJsonObject{{"index", 2}, {"ok", true}},
                               QJsonObject{{"index", 1}, {"ok", false}, {"product", QJsonObject{{"name", "Sukari"}}},
                                           {"error", "A product with this name already exists"}},
                               QJsonObject{{"index", 0}, {"ok", true}}}}});
    answer.hang = true;
    w.server.onResponse("POST", bulkPath, answer);
    const int pulls = w.server.countOf("GET", "/api/v1/sync/pull");
    w.find<QPushButton>("bulkImportButton")->click();
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", bulkPath) == 1; }));
    QVERIFY(page->isImporting());
    QTest::keyClicks(w.cell("bulkName", 4), " ya mawe");  // edited while the import is out
    w.server.releaseHangs();
    QVERIFY(waitUntil([&] { return page->result().has_value(); }));
    const RecordedRequest sent = w.server.requestsTo("POST", bulkPath).front();
    QCOMPARE(sent.body,
             QByteArray(R"({"items":[{"name":"Mchele","unit":"pcs","selling_price":3200,"cost_price":2500,"reorder_level":0,)"
                        R"("is_active":true,"initial_quantity":40},)"
                        R"({"name":"Sukari","unit":"pcs","selling_price":3000,"cost_price":2600,"reorder_level":0,"is_active":true},)"
                        R"({"name":"Chumvi","unit":"pcs","selling_price":500,"cost_price":300,"reorder_level":0,"is_active":true}]})"));
    QVERIFY(!sent.header("X-Idempotency-Key").isEmpty());
    QCOMPARE(w.text("bulkResultTitle"), QStringLiteral("Import Finished with Errors"));
    QCOMPARE(w.text("bulkResultSummary"), QStringLiteral("2 products imported, 1 skipped."));
    // A line put in a shown card shows from the next turn of the event loop.
    // Sent from grid row 3; Mchele above it left the grid, so it is row 2 now.
    QTRY_COMPARE(w.text("bulkResultLine1"), QStringLiteral("• Row 2 (Sukari): A product with this name already exists"));
    QStringList left;
    for (const BulkRow& row : page->rows()) left << row->name;
    QCOMPARE(left, (QStringList{"Bad", "Sukari", "Chumvi ya mawe", ""}));
    QVERIFY(!w.shows("bulkImportBar"));  // hidden under a result
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", "/api/v1/sync/pull") > pulls; }));  // the pull brings them
  }

  // A count of failures without their lines still warns; an emptied grid starts again with five rows.
  void allTakenLeavesFiveBlankRows() {
    BulkWorld w(/*swahili=*/true);
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    QJsonArray results;
    for (int row = 1; row <= 5; ++row) {
      w.type(row, QStringLiteral("Bidhaa %1").arg(row), "100", "150");
      results.append(QJsonObject{{"index", row - 1}, {"ok", true}});
    }
    QCOMPARE(w.find<QPushButton>("bulkImportButton")->accessibleName(), QStringLiteral("Ingiza Bidhaa 5"));
    w.server.onJson("POST", bulkPath, 200, QJsonObject{{"created", 5}, {"failed", 1}, {"results", results}});
    w.find<QPushButton>("bulkImportButton")->click();
    QVERIFY(waitUntil([&] { return page->result().has_value(); }));
    QCOMPARE(w.text("bulkResultTitle"), QStringLiteral("Uingizaji Umemaliza na Makosa"));
    QCOMPARE(w.text("bulkResultSummary"), QStringLiteral("bidhaa 5 zimeingizwa, 1 zimeruka."));
    QCOMPARE(page->rows().size(), 5);
    QVERIFY(std::all_of(page->rows().cbegin(), page->rows().cend(), [](const BulkRow& r) { return r->isBlank(); }));
  }

  // A refused request keeps every row and the result; an answer lost on the way keeps the key, so
  // the same items sent again are stored once.
  void failedRequestKeepsAll() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.type(1, "Mchele", "2500", "3200");
    w.server.onJson("POST", bulkPath, 500, QJsonObject{{"detail", "Database unavailable"}});
    w.find<QPushButton>("bulkImportButton")->click();
    QVERIFY(waitUntil([&] { return w.toasts.count() > 0; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Database unavailable"));
    QVERIFY(waitUntil([&] { return !page->isImporting(); }));
    QCOMPARE(page->rows().first()->name, QStringLiteral("Mchele"));
    QVERIFY(!page->result());
    QVERIFY(w.find<QPushButton>("bulkImportButton")->isEnabled());

    w.server.onJson("POST", bulkPath, 200,
                    QJsonObject{{"created", 1}, {"failed", 0}, {"results", QJsonArray{QJsonObject{{"index", 0}, {"ok", true}}}}});
    w.server.setIdempotencyDedup(true);
    w.server.setLoseAnswersTo("POST", bulkPath, true);
    w.find<QPushButton>("bulkImportButton")->click();
    QVERIFY(waitUntil([&] { return w.toasts.count() > 1 && !page->isImporting(); }));
    QVERIFY(!page->result());
    w.server.setLoseAnswersTo("POST", bulkPath, false);
    w.find<QPushButton>("bulkImportButton")->click();
    QVERIFY(waitUntil([&] { return page->result().has_value(); }));
    const auto posts = w.server.requestsTo("POST", bulkPath);
    QVERIFY(posts.size() >= 3);
    QVERIFY(posts[1].header("X-Idempotency-Key") != posts[0].header("X-Idempotency-Key"));  // the first was answered
    for (size_t i = 2; i < posts.size(); ++i)
      QCOMPARE(posts[i].header("X-Idempotency-Key"), posts[1].header("X-Idempotency-Key"));
    QCOMPARE(w.text("bulkResultTitle"), QStringLiteral("Import Complete"));
  }

  // A file's hundred rows all reach the grid, the last one too, each under its number with its
  // error; Tab runs on across the rows built in different turns; the import sends what is shown.
  void hundredRowsFromAFile() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.find<QPushButton>("bulkModeCsv")->click();
    w.pick(productsFile(100, /*costless=*/90));
    QVERIFY(waitUntil([&] { return w.toasts.count() > 0; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("notice: 100 products loaded into the spreadsheet. Review and import."));
    QCOMPARE(page->grid()->rowCount(), 100);
    QVERIFY(!page->grid()->editorsAt(50));  // painted until reached
    for (int n = 1; n <= 100; ++n) {
      QCOMPARE(w.cell("bulkName", n)->text(), QStringLiteral("Bidhaa %1").arg(n));
      QCOMPARE(w.part<QLabel>("bulkRowNumber", n)->text(), QString::number(n));
      QCOMPARE(w.cell("bulkName", n)->accessibleName(), QStringLiteral("Product Name * %1").arg(n));
    }
    QVERIFY(w.cell("bulkName", 100)->isVisibleTo(w.window.get()));
    QCOMPARE(w.rowError(90), QStringLiteral("Cost price is required"));
    QVERIFY(w.rowError(89).isEmpty() && w.rowError(91).isEmpty());
    for (int n = 1; n < 100; ++n) {  // from each row's last stop to the next row's name
      auto* remove = w.part<QToolButton>("bulkRemove", n);
      remove->setFocus();
      QTest::keyClick(remove, Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), w.cell("bulkName", n + 1));
    }

    w.server.onJson("POST", bulkPath, 200, QJsonObject{{"created", 99}, {"failed", 0}, {"results", QJsonArray{}}});
    QCOMPARE(w.find<QPushButton>("bulkImportButton")->accessibleName(), QStringLiteral("Import 99 Products"));
    w.find<QPushButton>("bulkImportButton")->click();
    QVERIFY(waitUntil([&] { return page->result().has_value(); }));
    const QJsonArray items =
        QJsonDocument::fromJson(w.server.requestsTo("POST", bulkPath).front().body).object().value("items").toArray();
    QCOMPARE(items.size(), 99);
    QStringList sent;
    for (const QJsonValue& item : items) sent << item.toObject().value("name").toString();
    QStringList shown;
    for (int n = 1; n <= 100; ++n)
      if (n != 90) shown << w.cell("bulkName", n)->text();
    QCOMPARE(sent, shown);
    QCOMPARE(items.last().toObject().value("cost_price").toDouble(), 200.0);
  }

  // Keys only, as the platform delivers them, over a loaded file of 100 rows: the cell that takes
  // keys always shows it, Tab selects a cell's text so typing replaces it, and what each row shows
  // is what it holds, what the validation reads and what the import sends. After a load, after a
  // load over edited rows, and in a window that is not the active one (a bare X server after the
  // file dialog), where a first key other than Tab only brings the focus forward.
  void keysGoWhereTheyShow_data() {
    QTest::addColumn<QString>("scene");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("cell");   // the cell the keys end in
    QTest::addColumn<QString>("text");   // and what it shows
    QTest::addColumn<QString>("error");  // its row's error
    auto row = [](const char* name, const char* scene, int width, const QStringList& keys, const char* cell,
                  const char* text, const char* error = "") {
      QTest::newRow(name) << QString::fromLatin1(scene) << width << keys << QString::fromLatin1(cell)
                          << QString::fromUtf8(text) << QString::fromUtf8(error);
    };
    row("typing replaces the landing cell", "loaded", 1300, {"X"}, "bulkName1", "X");
    row("Tab x3 and 9 replace the cost", "loaded", 800, {"Tab*3", "9"}, "bulkCost1", "9");
    row("a letter in the selected cost is refused", "loaded", 1300, {"Tab*3", "Z"}, "bulkCost1", "101");
    row("Tab x4 and 8 replace the selling price", "loaded", 1300, {"Tab*4", "8"}, "bulkSelling1", "8");
    row("15 Tabs move on into row 2", "loaded", 800, {"Tab*15", "7"}, "bulkStock2", "7");
    row("Shift+Tab walks back over the row's end", "loaded", 1300, {"Tab*9", "Backtab*2"}, "bulkExpiry1", "Date");
    row("reloaded: a letter in the cost", "reloaded", 1300, {"Tab*3", "Z"}, "bulkCost1", "101");
    row("reloaded: name, then category", "reloaded", 800, {"X", "Tab", "9"}, "bulkCategory1", "9");
    row("reloaded: 15 Tabs and a digit", "reloaded", 1300, {"Tab*15", "3"}, "bulkStock2", "3");
    row("inactive: the first key shows the focus", "inactive", 1300, {"X"}, "bulkName1", "Bidhaa 1");
    row("inactive: then typing replaces", "inactive", 800, {"X", "Y"}, "bulkName1", "Y");
    row("inactive: Tabs walk on at once", "inactive", 1300, {"Tab*3", "9"}, "bulkCost1", "9");
    row("inactive: 15 Tabs move on into row 2", "inactive", 800, {"Tab*15", "7"}, "bulkStock2", "7");
  }
  void keysGoWhereTheyShow() {
    QFETCH(QString, scene);
    QFETCH(int, width);
    QFETCH(QStringList, keys);
    QFETCH(QString, cell);
    QFETCH(QString, text);
    QFETCH(QString, error);
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    resizeWindow(w.window.get(), width, width == 800 ? 600 : 800);
    const QByteArray file = productsFile(100);
    auto load = [&] {
      w.toasts.clear();
      w.find<QPushButton>("bulkModeCsv")->click();
      w.pick(file);
      return waitUntil([&] { return w.toasts.count() > 0 && w.cell("bulkName", 1)->hasFocus(); });
    };
    QVERIFY(load());
    QCOMPARE(w.focusProblem(), QString());
    if (scene == QStringLiteral("reloaded")) {
      // Edits all over the grid, then the same file again over them.
      QCOMPARE(w.press({"Tab*3", "5", "Tab", "6", "Tab*15", "Q"}), QString());
      QCOMPARE(page->rows()[0]->cost, QStringLiteral("5"));
      QCOMPARE(page->rows()[2]->category, QStringLiteral("Q"));
      QVERIFY(load());
      QCOMPARE(page->rows()[0]->cost, QStringLiteral("101"));
      QCOMPARE(w.cell("bulkCost", 1)->text(), QStringLiteral("101"));
    }
    if (scene == QStringLiteral("inactive")) {
      QApplication::setActiveWindow(nullptr);
      QVERIFY(waitUntil([&] { return !w.window->isActiveWindow(); }));
      QCOMPARE(w.window->focusWidget(), w.cell("bulkName", 1));  // where keys go, with no ring
    }
    QCOMPARE(w.press(keys), QString());
    QCOMPARE(QApplication::focusWidget()->objectName(), cell);
    QWidget* focused = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focused))
      QCOMPARE(edit->text(), text);
    else
      QCOMPARE(qobject_cast<QAbstractButton*>(focused)->text(), text);
    const int row =
        cell.right(cell.size() - cell.lastIndexOf(QRegularExpression(QStringLiteral("[^0-9]"))) - 1).toInt();
    QCOMPARE(w.rowError(row), error);
    QCOMPARE(w.shownIsHeld(page), QString());

    // What the import sends is what the rows show.
    w.server.onJson("POST", bulkPath, 200, QJsonObject{{"created", 0}, {"failed", 0}, {"results", QJsonArray{}}});
    const QList<ParsedRow> parsed = page->parsedFromGrid();
    w.find<QPushButton>("bulkImportButton")->click();
    QVERIFY(waitUntil([&] { return page->result().has_value(); }));
    const QJsonArray items =
        QJsonDocument::fromJson(w.server.requestsTo("POST", bulkPath).front().body).object().value("items").toArray();
    int sent = 0;
    for (int n = 1; n <= 100; ++n) {
      const BulkGridRow& shown = *page->rows()[n - 1];
      if (!w.rowError(n).isEmpty()) continue;
      QVERIFY(sent < items.size());
      const QJsonObject item = items[sent++].toObject();
      QCOMPARE(item.value("name").toString(), w.cell("bulkName", n)->text().trimmed());
      QCOMPARE(item.value("category").toString(), w.cell("bulkCategory", n)->text().trimmed());
      QCOMPARE(item.value("cost_price").toDouble(), w.cell("bulkCost", n)->text().toDouble());
      QCOMPARE(item.value("selling_price").toDouble(), w.cell("bulkSelling", n)->text().toDouble());
      QCOMPARE(item.value("initial_quantity").toDouble(), w.cell("bulkStock", n)->text().toDouble());
      QCOMPARE(item.value("unit").toString(), shown.unit);
    }
    QCOMPARE(sent, items.size());
    QCOMPARE(sent, bulk::validCount(parsed));
  }

  // The wheel, a scroll bar or PgDn takes the cell with the keyboard out of sight and leaves the
  // keyboard in it, as a spreadsheet does; the next key brings the cell back into view before it
  // lands there. Over a loaded file of 100 rows, keys only: every change happens in sight, and
  // what the cells show is what their rows hold.
  void keysBringTheirCellIntoView_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("before");  // keys that reach and fill the cell
    QTest::addColumn<QString>("away");        // how the view leaves it
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("keys");  // then, with the cell out of sight
    QTest::addColumn<QString>("text");      // what the cell shows and its row holds at the end
    auto row = [](const char* name, int width, const QStringList& before, const char* away, const char* cell,
                  const QStringList& keys, const char* text) {
      QTest::newRow(name) << width << before << QString::fromLatin1(away) << QString::fromLatin1(cell) << keys
                          << QString::fromUtf8(text);
    };
    row("wheel: a digit after a typed cost", 1300, {"Tab*3", "7777"}, "wheel", "bulkCost1", {"5"}, "77775");
    row("wheel: a letter after a typed name", 800, {"Jina Jipya 002"}, "wheel", "bulkName1", {"X"},
        "Jina Jipya 002X");
    row("wheel: Backspace in the selling price", 1300, {"Tab*4", "350"}, "wheel", "bulkSelling1", {"BS"}, "35");
    row("wheel: a refused letter, then a digit", 800, {"Tab*3"}, "wheel", "bulkCost1", {"Z", "4"}, "4");
    row("scroll bar: a digit in row 2's stock", 1300, {"Tab*15", "9"}, "bar", "bulkStock2", {"9"}, "99");
    row("scroll bar: typing over row 3's selected name", 800, {"Tab*18"}, "bar", "bulkName3", {"Mpya"}, "Mpya");
    row("sideways scroll bar: a digit in the stock", 800, {"Tab*6", "4"}, "sideways", "bulkStock1", {"2"}, "42");
    // The mouse on a bar: the press reaches the window, and nothing around the bar takes the keys.
    row("scroll bar pressed: a digit after a typed cost", 800, {"Tab*3", "44"}, "bar pressed", "bulkCost1", {"9"},
        "449");
    row("sideways bar dragged: a letter after a typed name", 800, {"Jina"}, "sideways dragged", "bulkName1",
        {"X"}, "JinaX");
    row("PgDn: a digit after a typed selling price", 1300, {"Tab*4", "8"}, "PgDn", "bulkSelling1", {"3"}, "83");
    row("PgDn: a letter after the category", 800, {"Tab", "Nafaka"}, "PgDn", "bulkCategory1", {"s"}, "Nafakas");
  }
  void keysBringTheirCellIntoView() {
    QFETCH(int, width);
    QFETCH(QStringList, before);
    QFETCH(QString, away);
    QFETCH(QString, cell);
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    auto theme = withAppTheme(/*dark=*/false);  // the app-wide filters, as the app runs
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    resizeWindow(w.window.get(), width, width == 800 ? 600 : 800);
    w.find<QPushButton>("bulkModeCsv")->click();
    w.pick(productsFile(100));
    QVERIFY(waitUntil([&] { return w.toasts.count() > 0 && w.cell("bulkName", 1)->hasFocus(); }));
    QCOMPARE(w.press(before), QString());
    QWidget* edited = QApplication::focusWidget();
    QCOMPARE(edited->objectName(), cell);

    BulkProductGrid* grid = page->grid();
    QVERIFY(BulkWorld::inSight(grid, edited));
    for (int step = 0; step < 40 && BulkWorld::inSight(grid, edited); ++step) {
      if (away == QStringLiteral("wheel")) {
        // A notch down over the middle of the rows (the cells under the pointer pass it on).
        const QPointF at = grid->viewport()->rect().center();
        QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
      } else if (away == QStringLiteral("bar")) {
        grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
      } else if (away == QStringLiteral("sideways")) {
        QVERIFY(grid->horizontalScrollBar()->maximum() > 0);
        grid->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
      } else if (away == QStringLiteral("bar pressed")) {
        // On the track below the handle, through the window as a person's press comes: a page down.
        QScrollBar* bar = grid->verticalScrollBar();
        QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {},
                          bar->mapTo(w.window.get(), QPoint(bar->width() / 2, bar->height() - 4)));
      } else if (away == QStringLiteral("sideways dragged")) {
        QScrollBar* bar = grid->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const QPoint from = bar->mapTo(w.window.get(), QPoint(6, bar->height() / 2));
        const QPoint to = bar->mapTo(w.window.get(), QPoint(bar->width() - 2, bar->height() / 2));
        QTest::mousePress(w.window->windowHandle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(w.window->windowHandle(), (from + to) / 2);
        QTest::mouseMove(w.window->windowHandle(), to);
        QTest::mouseRelease(w.window->windowHandle(), Qt::LeftButton, {}, to);
      } else {
        QTest::keyClick(w.window->windowHandle(), Qt::Key_PageDown);
      }
      QCoreApplication::processEvents();
    }
    QVERIFY2(!BulkWorld::inSight(grid, edited), "the view did not leave the cell");
    QCOMPARE(QApplication::focusWidget(), edited);  // the keyboard stays where it was

    QCOMPARE(w.press(keys), QString());
    QCOMPARE(QApplication::focusWidget(), edited);
    QCOMPARE(qobject_cast<QLineEdit*>(edited)->text(), text);
    if (cell.endsWith(u'1'))  // the first row comes back with the header above it
      QCOMPARE(w.find("bulkGridHeader")->mapTo(grid->viewport(), QPoint(0, 0)).y(), 0);
    QCOMPARE(w.shownIsHeld(page), QString());
  }

  // Rows edited, typed into and removed while the rows around them are painted: nothing typed is
  // lost, errors land on the right rows, and the painted rows follow on.
  void editingBesidePaintedRows() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.find<QPushButton>("bulkModeCsv")->click();
    w.pick(productsFile(100, /*costless=*/90));
    QVERIFY(waitUntil([&] { return page->grid()->rowCount() == 100; }));
    QLineEdit* first = w.cell("bulkName", 1);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_End);
    QTest::keyClicks(first, " mpya");
    w.part<QToolButton>("bulkRemove", 2)->click();  // "Bidhaa 2" leaves; the rest move up one
    QVERIFY(!page->grid()->editorsAt(1));            // "Bidhaa 3", painted
    QLineEdit* cost = w.cell("bulkCost", 2);
    cost->selectAll();
    QTest::keyClick(cost, Qt::Key_Delete);
    QVERIFY(!page->grid()->editorsAt(50));

    QCOMPARE(page->rows().size(), 99);
    QCOMPARE(page->grid()->rowCount(), 99);
    QCOMPARE(page->rows()[0]->name, QStringLiteral("Bidhaa 1 mpya"));
    QCOMPARE(w.cell("bulkName", 1)->text(), QStringLiteral("Bidhaa 1 mpya"));
    QVERIFY(first->hasFocus());
    QCOMPARE(page->rows()[1]->cost, QString());
    QCOMPARE(w.rowError(2), QStringLiteral("Cost price is required"));
    QCOMPARE(w.rowError(89), QStringLiteral("Cost price is required"));  // file row 90, moved up
    for (int n = 2; n <= 99; ++n) {
      QCOMPARE(w.cell("bulkName", n)->text(), QStringLiteral("Bidhaa %1").arg(n + 1));
      QCOMPARE(w.part<QLabel>("bulkRowNumber", n)->text(), QString::number(n));
    }
    QVERIFY(!w.find("bulkRow100"));
    QCOMPARE(page->gridValidCount(), 97);
  }

  // A painted row looks as the editors that replace it, with an error or without, in either theme;
  // Tab and Shift+Tab walk into painted rows from either side, the mouse coming over a row gives
  // it its editors, and a press on a painted cell lands in that cell.
  void paintedRowsAreReachedAndLookAsTheirEditors() {
    auto theme = withAppTheme(/*dark=*/false);
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.find<QPushButton>("bulkModeCsv")->click();
    w.pick(productsFile(30, /*costless=*/20));
    QVERIFY(waitUntil([&] { return page->grid()->rowCount() == 30 && w.cell("bulkName", 1)->hasFocus(); }));
    BulkProductGrid* grid = page->grid();
    QWidget* rows = w.find("bulkGridRows");

    for (int first : {18, 2}) {  // the 20th row has an error; the 3rd to 5th are seen dark
      if (first == 2) applyAppTheme(AppTheme::darkTheme());
      const QRect around = grid->rowRect(first).united(grid->rowRect(first + 2));
      QVERIFY(around.height() >= 3 * grid->rowRect(first).height());
      const QImage painted = rows->grab(around).toImage();
      for (int position = first; position <= first + 2; ++position) QVERIFY(grid->rowAt(position));
      QCOMPARE(rows->grab(around).toImage(), painted);
    }
    applyAppTheme(AppTheme::lightTheme());

    auto* add = w.find<QPushButton>("bulkAddRow");
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.part<QWidget>("bulkRemove", 30));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), add);
    auto* modeCsv = w.find<QPushButton>("bulkModeCsv");
    modeCsv->setFocus();
    QTest::keyClick(modeCsv, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.cell("bulkName", 1));
    QTest::keyClick(w.cell("bulkName", 1), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), modeCsv);
    QVERIFY(!grid->editorsAt(24));
    QLineEdit* name = w.cell("bulkName", 26);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Backtab);
    QVERIFY(grid->editorsAt(24));
    QCOMPARE(QApplication::focusWidget(), w.part<QWidget>("bulkRemove", 25));
    QVERIFY(!grid->editorsAt(26));
    w.cell("bulkStock", 26)->setFocus();
    QTest::keyClick(w.cell("bulkStock", 26), Qt::Key_Tab);  // on through the date and the remove button
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.cell("bulkName", 27));

    auto mouse = [rows](QEvent::Type type, QPoint at) {
      QMouseEvent event(type, at, rows->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(rows, &event);
    };
    QVERIFY(!grid->editorsAt(9));
    mouse(QEvent::MouseMove, grid->rowRect(9).center());
    QVERIFY(grid->editorsAt(9));
    QVERIFY(!grid->editorsAt(11));
    int costLeft = 0;
    for (int column = 0; column < 4; ++column) costLeft += grid->columnWidths()[column];
    mouse(QEvent::MouseButtonPress, QPoint(costLeft + 20, grid->rowRect(11).center().y()));
    mouse(QEvent::MouseButtonRelease, QPoint(costLeft + 20, grid->rowRect(11).center().y()));
    QCOMPARE(QApplication::focusWidget(), w.cell("bulkCost", 12));

    // The wheel over a unit the keyboard is not on neither takes the keyboard nor changes the unit:
    // it is left to scroll the grid.
    QComboBox* unit = w.part<QComboBox>("bulkUnit", 10);
    const QPoint over = unit->rect().center();
    QWheelEvent wheel(over, unit->mapToGlobal(over), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);  // as from the mouse, which may give the focus
    QApplication::sendEvent(unit, &wheel);
    QVERIFY(!unit->hasFocus());
    QCOMPARE(unit->currentText(), QStringLiteral("kg"));

    // In the upload mode Tab goes from the modes straight on to its first button.
    modeCsv->setFocus();
    QTest::keyClick(modeCsv, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.shows("bulkDropArea"); }));
    QTest::keyClick(modeCsv, Qt::Key_Tab);
    QWidget* csvPage = w.find("bulkCsv");
    QVERIFY(csvPage && QApplication::focusWidget());
    QVERIFY(csvPage->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(page->rows()[9]->unit, QStringLiteral("kg"));
  }

  void pickedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QStringList>("names");  // the grid's names after it (five blanks: unchanged)
    QTest::addColumn<bool>("swahili");
    const QStringList untouched{"", "", "", "", ""};
    QTest::newRow("template") << bulk::templateCsv()
                              << "notice: 3 products loaded into the spreadsheet. Review and import."
                              << QStringList{"USB-C Cable", "Paracetamol 500mg", "Sugar 1kg"} << false;
    QTest::newRow("one row, LF") << QByteArray("h\nFood,Mchele,kg,1,2\n")
                                 << "notice: 1 product loaded into the spreadsheet. Review and import."
                                 << QStringList{"Mchele"} << false;
    QTest::newRow("header and blank records")
        << QByteArray("h\r\n,,\r\n\r\n") << "error: The file is empty." << untouched << false;
    QTest::newRow("unclosed quote") << QByteArray("h\n\"Food,Mchele\n")
                                    << "error: Failed to parse file: quote opened on line 2 is not closed" << untouched
                                    << false;
    QTest::newRow("over 1 MiB") << QByteArray(bulk::maxFileBytes + 1, 'x')
                                << "error: The file is too large (over 1 MB)." << untouched << false;
    QByteArray utf16 = "\xFF\xFE";
    for (const QChar c : QString::fromUtf8("h\r\nVyakula,Maziwa – 1L,L,1,2\r\n"))
      utf16 += QByteArray(1, char(c.unicode() & 0xFF)) + QByteArray(1, char(c.unicode() >> 8));
    QTest::newRow("UTF-16 with its mark")
        << utf16 << "notice: 1 product loaded into the spreadsheet. Review and import."
        << QStringList{QString::fromUtf8("Maziwa – 1L")} << false;
    QTest::newRow("Windows-1252")
        << QByteArray("h\r\nVyakula,Caf\xE9 Tamu,kg,1,2\r\n")
        << QString::fromUtf8(
               "error: Failed to parse file: line 2 is not readable text. Save the file from your "
               "spreadsheet as “CSV UTF-8” and load it again.")
        << untouched << false;
    QTest::newRow("a binary file, Swahili")
        << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
        << QString::fromUtf8(
               "error: Imeshindwa kuchanganua faili: mstari 1 hausomeki. Hifadhi faili kutoka programu "
               "yako ya lahajedwali kama “CSV UTF-8” kisha uipakie tena.")
        << untouched << true;
    QTest::newRow("names as people write them")
        << QByteArray("h\nSimu,+255 Airtime,pcs,1,2\nVyakula,-Mkate-,pcs,1,2\n,@Home Tea,pcs,1,2\n")
        << "notice: 3 products loaded into the spreadsheet. Review and import."
        << QStringList{"+255 Airtime", "-Mkate-", "@Home Tea"} << false;
  }
  void pickedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, toast);
    QFETCH(QStringList, names);
    QFETCH(bool, swahili);
    BulkWorld w(swahili);
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.find<QPushButton>("bulkModeCsv")->click();
    page->showResult({.created = 1, .failed = 0, .errors = {}, .refused = {}});
    w.pick(bytes);
    QVERIFY(waitUntil([&] { return w.toasts.count() > 0; }));
    QCOMPARE(w.toasts.last(), toast);
    QCOMPARE(w.picker->filter, QStringLiteral("CSV files (*.csv)"));
    QVERIFY(!page->isParsing());
    QVERIFY(!page->result());  // a picked file clears the result, even an empty one
    QCOMPARE(page->fileName(), std::optional<QString>("products.csv"));
    QStringList shown;
    for (const BulkRow& row : page->rows()) shown << row->name;
    QCOMPARE(shown, names);
    const bool refused = names == QStringList{"", "", "", "", ""};
    if (!refused) QCOMPARE(page->mode(), BulkImportScreen::Mode::sheet);
    if (!refused) return;
    // A refused file keeps its name on the drop area, under a refusal, not the check of a load.
    auto* area = page->findChild<CsvDropArea*>("bulkDropArea");
    QVERIFY(area);
    QCOMPARE(area->titleLabel()->text(), QStringLiteral("products.csv"));
    QCOMPARE(area->iconLabel()->property("icon").toString(), QStringLiteral("error_outline"));
    QCOMPARE(area->subtitleLabel()->text(), swahili ? QStringLiteral("Faili halijapakiwa. Bonyeza kuchagua faili tofauti")
                                                    : QStringLiteral("File not loaded. Tap to choose a different file"));
  }

  // A file picked from the keyboard on the drop area leaves the keyboard in the first loaded row
  // (the drop area is gone, and focus fell back to the page's back arrow).
  void loadedRowsTakeTheKeyboard() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.find<QPushButton>("bulkModeCsv")->click();
    QVERIFY(waitUntil([&] { return w.shows("bulkDropArea"); }));
    w.find<QAbstractButton>("bulkDropArea")->setFocus(Qt::TabFocusReason);
    w.pick(bulk::templateCsv());
    QVERIFY(waitUntil([&] { return page->mode() == BulkImportScreen::Mode::sheet && w.cell("bulkName", 1); }));
    QVERIFY(waitUntil([&] { return w.cell("bulkName", 1)->hasFocus(); }));
    QCOMPARE(w.cell("bulkName", 1)->text(), QStringLiteral("USB-C Cable"));
  }

  // The drop area pressed again while its dialog is open opens no second dialog.
  void oneFileDialogAtATime() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.find<QPushButton>("bulkModeCsv")->click();
    w.picker->slow = true;
    w.pick(bulk::templateCsv());
    w.find<QAbstractButton>("bulkDropArea")->click();
    QVERIFY(waitUntil([&] { return page->mode() == BulkImportScreen::Mode::sheet; }));
    QCOMPARE(w.picker->opened, 1);
  }

  void layoutCases_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<bool>("dark");
    QTest::newRow("800 English light") << 800 << false << false;
    QTest::newRow("800 Swahili dark") << 800 << true << true;
    QTest::newRow("1300 English dark") << 1300 << false << true;
    QTest::newRow("1300 Swahili light") << 1300 << true << false;
  }

  // Under the application's style sheet the drop area keeps its height, and its icon and both
  // lines sit inside it, one under the other, each whole.
  void dropAreaLaysOutItsTexts_data() { layoutCases_data(); }
  void dropAreaLaysOutItsTexts() {
    QFETCH(int, width);
    QFETCH(bool, swahili);
    QFETCH(bool, dark);
    const auto theme = withAppTheme(dark);
    BulkWorld w(swahili);
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    resizeWindow(w.window.get(), width, 600);
    w.find<QPushButton>("bulkModeCsv")->click();
    QVERIFY(waitUntil([&] { return w.shows("bulkDropArea"); }));
    QCoreApplication::processEvents();
    auto* area = w.find<QAbstractButton>("bulkDropArea");
    QVERIFY(area->height() >= 140);
    const QWidget* parts[] = {w.find("bulkDropIcon"), w.find("bulkDropTitle"), w.find("bulkDropSubtitle")};
    QRect above;
    for (const QWidget* part : parts) {
      QVERIFY(part && part->isVisibleTo(area));
      const QRect r = rectIn(part, area);
      QVERIFY2(area->rect().contains(r), qPrintable(part->objectName()));
      if (!above.isNull()) QVERIFY2(r.top() >= above.bottom(), qPrintable(part->objectName()));  // no overlap
      above = r;
    }
    for (const char* name : {"bulkDropTitle", "bulkDropSubtitle"}) {
      auto* label = w.find<QLabel>(name);
      // Room for the whole text at the label's width.
      QCOMPARE(label->height() >= label->heightForWidth(label->width()), true);
      QVERIFY(label->width() >= std::min(label->fontMetrics().horizontalAdvance(label->text()), area->width() - 32));
    }
    QVERIFY(w.text("bulkDropTitle") == (swahili ? QStringLiteral("Bonyeza kupakia CSV kwenye jedwali")
                                                : QStringLiteral("Tap to load a CSV into the spreadsheet")));
  }

  // At the narrow window every header of the grid and every name of the column guide is whole on
  // its line; the grid scrolls sideways instead.
  void headersFitTheirColumns_data() { layoutCases_data(); }
  void headersFitTheirColumns() {
    QFETCH(int, width);
    QFETCH(bool, swahili);
    QFETCH(bool, dark);
    const auto theme = withAppTheme(dark);
    BulkWorld w(swahili);
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    resizeWindow(w.window.get(), width, 600);
    const QList<QLabel*> headers = page->grid()->headerLabels();
    for (QLabel* header : headers) {
      const QString full = header->accessibleName();
      QCOMPARE(header->text(), full);  // not cut with an ellipsis either
      const int room = header->width() - header->contentsMargins().left() - header->contentsMargins().right();
      QVERIFY2(header->fontMetrics().horizontalAdvance(full) <= room, qPrintable(full));
    }
    // Every cell of a row lines up with its header.
    BulkGridDataRow* row = page->grid()->rowAt(0);
    const QWidget* cells[] = {row->field(0), row->unitBox(), row->field(2), row->field(4), row->field(5),
                              row->expiryButton()};
    const int columns[] = {1, 3, 4, 6, 7, 8};
    for (int i = 0; i < 6; ++i)
      QCOMPARE(cells[i]->width(), headers[columns[i]]->width());
    if (width == 800) QVERIFY(page->grid()->horizontalScrollBar()->maximum() > 0);

    w.find<QPushButton>("bulkModeCsv")->click();
    page->setGuideOpen(true);
    QCoreApplication::processEvents();
    for (int i = 1; i <= 8; ++i) {
      auto* name = w.find<QLabel>(QStringLiteral("bulkGuideName%1").arg(i));
      QVERIFY(name);
      QVERIFY2(name->fontMetrics().horizontalAdvance(name->text()) <= name->contentsRect().width(),
               qPrintable(name->text()));
      QVERIFY(name->height() >= name->fontMetrics().height());
    }
  }

  // A category name longer than its cell ends in an ellipsis while the cell is left, and shows
  // whole while it is edited.
  void longCategoryEndsInEllipsis() {
    BulkWorld w(/*swahili=*/true);
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    resizeWindow(w.window.get(), 800, 600);
    auto* category = qobject_cast<GridCellEdit*>(w.cell("bulkCategory", 1));
    QVERIFY(category);
    category->setText(QStringLiteral("Food & Groceries and Household Goods"));
    w.cell("bulkName", 2)->setFocus();
    QVERIFY(category->shownText().endsWith(QChar(0x2026)));
    QCOMPARE(category->toolTip(), category->text());
    category->setFocus();
    QCOMPARE(category->shownText(), category->text());
  }

  // The category cell is one Tab stop: from the name Tab lands in the category field, typing
  // goes there, and the next Tab goes on to the unit; Alt+Down opens the names.
  void categoryCellIsOneTabStop() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return w.part<QToolButton>("bulkCategoryMenu", 1) != nullptr; }));  // names are known
    QLineEdit* name = w.cell("bulkName", 1);
    name->setFocus();
    QTest::keyClicks(name, "Maji");
    QTest::keyClick(name, Qt::Key_Tab);
    QLineEdit* category = w.cell("bulkCategory", 1);
    QVERIFY(category->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "12");
    QCOMPARE(category->text(), QStringLiteral("12"));
    QCOMPARE(page->rows().first()->category, QStringLiteral("12"));
    QVERIFY(page->rows().first()->cost.isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.part<QComboBox>("bulkUnit", 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), category);
    auto* names = w.part<QToolButton>("bulkCategoryMenu", 1)->findChild<QMenu*>();
    QTest::keyClick(category, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(waitUntil([&] { return names->isVisible(); }));
    names->close();
  }

  // Pressing the segment already chosen changes nothing: a shown result stays.
  void chosenModeAgainKeepsResult() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    page->showResult({.created = 2, .failed = 0, .errors = {}, .refused = {}});
    w.find<QPushButton>("bulkModeSheet")->click();
    QVERIFY(page->result().has_value());
    QVERIFY(w.shows("bulkResultCard"));
    QVERIFY(w.find<QPushButton>("bulkModeSheet")->isChecked());
    w.find<QPushButton>("bulkModeCsv")->click();
    QVERIFY(!page->result());
  }

  // A refused row is named by its number in the grid: blank rows skipped when sending, and rows
  // taken by the server leaving the grid above it, count as the grid shows them.
  void refusedRowNamedAsTheGridShowsIt_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("line");
    QTest::newRow("English") << false << "• Row 3 (Sukari): A product with this name already exists";
    QTest::newRow("Swahili") << true << "• Mstari 3 (Sukari): A product with this name already exists";
  }
  void refusedRowNamedAsTheGridShowsIt() {
    QFETCH(bool, swahili);
    QFETCH(QString, line);
    BulkWorld w(swahili);
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    // Grid rows 1 and 2 blank; 3 refused (the 1st sent), 4 unknown to the answer, 5 refused unnamed.
    w.type(3, "Sukari", "2600", "3000");
    w.type(4, "Chumvi", "300", "500");
    w.type(5, "Mchele", "2500", "3200");
    w.server.onJson("POST", bulkPath, 200,
                    QJsonObject{{"created", 1},
                                {"failed", 2},
                                {"results", QJsonArray{QJsonObject{{"index", 0},
                                                                   {"ok", false},
                                                                   {"product", QJsonObject{{"name", "Sukari"}}},
                                                                   {"error", "A product with this name already exists"}},
                                                       QJsonObject{{"index", 1}, {"ok", true}},
                                                       QJsonObject{{"index", 2}, {"ok", false}}}}});
    w.find<QPushButton>("bulkImportButton")->click();
    QVERIFY(waitUntil([&] { return page->result().has_value(); }));
    QTRY_COMPARE(w.text("bulkResultLine1"), line);
    // Chumvi (row 4) left the grid, so Mchele is now row 4.
    QCOMPARE(page->rows()[3]->name, QStringLiteral("Mchele"));
    QCOMPARE(w.text("bulkResultLine2"), swahili ? QStringLiteral("• Mstari 4: Hitilafu isiyojulikana")
                                                : QStringLiteral("• Row 4: Unknown error"));
    // Removing a row above moves the number with the row.
    w.part<QToolButton>("bulkRemove", 1)->click();
    QTRY_COMPARE(w.text("bulkResultLine1"), QString(line).replace(QStringLiteral(" 3 "), QStringLiteral(" 2 ")));
  }

  // After "Import" the keyboard goes on in the grid, never on the back arrow: at the first row
  // the server refused, which carries the server's reason as a row with an error does until it
  // is edited; after a complete import, at the first row.
  void importLeavesTheKeyboardOnWhatNeedsIt() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.type(1, "Mchele", "2500", "3200");
    w.type(2, "Sukari", "2600", "3000");
    w.type(3, "Chumvi", "300", "500");
    const QString taken = QStringLiteral("A product with this name already exists");
    w.server.onJson("POST", bulkPath, 200,
                    QJsonObject{{"created", 2},
                                {"failed", 1},
                                {"results", QJsonArray{QJsonObject{{"index", 0}, {"ok", true}},
                                                       QJsonObject{{"index", 1}, {"ok", false}, {"error", taken}},
                                                       QJsonObject{{"index", 2}, {"ok", true}}}}});
    auto* button = w.find<QPushButton>("bulkImportButton");
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(waitUntil([&] { return page->result().has_value(); }));
    QCOMPARE(page->rows().first()->name, QStringLiteral("Sukari"));  // the rows taken left the grid
    QCOMPARE(w.rowError(1), taken);
    QCOMPARE(QApplication::focusWidget(), w.cell("bulkName", 1));
    QCOMPARE(w.cell("bulkName", 1)->selectedText(), QStringLiteral("Sukari"));
    QCOMPARE(w.focusProblem(), QString());
    // Painted, the refused row wears the mark too: its height makes room for the reason.
    QCOMPARE(page->grid()->rowRect(0).height(),
             page->grid()->rowRect(1).height() + w.part<QLabel>("bulkRowError", 1)->height());
    QCOMPARE(w.press({"S", "u", "k", "a", "r", "i", " ", "2"}), QString());
    QCOMPARE(w.rowError(1), QString());  // edited, it is the person's again

    // Everything taken: the keyboard starts again at the top of the fresh rows.
    w.server.onJson(
        "POST", bulkPath, 200,
        QJsonObject{{"created", 1}, {"failed", 0}, {"results", QJsonArray{QJsonObject{{"index", 0}, {"ok", true}}}}});
    w.find<QPushButton>("bulkModeCsv")->click();  // the result goes with the mode
    w.find<QPushButton>("bulkModeSheet")->click();
    QVERIFY(waitUntil([&] { return w.shows("bulkImportBar"); }));
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(waitUntil([&] { return page->result().has_value() && page->rows().first()->isBlank(); }));
    QCOMPARE(QApplication::focusWidget(), w.cell("bulkName", 1));
  }

  // The error under a row reads at 4.5:1 or more on the row's tint, in both themes, on the
  // editors and on a painted row alike.
  void errorTextReadsOnItsRow_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void errorTextReadsOnItsRow() {
    QFETCH(bool, dark);
    const auto theme = withAppTheme(dark);
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    w.type(2, "Mchele", "", "");
    QCOMPARE(w.rowError(2), QStringLiteral("Cost price is required"));
    QCoreApplication::processEvents();
    auto* line = w.part<QLabel>("bulkRowError", 2);
    BulkGridDataRow* editors = page->grid()->editorsAt(1);
    // The tint beside the text, and the colour the text is drawn in.
    const QPoint beside = line->mapTo(editors, QPoint(line->contentsMargins().left() / 2, line->height() / 2));
    const QColor tint = editors->grab().toImage().pixelColor(beside);
    const QColor text = line->palette().color(QPalette::WindowText);
    QVERIFY2(contrastRatio(text, tint) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3").arg(text.name(), tint.name()).arg(contrastRatio(text, tint))));
  }

  // A click leaves no keyboard ring: not on the mode chosen, the guide's link, "Get" or the drop
  // area, nor on a control the click moved the keyboard to. Tab still reaches each of them.
  void clicksLeaveNoRing() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    QVERIFY(w.cell("bulkName", 1)->hasFocus());
    auto ringed = [] {
      QWidget* focused = QApplication::focusWidget();
      return qobject_cast<QAbstractButton*>(focused) ? focused->objectName() : QString();
    };
    QTest::mouseClick(w.find<QPushButton>("bulkModeCsv"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.shows("bulkDropArea"); }));
    QCOMPARE(ringed(), QString());
    QTest::mouseClick(w.find<QPushButton>("bulkGuideToggle"), Qt::LeftButton);
    QVERIFY(w.shows("bulkGuide"));
    QCOMPARE(ringed(), QString());
    QTest::mouseClick(w.find<QPushButton>("bulkTemplateGet"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !w.share->bytes.isEmpty(); }));
    QCOMPARE(ringed(), QString());
    w.picker->path.reset();  // the dialog cancelled
    QTest::mouseClick(w.find<QAbstractButton>("bulkDropArea"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.picker->opened == 1; }));
    QCOMPARE(ringed(), QString());
    QTest::mouseClick(w.find<QPushButton>("bulkModeSheet"), Qt::LeftButton);
    QCOMPARE(ringed(), QString());

    auto* sheet = w.find<QPushButton>("bulkModeSheet");
    sheet->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.find<QPushButton>("bulkModeCsv"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(waitUntil([&] { return w.shows("bulkDropArea"); }));
    QStringList reached;
    for (int press = 0; press < 4; ++press) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached, (QStringList{"bulkTemplateGet", "bulkGuideToggle", "bulkDropArea", reached.last()}));
  }

  void templateSaved() {
    BulkWorld w;
    BulkImportScreen* page = w.open();
    QVERIFY(page);
    page->setMode(BulkImportScreen::Mode::csv);
    w.find<QPushButton>("bulkTemplateGet")->click();
    QVERIFY(waitUntil([&] { return !w.share->bytes.isEmpty(); }));
    QCOMPARE(w.share->bytes, bulk::templateCsv());
    QCOMPARE(w.share->fileName, QStringLiteral("zorvek-inventory-template.csv"));
    QCOMPARE(w.share->title, QStringLiteral("Zorvek Inventory Import Template"));
    QCOMPARE(w.toasts.count(), 0);
    w.share->fails = true;
    w.find<QPushButton>("bulkTemplateGet")->click();
    QVERIFY(waitUntil([&] { return w.toasts.count() > 0; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Could not save the file."));
  }
};

ZORVEK_TEST(BulkImportTest);

#include "test_bulk_import.moc"
