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

#include "screens/inventory/bulk_rows.h"

class BulkGridDataRow;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

// The spreadsheet of the bulk import: a header and one row of editors per BulkGridRow, ten
// columns (930 wide, more where a header needs it) that scroll together in both directions. The
// grid holds no rows of its own: it edits the screen's rows in place and reports every change
// through `onChanged`. Editors are made once per row and kept while the row stays, so new errors
// never take the focus or the caret away from the cell being typed in.
//
// A row's editors cost milliseconds to make, polish and show, so a file's hundred rows are built
// a few at a time across turns of the event loop, starting with the next turn: the window answers
// in between, the room of the rows to come is held so rows in sight are not painted again, and
// rows not built yet keep their texts and errors until their editors come. A few new rows (one
// added, the starting five) are built at once.
class BulkProductGrid : public QScrollArea {
  Q_OBJECT
 public:
  explicit BulkProductGrid(QWidget* parent = nullptr);

  // The rows in display order; editors of rows already shown are kept.
  void setRows(const QList<BulkRow>& rows);
  void setCategoryNames(const QStringList& names);
  // Error texts by row position (from 0); a position without one shows none.
  void setRowErrors(const QMap<int, QString>& errors);

  std::function<void(int)> onRemoveRow;
  std::function<void()> onChanged;

  // The editors of the row at `position`, or nullptr (also while they are still to be built).
  BulkGridDataRow* rowAt(int position) const;
  int rowCount() const { return int(rows_.size()); }
  // Whether some rows still wait for their editors.
  bool isBuilding() const { return building_; }

  // The column widths in the current language, left to right.
  const QList<int>& columnWidths() const { return widths_; }
  QList<QLabel*> headerLabels() const { return headerLabels_; }

 signals:
  // Every row has its editors.
  void built();

 private:
  void relabel();
  // Builds the editors of the next rows that have none, for one slice's time (or `all` of them),
  // and asks for another turn while rows are left; also lets go of a slice of dropped editors.
  void buildSlice(bool all = false);
  // Makes the editors of the row at `position` and shows them in their place.
  BulkGridDataRow* makeEditor(int position);
  void reserveRoom(int rows);
  // Builds the next slice in `afterTurns` turns of the event loop, unless one is asked already.
  void askForSlice(int afterTurns = 1);

  QWidget* sheet_ = nullptr;
  QWidget* header_ = nullptr;
  QList<QLabel*> headerLabels_;
  QList<int> widths_;
  QStringList headers_;
  QVBoxLayout* rowsColumn_ = nullptr;
  QList<BulkRow> rows_;
  QList<BulkGridDataRow*> order_;  // by position; nullptr while a row's editors are still to come
  QHash<const BulkGridRow*, BulkGridDataRow*> editors_;
  QList<QPointer<BulkGridDataRow>> dropped_;  // hidden, deleted a slice at a time
  QMap<int, QString> errors_;
  QStringList categoryNames_;
  QSpacerItem* room_ = nullptr;  // under the built rows: the height of those still to come
  int rowHeight_ = 0;             // of a built row without an error
  bool building_ = false;
  bool sliceAsked_ = false;
};

// A text cell of the grid: while it does not have the focus, a text too long for it ends in an
// ellipsis (and the whole text is its tooltip) instead of being cut off mid-letter.
class GridCellEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit GridCellEdit(QWidget* parent = nullptr);
  // The text as drawn now: whole while focused, else cut to the room with an ellipsis.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect textRoom() const;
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

  std::function<void()> changed;
  std::function<void()> removeRequested;

 protected:
  void paintEvent(QPaintEvent* event) override;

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
