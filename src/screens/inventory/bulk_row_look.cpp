/*
 * Paints a row of the bulk product grid without live editors, so it looks like the editors that
 * later take its place. The constructor makes hidden sample widgets as children of the host and
 * styles them as grid cells. `refresh` polishes them and copies their fonts, colours, text
 * margins, combo arrow position and button pictures into fields. `paint` uses only those copies
 * and the column widths in a BulkRowPicture. A call to `invalidate` marks the copies stale, and
 * the next `paint` reads them again before drawing.
 */
#include "screens/inventory/bulk_row_look.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include "constants/product_units.h"
#include "screens/inventory/bulk_product_grid.h"
#include "screens/inventory/bulk_rows.h"
#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"

namespace {

// Style options are built by protected members.
class SampleCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  using QComboBox::initStyleOption;
};

// The samples are made as these subclasses so `refresh` can call the otherwise protected
// initStyleOption, which the style needs to place a combo's or button's contents.
class SampleButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  using QPushButton::initStyleOption;
};

// Gives the gap on each side between an outer rect and a rect inside it, using QRect's inclusive
// right and bottom edges. For example, outer (0,0,160,36) and inner (8,4,140,28) give left 8, top
// 4, right 159−147 = 12 and bottom 35−31 = 4.
QMargins roomBetween(const QRect& outer, const QRect& inner) {
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

}  // namespace

// Every sample gets the same "gridCell" variant as the real cell editors, so the style rules that
// reach them are the ones the editors get.
BulkRowLook::BulkRowLook(QWidget* host) {
  edit_ = new GridCellEdit(host);
  setVariant(edit_, "gridCell");
  combo_ = new SampleCombo(host);
  setVariant(combo_, "gridCell");
  button_ = new SampleButton(host);
  setVariant(button_, "gridCell");
  mutedButton_ = new SampleButton(host);
  setVariant(mutedButton_, "gridCell");
  setTextTone(mutedButton_, "muted");
  number_ = makeLabel(host, "bodySmall", {}, "muted");
  // The error sample holds a placeholder text so its size hint has a real line height, which
  // `refresh` reads as errorHeight_.
  errorLine_ = makeLabel(host, "labelSmall", QStringLiteral("x"));
  QFont small = errorLine_->font();
  small.setPixelSize(11);
  errorLine_->setFont(small);
  // These contents margins (the indent on the left, 6 on the right, 4 below) are taken back out in
  // `paint` when the error text is placed.
  errorLine_->setContentsMargins(bulkErrorIndent, 0, 6, 4);
  // Sized as in a row: the menu button beside the category, the remove button in its column.
  menuButton_ = new QToolButton(host);
  // Fixed sizes make the grabbed pictures match the buttons a real row shows.
  menuButton_->setFixedSize(bulkCategoryMenuWidth, bulkCellHeight);
  menuButton_->setIconSize(QSize(18, 18));
  removeButton_ = new QToolButton(host);
  removeButton_->setFixedSize(bulkNarrowestWidths[9], 32);
  // The samples are only measured and grabbed, never shown.
  for (QWidget* sample : std::initializer_list<QWidget*>{edit_, combo_, button_, mutedButton_, number_, errorLine_,
                                                         menuButton_, removeButton_})
    sample->hide();
  // A fixed height keeps each measured text room independent of the style's preferred height.
  for (QWidget* cell : std::initializer_list<QWidget*>{edit_, combo_, button_, mutedButton_})
    cell->setFixedHeight(bulkCellHeight);
  refresh();
}

