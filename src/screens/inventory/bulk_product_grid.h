#pragma once

#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "screens/inventory/bulk_row_look.h"
#include "screens/inventory/bulk_rows.h"

class BulkGridDataRow;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class BulkGridRows;

// The spreadsheet of the bulk import: a header over its rows, ten columns (930 wide, more where a
// header needs it) that scroll together in both directions. The grid holds no rows of its own: it
// edits the screen's rows in place and reports every change through `onChanged`.
//
// A row's editors cost milliseconds to make, so rows are painted until a person reaches one (the
// mouse over it, a press, Tab) or the screen asks for its editors: a file's hundred rows load
// within a frame. Editors are kept while their row stays, so new errors never take the focus or
// the caret away from the cell being typed in. Tab walks every row, painted or not, in order.
// The wheel, the scroll bars and PgDn move the view and leave the keyboard where it was, as a
// spreadsheet does; the next key brings its cell back into view before it lands, so nothing is
// typed where it does not show.
class BulkProductGrid : public QScrollArea {
  Q_OBJECT
 public:
  explicit BulkProductGrid(QWidget* parent = nullptr);
  ~BulkProductGrid() override;

  // The rows in display order; editors of rows already shown are kept.
  void setRows(const QList<BulkRow>& rows);
  void setCategoryNames(const QStringList& names);
  // Error texts by row position (from 0); a position without one shows none.
  void setRowErrors(const QMap<int, QString>& errors);
  const QMap<int, QString>& rowErrors() const;

  std::function<void(int)> onRemoveRow;
  std::function<void()> onChanged;

  // The editors of the row at `position`, made now if the row was painted; nullptr past the end.
  BulkGridDataRow* rowAt(int position);
  // The editors of the row at `position` if it has them, else nullptr.
  BulkGridDataRow* editorsAt(int position) const;
  int rowCount() const;
  // The row's height and top in the sheet under the header.
  QRect rowRect(int position) const;
  // Scrolls to `cell` of a row, placed first if its row was just added.
  void reveal(QWidget* cell);
  // Scrolls so that the whole of `cell` shows, as far as the view is large enough.
  void revealWhole(QWidget* cell);
  // Whether the whole of `cell` shows in the grid's view now.
  bool showsWhole(const QWidget* cell) const;

  // The column widths in the current language, left to right.
  const QList<int>& columnWidths() const { return widths_; }
  QList<QLabel*> headerLabels() const { return headerLabels_; }

 protected:
  bool focusNextPrevChild(bool next) override;

 private:
  void relabel();

  QWidget* sheet_ = nullptr;
  QWidget* header_ = nullptr;
  QList<QLabel*> headerLabels_;
  QList<int> widths_;
  std::unique_ptr<BulkRowLook> look_;
  BulkGridRows* rows_ = nullptr;
};

// The rows under the grid's header. A row with editors is a child placed at its row's place; the
// others are painted. Two empty stops, before and after the rows, lead Tab from outside into the
// first row and Shift+Tab into the last.
class BulkGridRows : public QWidget {
  Q_OBJECT
 public:
  BulkGridRows(BulkRowLook& look, QWidget* parent = nullptr);

  void setRows(const QList<BulkRow>& rows);
  void setErrors(const QMap<int, QString>& errors);
  const QMap<int, QString>& errors() const { return errors_; }
  void setCategoryNames(const QStringList& names);
  void setHeaders(const QStringList& headers, const QList<int>& widths);

