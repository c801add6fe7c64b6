#include "screens/inventory/bulk_product_grid.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "constants/product_units.h"
#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/text_label.h"

namespace {

constexpr int narrowestWidths[] = {36, 160, 140, 78, 92, 92, 92, 92, 108, 40};  // the narrowest each may be
constexpr int cellHeight = 36;

enum Field { nameField, categoryField, costField, sellingField, reorderField, stockField };

QStringList headerTexts(const AppLocalizations& l) {
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  return {QStringLiteral("#"),
          t("Product Name *", "Jina la Bidhaa *"),
          t("Category", "Kundi"),
          t("Unit", "Kitengo"),
          t("Cost Price *", "Bei ya Gharama *"),
          t("Selling Price *", "Bei ya Kuuza *"),
          t("Reorder Level", "Kiwango cha Kuagiza Tena"),
          t("Initial Stock", "Stoki ya Awali"),
          t("Expiry", "Tarehe ya kuisha"),
          QString()};
}

// Keeps only the characters a number field takes, where the caret was.
void keepOnly(QLineEdit* edit, bool decimal) {
  const QString text = edit->text();
  QString kept;
  int caret = edit->cursorPosition();
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if ((c >= u'0' && c <= u'9') || (decimal && c == u'.'))
      kept.append(c);
    else if (i < edit->cursorPosition())
      --caret;
  }
  if (kept == text) return;
  edit->setText(kept);
  edit->setCursorPosition(std::max(0, caret));
}

// The header's font: small, bold, one line.
QFont headerFont(const QFont& base) {
  QFont bold = base;
  bold.setBold(true);
  bold.setPixelSize(11);
  return bold;
}
constexpr int headerPadding = 6;

// The widths of the ten columns for these header texts: each as laid out for the grid, widened
// where its header would not fit on one line in that width.
QList<int> fittedWidths(const QStringList& headers, const QFontMetrics& metrics) {
  QList<int> widths;
  for (int i = 0; i < int(std::size(narrowestWidths)); ++i)
    widths << std::max(narrowestWidths[i], metrics.horizontalAdvance(headers.value(i)) + 2 * headerPadding + 2);
  return widths;
}

}  // namespace

GridCellEdit::GridCellEdit(QWidget* parent) : QLineEdit(parent) {}

QRect GridCellEdit::textRoom() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  // QLineEdit keeps 2 px beside its text.
  return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins())
      .adjusted(2, 0, -2, 0);
}

QString GridCellEdit::shownText() const {
  if (hasFocus()) return text();
  return fontMetrics().elidedText(text(), Qt::ElideRight, textRoom().width());
}

void GridCellEdit::paintEvent(QPaintEvent* event) {
  const QString shown = shownText();
  if (shown == text()) {
    QLineEdit::paintEvent(event);
    return;
  }
  // Cut: the box as usual, the text with an ellipsis. The whole text returns with the focus.
  QStyleOptionFrame option;
  initStyleOption(&option);
  QPainter p(this);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
  p.setPen(palette().color(QPalette::Text));
  p.drawText(textRoom(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void GridCellEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  setToolTip(shownText() == text() ? QString() : text());
}

namespace {

// The header row on the highest surface container, with a line under it.
class GridHeader : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colors(this).surfaceContainerHighest);
    p.fillRect(QRect(0, height() - 1, width(), 1), colors(this).outlineVariant);
  }
};

}  // namespace