// Clears stale_ first, so a paint that follows does not refresh again.
void BulkRowLook::refresh() {
  stale_ = false;
  for (QWidget* sample : std::initializer_list<QWidget*>{edit_, combo_, button_, mutedButton_, number_, errorLine_,
                                                         menuButton_, removeButton_})
    sample->ensurePolished();
  editFont_ = edit_->font();
  comboFont_ = combo_->font();
  buttonFont_ = button_->font();
  numberFont_ = number_->font();
  errorFont_ = errorLine_->font();
  text_ = edit_->palette().color(QPalette::Text);
  placeholder_ = edit_->palette().color(QPalette::PlaceholderText);
  comboText_ = combo_->palette().color(QPalette::Text);
  buttonText_ = button_->palette().color(QPalette::ButtonText);
  mutedText_ = mutedButton_->palette().color(QPalette::ButtonText);
  numberText_ = number_->palette().color(QPalette::WindowText);
  errorText_ = bulkRowErrorText(edit_);

  // Each room measured on a cell of its column's narrowest width.
  const QRect cell(0, 0, bulkNarrowestWidths[1], bulkCellHeight);
  // The sample is given the narrowest name column's size, so the margins it reports are those of a
  // real cell of that width.
  edit_->setGeometry(cell);
  editRoom_ = roomBetween(cell, edit_->textRoom());

  // Kept so `paint` can shift the arrow by how much a unit cell is wider than this sample.
  comboWidth_ = bulkNarrowestWidths[3];
  const QRect unitCell(0, 0, comboWidth_, bulkCellHeight);
  combo_->setGeometry(unitCell);
  QStyleOptionComboBox comboOption;
  // The cast holds because combo_ was created as a SampleCombo in the constructor.
  static_cast<SampleCombo*>(combo_)->initStyleOption(&comboOption);
  QStyle* style = combo_->style();
  comboRoom_ = roomBetween(unitCell,
                           style->subControlRect(QStyle::CC_ComboBox, &comboOption, QStyle::SC_ComboBoxEditField, combo_));
  // This rect is in the sample cell's coordinates, with the cell at (0,0).
  comboArrow_ = style->subControlRect(QStyle::CC_ComboBox, &comboOption, QStyle::SC_ComboBoxArrow, combo_);

  const QRect dateCell(0, 0, bulkNarrowestWidths[8], bulkCellHeight);
  button_->setGeometry(dateCell);
  QStyleOptionButton buttonOption;
  static_cast<SampleButton*>(button_)->initStyleOption(&buttonOption);
  buttonRoom_ =
      roomBetween(dateCell, button_->style()->subElementRect(QStyle::SE_PushButtonContents, &buttonOption, button_));

  const AppColorScheme& c = colors(edit_);
  comboArrowIcon_ = QIcon(QStringLiteral(":/theme/images/expand_more_%1.svg").arg(c.isDark() ? "dark" : "light"));
  menuButton_->setIcon(AppIcons::icon(QStringLiteral("arrow_drop_down"), c.onSurfaceVariant, 18));
  // grab renders the button as it draws itself, so `paint` can blit it without a live button.
  menuButtonPicture_ = menuButton_->grab();
  removeButton_->setIcon(AppIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 18));
  // The same button is grabbed twice, enabled and then disabled, to get both pictures used for
  // rows that can and cannot be removed.
  removeButton_->setEnabled(true);
  removePicture_ = removeButton_->grab();
  removeButton_->setEnabled(false);
  removeDisabledPicture_ = removeButton_->grab();

  // With a 36 px cell and a 2 px margin, a row is 36 + 2·2 = 40 px tall.
  rowHeight_ = bulkCellHeight + 2 * bulkRowMargin;
  errorHeight_ = errorLine_->sizeHint().height();
}