  int count() const { return int(rows_.size()); }
  BulkGridDataRow* editorsAt(int position) const { return editors_.value(position); }
  BulkGridDataRow* makeEditors(int position);
  // The position of the row whose editors hold `widget`, or -1.
  int positionOf(const QWidget* widget) const;
  QRect rowRect(int position) const;
  // Moves the focus from the row at `position` to its neighbour (made as needed); false when
  // there is none that way.
  bool focusNeighbour(int position, bool next);
  // Focuses the first stop of the row (or its last, `fromBelow`), made as needed.
  void enterRow(int position, bool fromBelow);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  std::function<void(int)> onRemoveRow;
  std::function<void()> onChanged;
  // A key is about to reach `cell` (a cell with editors).
  std::function<void(QWidget* cell)> onKeyComing;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The tops and heights of the rows, and the editors moved to theirs.
  void place();
  int positionAt(int y) const;
  void chainTabStops();
  void dropSome();

  BulkRowLook& look_;
  QList<BulkRow> rows_;
  QList<BulkGridDataRow*> editors_;  // by position; nullptr for a painted row
  QHash<const BulkGridRow*, BulkGridDataRow*> byRow_;
  QList<int> tops_;  // by position, and the bottom of the last row after them
  QMap<int, QString> errors_;
  QStringList categoryNames_;
  QStringList headers_;
  QList<int> widths_;
  QWidget* before_ = nullptr;  // the stops that lead into the rows
  QWidget* after_ = nullptr;
  QList<QPointer<BulkGridDataRow>> dropped_;  // hidden, deleted a few at a time
  bool dropping_ = false;
};

// A text cell of the grid: while it does not have the focus, a text too long for it ends in an
// ellipsis (and the whole text is its tooltip) instead of being cut off mid-letter.
class GridCellEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit GridCellEdit(QWidget* parent = nullptr);
  // The text as drawn now: whole while focused, else cut to the room with an ellipsis.
  QString shownText() const;
  // Where the text goes inside the cell.
  QRect textRoom() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// One row of editors over a BulkGridRow.
class BulkGridDataRow : public QWidget {
  Q_OBJECT
 public:
  BulkGridDataRow(BulkRow row, QWidget* parent = nullptr);

  const BulkRow& row() const { return row_; }
  void setPosition(int position, bool removable);
  void setError(const QString& error);
  const QString& error() const { return error_; }
  void setCategoryNames(const QStringList& names);
  void relabel(const QStringList& headers);
  // The widths of the ten columns, left to right.
  void setColumnWidths(const QList<int>& widths);

  QLineEdit* field(int index) const { return fields_.value(index); }
  QComboBox* unitBox() const { return unit_; }
  QPushButton* expiryButton() const { return expiry_; }
  QToolButton* removeButton() const { return remove_; }
  QToolButton* categoryMenuButton() const { return categoryMenu_; }
  // The cells in the order Tab walks them.
  QList<QWidget*> tabCells() const;
  // Those Tab stops now: the remove button only while it can be pressed.
  QList<QWidget*> tabStops() const;

  std::function<void()> changed;
  std::function<void()> removeRequested;
  // A key (or an input method's text) is about to reach one of the row's cells.
  std::function<void(QWidget* cell)> keyComing;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> pickExpiry();
  void renderExpiry();
  QWidget* cell(QWidget* widget, int width);

  void nameCells();

  BulkRow row_;
  int position_ = -1;  // none until placed
  bool removable_ = false;
  QStringList headers_;
  QString error_;
  QWidget* line_ = nullptr;
  QLabel* number_ = nullptr;
  QList<QWidget*> columns_;   // the widget of each column, left to right
  QList<QLineEdit*> fields_;  // name, category, cost, selling, reorder, stock
  QToolButton* categoryMenu_ = nullptr;
  QMenu* categoryNamesMenu_ = nullptr;
  QComboBox* unit_ = nullptr;
  QPushButton* expiry_ = nullptr;
  QToolButton* remove_ = nullptr;
  QLabel* errorLine_ = nullptr;
};

// The background of a row of the grid at `position`: an error tints it and marks its left edge.
void paintBulkRowBackground(QPainter& painter, const QRect& rect, int position, bool hasError, const QWidget* context);
// The error text under a row, in the error's hue and at least 4.5:1 on that row's tint.
QColor bulkRowErrorText(const QWidget* context);