BulkProductGrid::BulkProductGrid(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("bulkGrid"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);

  sheet_ = new QWidget;
  sheet_->setObjectName(QStringLiteral("bulkGridSheet"));
  auto* column = new QVBoxLayout(sheet_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new GridHeader(sheet_);
  header_->setObjectName(QStringLiteral("bulkGridHeader"));
  auto* headerLine = new QHBoxLayout(header_);
  headerLine->setContentsMargins(0, 0, 0, 0);
  headerLine->setSpacing(0);
  for (int width : narrowestWidths) {
    QLabel* label = makeLabel(header_, "labelSmall");
    label->setFont(headerFont(label->font()));
    label->setFixedWidth(width);
    label->setContentsMargins(headerPadding, 8, headerPadding, 8);
    headerLabels_ << label;
    headerLine->addWidget(label);
  }
  headerLabels_.first()->setAlignment(Qt::AlignCenter);
  headerLine->addStretch(1);
  column->addWidget(header_);

  auto* rows = new QWidget(sheet_);
  rows->setObjectName(QStringLiteral("bulkGridRows"));
  rowsColumn_ = new QVBoxLayout(rows);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  rowsColumn_->setSpacing(0);
  room_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  rowsColumn_->addItem(room_);
  column->addWidget(rows);
  column->addStretch(1);
  setWidget(sheet_);

  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

void BulkProductGrid::relabel() {
  headers_ = headerTexts(AppLocalizations::of(this));
  const QStringList& headers = headers_;
  // Columns widen to their headers (a Swahili header is often longer than the English one); the
  // grid scrolls sideways when the window is narrower than the sum.
  for (QLabel* label : std::as_const(headerLabels_)) label->ensurePolished();  // measured in the style sheet's font
  widths_ = fittedWidths(headers, headerLabels_.first()->fontMetrics());
  int total = 0;
  for (int i = 0; i < headerLabels_.size(); ++i) {
    headerLabels_[i]->setFixedWidth(widths_[i]);
    total += widths_[i];
  }
  sheet_->setMinimumWidth(total);
  for (int i = 0; i < headerLabels_.size(); ++i) {
    // One line, cut with an ellipsis should a font be wider than measured; the whole text is the tooltip.
    QLabel* label = headerLabels_[i];
    const int room = label->maximumWidth() - label->contentsMargins().left() - label->contentsMargins().right();
    label->setText(label->fontMetrics().elidedText(headers[i], Qt::ElideRight, room));
    label->setToolTip(label->text() == headers[i] ? QString() : headers[i]);
    label->setAccessibleName(headers[i]);
  }
  for (BulkGridDataRow* row : std::as_const(order_)) {
    if (!row) continue;
    row->setColumnWidths(widths_);
    row->relabel(headers);
  }
}

namespace {

// One slice of the build: rows are made and shown until this long has passed (at least one), so
// a turn of the event loop, with its layout and paint, stays inside a frame of 16 ms.
constexpr qint64 sliceBudgetMs = 4;
// Dropped editors let go of in one turn.
constexpr int droppedPerSlice = 16;

}  // namespace

void BulkProductGrid::setRows(const QList<BulkRow>& rows) {
  rows_ = rows;
  QHash<const BulkGridRow*, BulkGridDataRow*> kept;
  order_.clear();
  for (const BulkRow& row : rows) {
    BulkGridDataRow* editor = editors_.take(row.get());
    if (editor) kept.insert(row.get(), editor);
    order_ << editor;
  }
  for (BulkGridDataRow* gone : std::as_const(editors_)) {
    // Gone from sight and from the names a search finds (a row that took its place has them now);
    // deleted in later turns, a slice at a time.
    gone->hide();
    rowsColumn_->removeWidget(gone);
    gone->setObjectName(QString());
    for (QWidget* part : gone->findChildren<QWidget*>()) part->setObjectName(QString());
    dropped_ << gone;
  }
  editors_ = kept;
  // The editors kept, in their new order and numbers.
  const bool removable = rows_.size() > 1;
  int at = 0;
  for (int i = 0; i < order_.size(); ++i) {
    BulkGridDataRow* editor = order_[i];
    if (!editor) continue;
    if (rowsColumn_->indexOf(editor) != at) {
      rowsColumn_->removeWidget(editor);
      rowsColumn_->insertWidget(at, editor);
    }
    ++at;
    editor->setPosition(i, removable);
  }
  // A few new rows (one added, the starting five) at once, so a row just added can take the
  // focus. A file's rows from the turn after next: the next one paints the grid anew (a file
  // replaces what was in sight), and a slice in the same turn would double its block.
  if (order_.count(nullptr) <= bulk::startRows) {
    buildSlice(/*all=*/true);
  } else {
    reserveRoom(int(order_.count(nullptr)));
    askForSlice(/*afterTurns=*/2);
  }
}

void BulkProductGrid::askForSlice(int afterTurns) {
  if (sliceAsked_) return;
  sliceAsked_ = true;
  building_ = building_ || order_.contains(nullptr);
  QTimer::singleShot(0, this, [this, afterTurns] {
    sliceAsked_ = false;
    if (afterTurns > 1)
      askForSlice(afterTurns - 1);
    else
      buildSlice();
  });
}

BulkGridDataRow* BulkProductGrid::makeEditor(int position) {
  const BulkRow& row = rows_[position];
  auto* editor = new BulkGridDataRow(row, rowsColumn_->parentWidget());
  editor->setCategoryNames(categoryNames_);
  if (!widths_.isEmpty()) editor->setColumnWidths(widths_);
  editor->relabel(headers_.isEmpty() ? headerTexts(AppLocalizations::of(this)) : headers_);
  editor->changed = [this] {
    if (onChanged) onChanged();
  };
  editor->removeRequested = [this, editor] {
    const int at = int(order_.indexOf(editor));
    if (at >= 0 && onRemoveRow) onRemoveRow(at);
  };
  editors_.insert(row.get(), editor);
  order_[position] = editor;

  // Into the column after the built rows above it, and into the Tab chain after the last of their cells.
  int at = 0;
  QWidget* previous = nullptr;
  for (int above = 0; above < position; ++above)
    if (order_[above]) {
      ++at;
      previous = order_[above]->tabCells().last();
    }
  rowsColumn_->insertWidget(at, editor);
  editor->setPosition(position, rows_.size() > 1);
  for (QWidget* cell : editor->tabCells()) {
    if (previous) QWidget::setTabOrder(previous, cell);
    previous = cell;
  }
  editor->setError(errors_.value(position));
  editor->show();
  return editor;
}

void BulkProductGrid::buildSlice(bool all) {
  QElapsedTimer spent;
  spent.start();
  // Later, not now: the remove button of a dropped row may be the caller.
  for (int i = 0; i < droppedPerSlice && !dropped_.isEmpty(); ++i)
    if (QPointer<BulkGridDataRow> gone = dropped_.takeFirst()) gone->deleteLater();
  int made = 0;
  int waiting = 0;
  for (int i = 0; i < order_.size(); ++i) {
    if (order_[i]) continue;
    if (waiting == 0 && (all || made == 0 || spent.elapsed() < sliceBudgetMs)) {
      const BulkGridDataRow* editor = makeEditor(i);
      if (rowHeight_ == 0 && editor->error().isEmpty()) rowHeight_ = editor->sizeHint().height();
      ++made;
      continue;
    }
    ++waiting;
  }
  reserveRoom(waiting);
  const bool wasBuilding = building_;
  building_ = waiting > 0;
  if (building_ || !dropped_.isEmpty()) askForSlice();
  if (wasBuilding && !building_) emit built();
}

void BulkProductGrid::reserveRoom(int rows) {
  // Room held for the rows still to come, so the sheet keeps its height while they are built in
  // and the rows in sight are not laid out and painted again at every slice.
  const int height = rows * rowHeight_;
  if (room_->sizeHint().height() == height) return;
  room_->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
  rowsColumn_->invalidate();
}

void BulkProductGrid::setCategoryNames(const QStringList& names) {
  if (names == categoryNames_) return;
  categoryNames_ = names;
  for (BulkGridDataRow* row : std::as_const(order_))
    if (row) row->setCategoryNames(names);
}

void BulkProductGrid::setRowErrors(const QMap<int, QString>& errors) {
  errors_ = errors;
  for (int i = 0; i < order_.size(); ++i)
    if (order_[i]) order_[i]->setError(errors_.value(i));
}

BulkGridDataRow* BulkProductGrid::rowAt(int position) const { return order_.value(position); }

// --- one row ---

BulkGridDataRow::BulkGridDataRow(BulkRow row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 2, 0, 2);
  column->setSpacing(0);
  line_ = new QWidget(this);
  auto* cells = new QHBoxLayout(line_);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(0);

  number_ = makeLabel(line_, "bodySmall", {}, "muted");
  number_->setAlignment(Qt::AlignCenter);
  cells->addWidget(cell(number_, narrowestWidths[0]));
  columns_ << number_;

  QString* texts[] = {&row_->name, &row_->category, &row_->cost, &row_->selling, &row_->reorder, &row_->stock};
  for (int f = 0; f < 6; ++f) {
    auto* edit = new GridCellEdit(line_);
    setVariant(edit, "gridCell");
    edit->setFixedHeight(cellHeight);
    edit->setText(*texts[f]);
    edit->setCursorPosition(0);
    QString* text = texts[f];
    connect(edit, &QLineEdit::textChanged, this, [this, text, edit](const QString& now) {
      edit->setToolTip(edit->shownText() == now ? QString() : now);
      if (*text == now) return;
      *text = now;
      if (changed) changed();
    });
    if (f >= costField) {
      const bool decimal = f != reorderField;
      connect(edit, &QLineEdit::textEdited, this, [edit, decimal] { keepOnly(edit, decimal); });
    }
    if (f != categoryField)
      connect(edit, &QLineEdit::returnPressed, edit, [edit] {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &tab);
      });
    fields_ << edit;
  }
  cells->addWidget(cell(fields_[nameField], narrowestWidths[1]));
  columns_ << fields_[nameField];

  // The category: a field, and a menu of the known names beside it.
  auto* category = new QWidget(line_);
  auto* categoryLine = new QHBoxLayout(category);
  categoryLine->setContentsMargins(0, 0, 0, 0);
  categoryLine->setSpacing(0);
  categoryLine->addWidget(fields_[categoryField], 1);
  categoryMenu_ = new QToolButton(category);
  // One Tab stop for the cell: the menu opens from the field with Alt+Down or F4, or a click.
  categoryMenu_->setFocusPolicy(Qt::NoFocus);
  categoryMenu_->setFixedSize(24, cellHeight);
  categoryMenu_->setCursor(Qt::PointingHandCursor);
  categoryMenu_->setIconSize(QSize(18, 18));
  categoryNamesMenu_ = new QMenu(categoryMenu_);
  connect(categoryMenu_, &QToolButton::clicked, this, [this] {
    categoryNamesMenu_->popup(categoryMenu_->mapToGlobal(QPoint(0, categoryMenu_->height())));
  });
  followTheme(categoryMenu_, [b = categoryMenu_] {
    b->setIcon(AppIcons::icon(QStringLiteral("arrow_drop_down"), colors(b).onSurfaceVariant, 18));
  });
  categoryLine->addWidget(categoryMenu_);
  auto* openNames = new QAction(fields_[categoryField]);
  openNames->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Down), QKeySequence(Qt::Key_F4)});
  openNames->setShortcutContext(Qt::WidgetShortcut);
  connect(openNames, &QAction::triggered, this, [this] {
    if (!categoryNamesMenu_->isEmpty())
      categoryNamesMenu_->popup(categoryMenu_->mapToGlobal(QPoint(0, categoryMenu_->height())));
  });
  fields_[categoryField]->addAction(openNames);
  cells->addWidget(cell(category, narrowestWidths[2]));
  columns_ << category;

  unit_ = new QComboBox(line_);
  setVariant(unit_, "gridCell");
  unit_->setFixedHeight(cellHeight);
  for (const QString& code : productUnitOptions()) unit_->addItem(code, code);
  const int unitIndex = int(productUnitOptions().indexOf(row_->unit));
  unit_->setCurrentIndex(unitIndex >= 0 ? unitIndex : 0);
  connect(unit_, &QComboBox::activated, this, [this](int index) {
    row_->unit = unit_->itemData(index).toString();
    if (changed) changed();
  });
  cells->addWidget(cell(unit_, narrowestWidths[3]));
  columns_ << unit_;

  for (int f = costField; f <= stockField; ++f) {
    cells->addWidget(cell(fields_[f], narrowestWidths[f + 2]));
    columns_ << fields_[f];
  }

  expiry_ = new QPushButton(line_);
  setVariant(expiry_, "gridCell");
  expiry_->setFixedHeight(cellHeight);
  expiry_->setCursor(Qt::PointingHandCursor);
  connect(expiry_, &QPushButton::clicked, this, [this] { detach(pickExpiry(), QStringLiteral("bulk row expiry")); });
  cells->addWidget(cell(expiry_, narrowestWidths[8]));
  columns_ << expiry_;

  remove_ = new QToolButton(line_);
  remove_->setFixedSize(32, 32);
  remove_->setCursor(Qt::PointingHandCursor);
  followTheme(remove_, [b = remove_] {
    b->setIcon(AppIcons::icon(QStringLiteral("close"), colors(b).onSurfaceVariant, 18));
  });
  connect(remove_, &QToolButton::clicked, this, [this] {
    if (removeRequested) removeRequested();
  });
  cells->addWidget(cell(remove_, narrowestWidths[9]));
  columns_ << remove_;
  cells->addStretch(1);
  column->addWidget(line_);

  errorLine_ = makeLabel(this, "labelSmall", {}, "error");
  QFont small = errorLine_->font();
  small.setPixelSize(11);
  errorLine_->setFont(small);
  errorLine_->setContentsMargins(narrowestWidths[0] + 6, 0, 6, 4);
  errorLine_->hide();
  column->addWidget(errorLine_);

  renderExpiry();
}