void BulkRowLook::paint(QPainter& p, const BulkRowPicture& picture) {
  // Re-reads the samples here if a theme change invalidated them, before any stored font or colour
  // is used.
  refreshIfStale();
  const BulkGridRow& row = *picture.row;
  QList<QRect> cells;
  int x = 0;
  // Cells sit side by side from x = 0, each moved down by the row margin. With widths starting 36,
  // 160, the name cell starts at x = 36. After the loop, x is the row's total width.
  for (int width : picture.widths) {
    cells << QRect(x, bulkRowMargin, width, bulkCellHeight);
    x += width;
  }
  // Ten columns are indexed below, so a picture with fewer widths draws nothing.
  if (cells.size() < 10) return;
  // Text is clipped with a trailing ellipsis to the room's width and centred vertically on one
  // line.
  auto text = [&p](const QRect& room, const QString& shown, const QFont& font, const QColor& color,
                   Qt::Alignment align = Qt::AlignLeft) {
    p.setFont(font);
    p.setPen(color);
    p.drawText(room, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
               QFontMetrics(font).elidedText(shown, Qt::ElideRight, room.width()));
  };
  // A value is drawn in the text colour, or else the placeholder in the placeholder colour. When
  // both are empty the cell stays bare.
  auto field = [&](const QRect& cell, const QString& value, const QString& placeholder = {}) {
    const QRect room = cell.marginsRemoved(editRoom_);
    if (!value.isEmpty())
      text(room, value, editFont_, text_);
    else if (!placeholder.isEmpty())
      text(room, placeholder, editFont_, placeholder_);
  };

  // Positions count from 0, so the first row shows "1".
  text(cells[0], QString::number(picture.position + 1), numberFont_, numberText_, Qt::AlignHCenter);
  field(cells[1], row.name);
  QRect category = cells[2];
  if (picture.categoryMenu) {
    // The menu picture takes the category cell's last 24 px. For a cell at x = 196 with width 140,
    // right is 335, left becomes 312, and the text field ends at 311.
    const int left = category.right() - bulkCategoryMenuWidth + 1;
    p.drawPixmap(left, category.top(), menuButtonPicture_);
    category.setRight(left - 1);
  }
  field(category, row.category, picture.categoryPlaceholder);

  const QStringList& units = productUnitOptions();
  // A unit that is not one of the offered codes shows the first offered code, as a combo box
  // would.
  const QString unit = units.contains(row.unit) ? row.unit : units.value(0);
  const QRect unitCell = cells[3];
  text(unitCell.marginsRemoved(comboRoom_), unit, comboFont_, comboText_);
  // The arrow keeps its place from the cell's right edge.
  const QRect arrow = comboArrow_.translated(unitCell.left() + unitCell.width() - comboWidth_, unitCell.top());
  // The 20 px arrow icon is placed around the centre of the style's arrow rect.
  comboArrowIcon_.paint(&p, QRect(QPoint(0, 0), QSize(20, 20)).translated(arrow.center() - QPoint(9, 9)));

  field(cells[4], row.cost);
  field(cells[5], row.selling);
  field(cells[6], row.reorder);
  field(cells[7], row.stock);

  // A picked date shows as yyyy-MM-dd. Otherwise the unread file text shows, and when that is
  // empty the picture's no-date text is drawn muted.
  QString date = row.expiry ? row.expiry->toString(QStringLiteral("yyyy-MM-dd")) : row.expiryText;
  const bool noDate = date.isEmpty();
  text(cells[8].marginsRemoved(buttonRoom_), noDate ? picture.noDate : date, buttonFont_,
       noDate ? mutedText_ : buttonText_);

  const QPixmap& remove = picture.removable ? removePicture_ : removeDisabledPicture_;
  // The 32 px remove picture is centred vertically in the 36 px cell, 2 px down.
  p.drawPixmap(cells[9].left(), cells[9].top() + (bulkCellHeight - 32) / 2, remove);

  if (!picture.error.isEmpty()) {
    // The error line starts in the row's bottom margin, at 40 − 2 = 38. Its width and height drop
    // the error sample's right margin (6) and bottom margin (4), so it lines up with the label.
    const QRect line(bulkErrorIndent, rowHeight_ - bulkRowMargin, x - bulkErrorIndent - 6, errorHeight_ - 4);
    text(line, picture.error, errorFont_, errorText_);
  }
}
