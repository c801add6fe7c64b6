#include <QAbstractItemModelTester>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <optional>

#include "support/test_env.h"
#include "support/test_registry.h"
#include "widgets/paged_list_model.h"
#include "widgets/read_ahead.h"

namespace {

struct Item {
  QString id;
  QString text;
  qint64 day = 0;
};

// Items written as "a1": id "a" in section 1; a trailing "'" reads differently from "a1".
QList<Item> itemsOf(const QString& text) {
  QList<Item> out;
  for (const QString& token : text.split(' ', Qt::SkipEmptyParts)) {
    const bool changed = token.endsWith('\'');
    const QString bare = changed ? token.chopped(1) : token;
    out << Item{bare.left(1), token, bare.mid(1).toLongLong()};
  }
  return out;
}

class ItemModel : public PagedListModel<Item> {
 public:
  explicit ItemModel(int columns, bool sections) {
    setColumns(columns);
    setSameLook([](const Item& a, const Item& b) { return a.text == b.text; });
    if (sections) setSections([](const Item& i) { return i.day; }, [](qint64 day) { return QString::number(day); });
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    if (isHeader(index.row())) return "[" + headerLabel(index.row()) + "]";
    if (isProgressRow(index.row())) return "...";
    QStringList ids;
    for (int c = 0; c < columns(); ++c)
      if (const Item* item = find(index.row(), c)) ids << item->id;
    return ids.join(',');
  }
  QStringList shown() const {
    QStringList out;
    for (int r = 0; r < rowCount(); ++r) out << index(r).data().toString();
    return out;
  }
};

// What the view hears: "+" rows inserted, "-" removed, "~" changed, "reset".
struct Ear {
  QStringList heard;
  explicit Ear(QAbstractItemModel& model) {
    auto range = [this](const char* sign, int first, int last) {
      heard << QString("%1%2..%3").arg(sign).arg(first).arg(last);
    };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [range](const QModelIndex&, int f, int l) { range("+", f, l); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                     [range](const QModelIndex&, int f, int l) { range("-", f, l); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [range](const QModelIndex& f, const QModelIndex& l) { range("~", f.row(), l.row()); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { heard << "reset"; });
  }
};

// A view of `count` rows of 20 px that records its model's fetchMore calls.
class CountingModel : public QAbstractListModel {
 public:
  int count = 100;
  bool hasMore = true;
  int fetches = 0;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::SizeHintRole) return QSize(100, 20);
    return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
  }
  bool canFetchMore(const QModelIndex&) const override { return hasMore; }
  void fetchMore(const QModelIndex&) override { ++fetches; }
  void grow(int rows) {
    beginInsertRows({}, count, count + rows - 1);
    count += rows;
    endInsertRows();
  }
};

}  // namespace

class PagedListModelTest : public QObject {
  Q_OBJECT

 private slots:
  // A new list tells the view only what changed: rows put in or taken out where they are, a
  // repaint only for the rows kept that read differently, nothing for a list read again.
  void newListsTellOnlyWhatChanged_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("sections");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("heard");
    using L = QStringList;
    QTest::newRow("append") << 1 << false << "a b c" << "a b c d e" << L{"a", "b", "c", "d", "e"} << L{"+3..4"};
    QTest::newRow("insert in the middle") << 1 << false << "a b c" << "a x b c" << L{"a", "x", "b", "c"}
                                          << L{"+1..1"};
    QTest::newRow("remove") << 1 << false << "a b c d" << "a c d" << L{"a", "c", "d"} << L{"-1..1"};
    QTest::newRow("changed in place") << 1 << false << "a b c" << "a b' c" << L{"a", "b", "c"} << L{"~1..1"};
    QTest::newRow("re-keyed in place") << 1 << false << "a b c" << "a x c" << L{"a", "x", "c"} << L{"~1..1"};
    QTest::newRow("unchanged") << 1 << false << "a b c" << "a b c" << L{"a", "b", "c"} << L{};