QList<QWidget*> BulkGridDataRow::tabCells() const {
  return {fields_[nameField],   fields_[categoryField], unit_,  fields_[costField], fields_[sellingField],
          fields_[reorderField], fields_[stockField],   expiry_, remove_};
}

void BulkGridDataRow::setColumnWidths(const QList<int>& widths) {
  for (int i = 0; i < columns_.size() && i < widths.size(); ++i) columns_[i]->setFixedWidth(widths[i]);
}

QWidget* BulkGridDataRow::cell(QWidget* widget, int width) {
  widget->setFixedWidth(width);
  return widget;
}

void BulkGridDataRow::setPosition(int position, bool removable) {
  if (position == position_ && removable == removable_) return;
  removable_ = removable;
  remove_->setEnabled(removable);
  if (position == position_) return;
  position_ = position;
  const QString n = QString::number(position + 1);
  setObjectName(QStringLiteral("bulkRow") + n);
  number_->setObjectName(QStringLiteral("bulkRowNumber") + n);
  number_->setText(n);
  const char* names[] = {"bulkName", "bulkCategory", "bulkCost", "bulkSelling", "bulkReorder", "bulkStock"};
  for (int f = 0; f < 6; ++f) fields_[f]->setObjectName(QString::fromLatin1(names[f]) + n);
  categoryMenu_->setObjectName(QStringLiteral("bulkCategoryMenu") + n);
  unit_->setObjectName(QStringLiteral("bulkUnit") + n);
  expiry_->setObjectName(QStringLiteral("bulkExpiry") + n);
  remove_->setObjectName(QStringLiteral("bulkRemove") + n);
  errorLine_->setObjectName(QStringLiteral("bulkRowError") + n);
  nameCells();
  update();
}

