#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

class GridCellEdit;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QToolButton;
class QWidget;
struct BulkGridRow;

// The height of a grid cell's editor.
inline constexpr int bulkCellHeight = 36;

// What a row of the bulk grid shows, for painting it without its editors.
struct BulkRowPicture {
  const BulkGridRow* row = nullptr;
  int position = 0;  // from 0
  bool removable = false;
  bool categoryMenu = false;  // known category names: the menu button shows beside the category
  QString error;
  QList<int> widths;  // of the ten columns, left to right
  QString categoryPlaceholder;
  QString noDate;  // the date cell's text while it holds none
};

// How a row of the bulk grid looks while it has no editors: the fonts, colours and margins of its
// cells are read from hidden editors styled as the real ones are, so a painted row and the editors
// that take its place look the same in every theme. They are read again at the first paint after
// `invalidate` (a theme change), once the samples have taken the new style.
class BulkRowLook {
 public:
  // The samples are hidden children of `host`.
  explicit BulkRowLook(QWidget* host);

  void invalidate() { stale_ = true; }
  void refreshIfStale() {
    if (stale_) refresh();
  }
  void paint(QPainter& painter, const BulkRowPicture& picture);

  // A row without an error, and the error line under a row that has one.
  int rowHeight() const { return rowHeight_; }
  int errorHeight() const { return errorHeight_; }

 private:
  void refresh();

  bool stale_ = true;
  GridCellEdit* edit_;
  QComboBox* combo_;
  QPushButton* button_;
  QPushButton* mutedButton_;
  QLabel* number_;
  QLabel* errorLine_;
  QToolButton* menuButton_;
  QToolButton* removeButton_;

  QFont editFont_, comboFont_, buttonFont_, numberFont_, errorFont_;
  QColor text_, placeholder_, comboText_, buttonText_, mutedText_, numberText_, errorText_;
  QMargins editRoom_;    // from a cell's edges to its text
  QMargins comboRoom_;   // from the unit cell's edges to its text
  QMargins buttonRoom_;  // from the date cell's edges to its text
  QRect comboArrow_;     // in a unit cell at (0, 0) of the narrowest width
  int comboWidth_ = 0;
  QIcon comboArrowIcon_;
  // The buttons as they draw themselves at rest.
  QPixmap menuButtonPicture_, removePicture_, removeDisabledPicture_;
  int rowHeight_ = 0;
  int errorHeight_ = 0;
};

// The room of the row's editors: 2 px above and below the cells.
inline constexpr int bulkRowMargin = 2;
// The narrowest each column may be, left to right.
inline constexpr int bulkNarrowestWidths[] = {36, 160, 140, 78, 92, 92, 92, 92, 108, 40};
// Where a row's error line starts: past the number column.
inline constexpr int bulkErrorIndent = bulkNarrowestWidths[0] + 6;
// The category's menu button beside its field.
inline constexpr int bulkCategoryMenuWidth = 24;