    QTest::newRow("sections: a page goes on and starts one")
        << 1 << true << "a1 b1" << "a1 b1 c1 d2" << L{"[1]", "a", "b", "c", "[2]", "d"} << L{"+3..5"};
    QTest::newRow("sections: insert in the middle")
        << 1 << true << "a1 c1 d2" << "a1 b1 c1 d2" << L{"[1]", "a", "b", "c", "[2]", "d"} << L{"+2..2"};
    QTest::newRow("sections: a row on top starts one")
        << 1 << true << "c2 d2" << "x1 c2 d2" << L{"[1]", "x", "[2]", "c", "d"} << L{"+0..1"};
    QTest::newRow("sections: a section's last row leaves with its header")
        << 1 << true << "a1 b2 c3" << "a1 c3" << L{"[1]", "a", "[3]", "c"} << L{"-2..3"};
    QTest::newRow("sections: changed in place")
        << 1 << true << "a1 b1 c2" << "a1 b1' c2" << L{"[1]", "a", "b", "[2]", "c"} << L{"~2..2"};
    QTest::newRow("sections: unchanged") << 1 << true << "a1 b1 c2" << "a1 b1 c2" << L{"[1]", "a", "b", "[2]", "c"}
                                         << L{};
    // A header and a row trade places: they differ in height, so the view gets new rows.
    QTest::newRow("sections: a row moves to the next section")
        << 1 << true << "a1 b1 c2" << "a1 b2 c2" << L{"[1]", "a", "[2]", "b", "c"} << L{"-2..3", "+2..3"};
    QTest::newRow("sections: a latecomer joins its section")
        << 1 << true << "a1 b2" << "a1 b2 c1" << L{"[1]", "a", "c", "[2]", "b"} << L{"+2..2"};

    QTest::newRow("columns: append to an even list") << 2 << false << "a b" << "a b c" << L{"a,b", "c"} << L{"+1..1"};
    QTest::newRow("columns: append to an odd list")
        << 2 << false << "a b c" << "a b c d e" << L{"a,b", "c,d", "e"} << L{"+2..2", "~1..1"};
    QTest::newRow("columns: insert on top shifts the pairs")
        << 2 << false << "a b c" << "x a b c" << L{"x,a", "b,c"} << L{"~0..1"};
    QTest::newRow("columns: remove") << 2 << false << "a b c d e" << "a c d e" << L{"a,c", "d,e"}
                                     << L{"-2..2", "~0..1"};
    QTest::newRow("columns: changed in place") << 2 << false << "a b c" << "a b' c" << L{"a,b", "c"} << L{"~0..0"};
    QTest::newRow("columns: unchanged") << 2 << false << "a b c" << "a b c" << L{"a,b", "c"} << L{};