void BulkGridDataRow::relabel(const QStringList& headers) {
  headers_ = headers;
  const AppLocalizations& l = AppLocalizations::of(this);
  fields_[categoryField]->setPlaceholderText(l.text(QStringLiteral("New category"), QStringLiteral("Kundi jipya")));
  categoryMenu_->setToolTip(l.text(QStringLiteral("Category"), QStringLiteral("Kundi")));
  remove_->setToolTip(l.text(QStringLiteral("Remove row"), QStringLiteral("Ondoa mstari")));
  nameCells();
}

// Each cell is named by its column and its row's number, as a screen reader says where it is.
void BulkGridDataRow::nameCells() {
  if (headers_.isEmpty() || position_ < 0) return;
  const QString n = QStringLiteral(" ") + QString::number(position_ + 1);
  const int columns[] = {1, 2, 4, 5, 6, 7};
  for (int f = 0; f < 6; ++f) fields_[f]->setAccessibleName(headers_[columns[f]] + n);
  categoryMenu_->setAccessibleName(categoryMenu_->toolTip() + n);
  unit_->setAccessibleName(headers_[3] + n);
  remove_->setAccessibleName(remove_->toolTip() + n);
  renderExpiry();
}

void BulkGridDataRow::setCategoryNames(const QStringList& names) {
  QMenu* menu = categoryNamesMenu_;
  menu->clear();
  for (const QString& name : names) {
    QAction* action = menu->addAction(name);
    connect(action, &QAction::triggered, this, [this, name] {
      fields_[categoryField]->setText(name);  // textChanged tells the screen
    });
  }
  categoryMenu_->setVisible(!names.isEmpty());
}

