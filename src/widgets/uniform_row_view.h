#pragma once

#include <QListView>

// A list view for long lists whose rows all have one height: row n is placed at n × the height,
// so rows added at the end cost those rows. QListView lays out every row again after any insert
// (even with uniform item sizes), which at 100,000 rows is most of what appending a page costs.
//
// One column, top to bottom, scrolled per pixel; the row height is the delegate's size hint of
// the first row, asked again at every full layout (a reset, a font or style change). Spacing,
// wrapping, icon mode, hidden rows and drag and drop are not supported. Keys, clicks, hover,
// selection, the focus ring and the accessible rows behave as in a QListView.
class UniformRowView : public QListView {
  Q_OBJECT
 public:
  explicit UniformRowView(QWidget* parent = nullptr);

  QRect visualRect(const QModelIndex& index) const override;
  QModelIndex indexAt(const QPoint& point) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void doItemsLayout() override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  QSize viewportSizeHint() const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  int rowHeight() const;
  int rowCount() const;

  mutable int rowHeight_ = -1;
};