    QTest::newRow("sections and columns: a page goes on")
        << 2 << true << "a1 b1 c2" << "a1 b1 c2 d2 e3" << L{"[1]", "a,b", "[2]", "c,d", "[3]", "e"}
        << L{"+4..5", "~3..3"};
  }
  void newListsTellOnlyWhatChanged() {
    QFETCH(int, columns);
    QFETCH(bool, sections);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, heard);
    ItemModel model(columns, sections);
    // A line of two next to rows put in may take or give a card (then repainted); Qt's tester
    // holds rows around an insertion to their content, so it watches single columns only.
    std::optional<QAbstractItemModelTester> tester;
    if (columns == 1) tester.emplace(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(itemsOf(before));
    Ear ear(model);
    model.setRows(itemsOf(after));
    QCOMPARE(model.shown(), rows);
    QCOMPARE(ear.heard, heard);
  }

  // The current row stays on its item while rows come and go around it.
  void currentRowStaysOnItsItem() {
    ItemModel model(1, true);
    model.setRows(itemsOf("a1 b1 c2"));
    QPersistentModelIndex current = model.index(2);  // "b"
    model.setRows(itemsOf("x1 a1 b1 c2"));
    QCOMPARE(current.data().toString(), QString("b"));
    model.setRows(itemsOf("x1 a1 b1 c2 d3"));
    QCOMPARE(current.data().toString(), QString("b"));
    model.setRows(itemsOf("b1 c2 d3"));
    QCOMPARE(current.data().toString(), QString("b"));
    QCOMPARE(current.row(), 1);
  }

  // A page appended as such tells only its rows; another filter starts over; so do new columns.
  void appendsResetsAndColumns() {
    ItemModel model(2, false);
    model.setRows(itemsOf("a b c"));
    Ear ear(model);
    model.appendRows(itemsOf("a b c d e f"));
    QCOMPARE(model.shown(), (QStringList{"a,b", "c,d", "e,f"}));
    QCOMPARE(ear.heard, (QStringList{"+2..2", "~1..1"}));
    ear.heard.clear();
    model.resetRows(itemsOf("x y"));
    model.setColumns(1);
    QCOMPARE(model.shown(), (QStringList{"x", "y"}));
    QCOMPARE(ear.heard, (QStringList{"reset", "reset"}));
  }

  // Headers and the progress row take neither a selection nor the keyboard: the arrows step
  // from item to item over them; the progress row comes and goes at the end.
  void headersAndProgressAreSkipped() {
    ItemModel model(1, true);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(itemsOf("a1 b2 c2"));
    Ear ear(model);
    model.setProgressRow(true);
    QCOMPARE(model.shown(), (QStringList{"[1]", "a", "[2]", "b", "c", "..."}));
    QCOMPARE(ear.heard, (QStringList{"+5..5"}));
    QCOMPARE(model.flags(model.index(0)), Qt::NoItemFlags);
    QCOMPARE(model.flags(model.index(5)), Qt::NoItemFlags);
    QVERIFY(model.flags(model.index(1)) & Qt::ItemIsSelectable);
    model.setRows(itemsOf("a1 b2 c2 d2"));
    QCOMPARE(model.shown(), (QStringList{"[1]", "a", "[2]", "b", "c", "d", "..."}));

    QListView view;
    view.setModel(&model);
    view.resize(200, 400);
    view.show();
    view.setCurrentIndex(model.index(1));
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentIndex().row(), 3);
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.currentIndex().row(), 1);
    model.setProgressRow(false);
    QCOMPARE(model.rowCount(), 6);
  }

  // The next page is asked for only when there is one, through the source given.
  void fetchesThroughItsSource() {
    ItemModel model(1, false);
    bool more = true;
    int asked = 0;
    model.setSource([&more] { return more; }, [&asked] { ++asked; });
    QVERIFY(model.canFetchMore({}));
    model.fetchMore({});
    QCOMPARE(asked, 1);
    more = false;
    QVERIFY(!model.canFetchMore({}));
  }

  // Read-ahead asks once the end is within its distance of sight, not before, and after rows put
  // in that leave the end in reach; never when the model has no more.
  void readAheadAsksNearTheEnd() {
    CountingModel model;
    QListView view;
    view.setUniformItemSizes(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&model);
    new ReadAhead(&view, 100);
    view.resize(200, 300);
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    QVERIFY(waitUntil([bar] { return bar->maximum() > 500; }));
    QCoreApplication::processEvents();
    model.fetches = 0;
    bar->setValue(bar->maximum() - 101);
    QCoreApplication::processEvents();
    QCOMPARE(model.fetches, 0);
    bar->setValue(bar->maximum() - 100);
    QCOMPARE(model.fetches, 1);

    // A short list: rows put in that still do not fill the view ask again.
    CountingModel shortModel;
    shortModel.count = 3;
    QListView shortView;
    shortView.setModel(&shortModel);
    new ReadAhead(&shortView, 100);
    shortView.resize(200, 300);
    shortView.show();
    shortModel.grow(3);
    QVERIFY(waitUntil([&shortModel] { return shortModel.fetches >= 1; }));
    shortModel.hasMore = false;
    shortModel.fetches = 0;
    shortModel.grow(3);
    QCoreApplication::processEvents();
    QCOMPARE(shortModel.fetches, 0);
  }
};

ZORVEK_TEST(PagedListModelTest);
#include "test_paged_list_model.moc"