void BulkGridDataRow::setError(const QString& error) {
  if (error == error_) return;
  error_ = error;
  errorLine_->setText(error);
  errorLine_->setVisible(!error.isEmpty());
  update();
}

void BulkGridDataRow::renderExpiry() {
  const AppLocalizations& l = AppLocalizations::of(this);
  QString text;
  if (row_->expiry)
    text = row_->expiry->toString(QStringLiteral("yyyy-MM-dd"));
  else if (!row_->expiryText.isEmpty())
    text = row_->expiryText;
  expiry_->setText(text.isEmpty() ? l.text(QStringLiteral("Date"), QStringLiteral("Tarehe")) : text);
  setTextTone(expiry_, text.isEmpty() ? "muted" : nullptr);
  const QString caption = l.text(QStringLiteral("Expiry"), QStringLiteral("Tarehe ya kuisha"));
  expiry_->setAccessibleName(caption + QStringLiteral(" ") + QString::number(position_ + 1));
}

QCoro::Task<> BulkGridDataRow::pickExpiry() {
  QPointer<BulkGridDataRow> self(this);
  const QDate initial = row_->expiry.value_or(Clock::instance().now().date());
  auto picking = DatePickerSheet::show(this, initial, QDate(2020, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDate> picked = co_await std::move(picking);
  if (!self || !picked) co_return;
  row_->expiry = *picked;
  row_->expiryText.clear();
  renderExpiry();
  if (changed) changed();
}

void BulkGridDataRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppColorScheme& c = colors(this);
  if (!error_.isEmpty()) {
    p.fillRect(rect(), withAlpha(c.errorContainer, 0.5));
    p.fillRect(QRect(0, 0, 3, height()), c.error);
  } else {
    p.fillRect(rect(), position_ % 2 == 1 ? appBackground(this) : c.surface);
  }
  p.fillRect(QRect(0, height() - 1, width(), 1), c.outlineVariant);
}
