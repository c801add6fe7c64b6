#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <map>

#include "support/test_registry.h"
#include "widgets/uniform_row_view.h"

namespace {

constexpr int kRow = 40;

// Rows of one height; remembers the state each row was last painted with.
class RecordingDelegate : public QStyledItemDelegate {
 public:
  mutable std::map<int, QStyle::State> painted;
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, kRow}; }
  void paint(QPainter*, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painted[index.row()] = option.state;
  }
};

QStringList rows(int from, int count) {
  QStringList out;
  for (int i = from; i < from + count; ++i) out << QString("row %1").arg(i);
  return out;
}

struct Stage {
  QStringListModel model{rows(0, 1000)};
  RecordingDelegate delegate;
  UniformRowView view;
  Stage() {
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.resize(300, 10 * kRow + 2 * view.frameWidth());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
  }
  int current() const { return view.currentIndex().row(); }
  bool fullyShown(int row) const {
    return view.viewport()->rect().contains(view.visualRect(view.model()->index(row, 0)));
  }
};

}  // namespace

class UniformRowViewTest : public QObject {
  Q_OBJECT
 private slots:
  // Arrows, page keys, Home and End move the current row and bring it into sight.
  void keysMoveAndScroll() {
    Stage s;
    QCOMPARE(s.current(), 0);  // focus lands on the first row
    QTest::keyClick(&s.view, Qt::Key_Down);
    QTest::keyClick(&s.view, Qt::Key_Down);
    QTest::keyClick(&s.view, Qt::Key_Up);
    QCOMPARE(s.current(), 1);
    QTest::keyClick(&s.view, Qt::Key_PageDown);
    QCOMPARE(s.current(), 11);
    QVERIFY(s.fullyShown(11));
    QTest::keyClick(&s.view, Qt::Key_End);
    QCOMPARE(s.current(), 999);
    QVERIFY(s.fullyShown(999));
    QCOMPARE(s.view.verticalScrollBar()->value(), s.view.verticalScrollBar()->maximum());
    QCOMPARE(s.view.verticalScrollBar()->maximum(), 1000 * kRow - s.view.viewport()->height());
    QTest::keyClick(&s.view, Qt::Key_Down);  // stays on the last row
    QCOMPARE(s.current(), 999);
    QTest::keyClick(&s.view, Qt::Key_PageUp);
    QCOMPARE(s.current(), 989);
    QTest::keyClick(&s.view, Qt::Key_Home);
    QCOMPARE(s.current(), 0);
    QCOMPARE(s.view.verticalScrollBar()->value(), 0);
  }

  // Scrolled part-way, a point names the row painted there, and a click makes it current.
  void pointsAndClicksFindTheirRow() {
    Stage s;
    s.view.verticalScrollBar()->setValue(500 * kRow + 15);
    const QModelIndex under = s.view.indexAt(QPoint(10, 30));
    QCOMPARE(under.row(), 501);
    QVERIFY(s.view.visualRect(under).contains(QPoint(10, 30)));
    QCOMPARE(s.view.visualRect(under).width(), s.view.viewport()->width());
    QVERIFY(!s.view.indexAt(QPoint(10, 1000 * kRow)).isValid());
    QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, QPoint(10, 30));
    QCOMPARE(s.current(), 501);
    QVERIFY(s.view.selectionModel()->isSelected(under));
  }

  // The current row carries the focus state (its ring) and the selection; no other row does.
  void focusRingOnTheCurrentRowOnly() {
    Stage s;
    s.view.setCurrentIndex(s.model.index(2, 0));
    s.delegate.painted.clear();
    s.view.viewport()->repaint();
    QVERIFY(s.delegate.painted.at(2).testFlag(QStyle::State_HasFocus));
    QVERIFY(s.delegate.painted.at(2).testFlag(QStyle::State_Selected));
    QVERIFY(!s.delegate.painted.at(3).testFlag(QStyle::State_HasFocus));
    QVERIFY(!s.delegate.painted.at(3).testFlag(QStyle::State_Selected));
    QVERIFY(!s.delegate.painted.count(11));  // out of sight: not painted
  }

  // Rows added at the end leave the current row and the scroll position where they were.
  void appendingKeepsThePlace() {
    Stage s;
    s.view.setCurrentIndex(s.model.index(600, 0));
    const int scrolled = s.view.verticalScrollBar()->value();
    s.model.insertRows(1000, 50);
    QCoreApplication::processEvents();
    QCOMPARE(s.current(), 600);
    QCOMPARE(s.view.verticalScrollBar()->value(), scrolled);
    QCOMPARE(s.view.verticalScrollBar()->maximum(), 1050 * kRow - s.view.viewport()->height());
    QTest::keyClick(&s.view, Qt::Key_End);
    QCOMPARE(s.current(), 1049);
  }
};

ZORVEK_TEST(UniformRowViewTest);
#include "test_uniform_row_view.moc"
