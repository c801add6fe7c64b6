#include "screens/inventory/bulk_product_grid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "constants/product_units.h"
#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "theme/app_colors.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/text_label.h"

namespace {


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

// The category field's placeholder and the date cell's text while it holds no date, the same
// on a painted row as on its editors.
QString newCategoryText(const AppLocalizations& l) {
  return l.text(QStringLiteral("New category"), QStringLiteral("Kundi jipya"));
}
QString noDateText(const AppLocalizations& l) { return l.text(QStringLiteral("Date"), QStringLiteral("Tarehe")); }

bool takes(QChar c, bool decimal) { return (c >= u'0' && c <= u'9') || (decimal && c == u'.'); }

// Keeps only the characters a number field takes, where the caret was. An edit that brought none
// of them (a letter typed over the selected value, a word pasted) is refused whole: the cell
// keeps the value it had, `before`, and its selection, as a spreadsheet refuses a letter.
void keepOnly(QLineEdit* edit, const QString& before, bool decimal) {
  const QString text = edit->text();
  // What the edit put in place of what it took: the text between the parts both share.
  qsizetype head = 0;
  while (head < text.size() && head < before.size() && text[head] == before[head]) ++head;
  qsizetype tail = 0;
  while (tail < text.size() - head && tail < before.size() - head &&
         text[text.size() - 1 - tail] == before[before.size() - 1 - tail])
    ++tail;
  const QStringView added = QStringView(text).mid(head, text.size() - head - tail);
  if (!added.isEmpty() && std::none_of(added.begin(), added.end(), [decimal](QChar c) { return takes(c, decimal); })) {
    edit->setText(before);
    const qsizetype taken = before.size() - head - tail;
    if (taken > 0)
      edit->setSelection(int(head), int(taken));
    else
      edit->setCursorPosition(int(head));
    return;
  }
  QString kept;
  int caret = edit->cursorPosition();
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (takes(c, decimal))
      kept.append(c);
    else if (i < edit->cursorPosition())
      --caret;
  }
  if (kept == text) return;
  edit->setText(kept);
  edit->setCursorPosition(std::max(0, caret));
}

// A key that only changes what the next one means (Shift before a capital letter).
bool isModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
      return true;
    default:
      return false;
  }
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
  for (int i = 0; i < int(std::size(bulkNarrowestWidths)); ++i)
    widths << std::max(bulkNarrowestWidths[i], metrics.horizontalAdvance(headers.value(i)) + 2 * headerPadding + 2);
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
  setFocusPolicy(Qt::NoFocus);  // Tab goes from the stops above straight into the first row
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
  for (int width : bulkNarrowestWidths) {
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

  look_ = std::make_unique<BulkRowLook>(this);
  rows_ = new BulkGridRows(*look_, sheet_);
  rows_->setObjectName(QStringLiteral("bulkGridRows"));
  rows_->onChanged = [this] {
    if (onChanged) onChanged();
  };
  rows_->onRemoveRow = [this](int position) {
    if (onRemoveRow) onRemoveRow(position);
  };
  rows_->onKeyComing = [this](QWidget* cell) {
    if (!showsWhole(cell)) revealWhole(cell);
  };
  column->addWidget(rows_);
  column->addStretch(1);
  setWidget(sheet_);

  // A change of theme comes as several palette changes: the look is read once, a turn later (or
  // at a paint before that).
  followTheme(this, [this] {
    look_->invalidate();
    QTimer::singleShot(0, this, [this] {
      look_->refreshIfStale();
      rows_->update();
    });
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // The cell that takes the keyboard shows whole, however it came to it (Tab, a press, the page).
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && rows_->isAncestorOf(now)) revealWhole(now);
  });
}

BulkProductGrid::~BulkProductGrid() = default;

void BulkProductGrid::relabel() {
  const QStringList headers = headerTexts(AppLocalizations::of(this));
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
  rows_->setHeaders(headers, widths_);
}

void BulkProductGrid::setRows(const QList<BulkRow>& rows) { rows_->setRows(rows); }
void BulkProductGrid::setCategoryNames(const QStringList& names) { rows_->setCategoryNames(names); }
void BulkProductGrid::setRowErrors(const QMap<int, QString>& errors) { rows_->setErrors(errors); }
const QMap<int, QString>& BulkProductGrid::rowErrors() const { return rows_->errors(); }
int BulkProductGrid::rowCount() const { return rows_->count(); }
BulkGridDataRow* BulkProductGrid::editorsAt(int position) const { return rows_->editorsAt(position); }
QRect BulkProductGrid::rowRect(int position) const { return rows_->rowRect(position); }

BulkGridDataRow* BulkProductGrid::rowAt(int position) {
  if (position < 0 || position >= rows_->count()) return nullptr;
  return rows_->makeEditors(position);
}

void BulkProductGrid::reveal(QWidget* cell) {
  // The sheet takes the height of a row added just now only when its layout runs, a turn later:
  // sized now, the scroll bar reaches the new row.
  sheet_->resize(sheet_->width(), std::max(sheet_->height(), sheet_->sizeHint().height()));
  revealWhole(cell);
}

void BulkProductGrid::revealWhole(QWidget* cell) {
  // The cell, not its row (a row wider than the window would be centred, scrolled sideways), and
  // the whole cell, not only its caret as ensureWidgetVisible keeps a text field's: what is typed
  // at the start of a cell whose text was selected shows too.
  QRect box(cell->mapTo(sheet_, QPoint(0, 0)), cell->size());
  if (box.left() <= widths_.value(0)) box.setLeft(0);  // a row's first cell brings its number along
  constexpr int margin = 8;
  if (box.top() - margin <= header_->height()) box.setTop(0);  // the first row brings the header along
  ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + margin, box.height() / 2 + margin);
}

bool BulkProductGrid::showsWhole(const QWidget* cell) const {
  return viewport()->rect().contains(QRect(cell->mapTo(viewport(), QPoint(0, 0)), cell->size()));
}

bool BulkProductGrid::focusNextPrevChild(bool next) {
  // From a row's last stop Tab goes on to the next row's first, made as needed (and Shift+Tab
  // back from a first stop); the rest of the chain as usual.
  QWidget* focused = QApplication::focusWidget();
  const int position = rows_->positionOf(focused);
  if (position >= 0) {
    const QList<QWidget*> stops = rows_->editorsAt(position)->tabStops();
    const qsizetype at = stops.indexOf(focused);
    const bool leavesRow = at >= 0 && (next ? at == stops.size() - 1 : at == 0);
    if (leavesRow && rows_->focusNeighbour(position, next)) return true;
  }
  // Not QScrollArea's, which scrolls to the caret after this one has shown the whole cell.
  return QWidget::focusNextPrevChild(next);
}

// --- the rows ---

namespace {

// An empty Tab stop at an edge of the rows: reached from outside, it hands the focus to the row
// beside it; reached from that row, it passes the focus on.
class RowsEdgeStop : public QWidget {
 public:
  RowsEdgeStop(QWidget* parent, std::function<void(bool fromBelow)> enter, bool atTop)
      : QWidget(parent), enter_(std::move(enter)), atTop_(atTop) {
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(0, 0);
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    const bool forward = event->reason() != Qt::BacktabFocusReason;
    // Coming into the rows: at the top going down, at the bottom going up.
    if (forward == atTop_)
      enter_(!forward);
    else
      focusNextPrevChild(forward);
  }

 private:
  std::function<void(bool)> enter_;
  bool atTop_;
};

}  // namespace

BulkGridRows::BulkGridRows(BulkRowLook& look, QWidget* parent) : QWidget(parent), look_(look) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setMouseTracking(true);  // a painted row gets its editors as the mouse comes over it
  before_ = new RowsEdgeStop(this, [this](bool) { enterRow(0, false); }, true);
  after_ = new RowsEdgeStop(this, [this](bool) { enterRow(count() - 1, true); }, false);
  setTabOrder(before_, after_);
  tops_ = {0};
}

void BulkGridRows::setHeaders(const QStringList& headers, const QList<int>& widths) {
  headers_ = headers;
  widths_ = widths;
  for (BulkGridDataRow* editors : std::as_const(editors_)) {
    if (!editors) continue;
    editors->setColumnWidths(widths_);
    editors->relabel(headers_);
  }
  updateGeometry();
  update();
}

void BulkGridRows::setRows(const QList<BulkRow>& rows) {
  rows_ = rows;
  QHash<const BulkGridRow*, BulkGridDataRow*> kept;
  editors_.clear();
  for (const BulkRow& row : rows) {
    BulkGridDataRow* editors = byRow_.take(row.get());
    if (editors) kept.insert(row.get(), editors);
    editors_ << editors;
  }
  for (BulkGridDataRow* gone : std::as_const(byRow_)) {
    // Gone from sight and from the names a search finds (a row that took its place has them now);
    // deleted in later turns, a few at a time.
    gone->hide();
    gone->setObjectName(QString());
    for (QWidget* part : gone->findChildren<QWidget*>()) part->setObjectName(QString());
    dropped_ << gone;
  }
  byRow_ = kept;
  const bool removable = rows_.size() > 1;
  for (int i = 0; i < editors_.size(); ++i)
    if (editors_[i]) {
      editors_[i]->setPosition(i, removable);
      editors_[i]->setError(errors_.value(i));
    }
  place();
  chainTabStops();
  if (!dropped_.isEmpty() && !dropping_) {
    dropping_ = true;
    QTimer::singleShot(0, this, [this] { dropSome(); });
  }
}

void BulkGridRows::setErrors(const QMap<int, QString>& errors) {
  if (errors == errors_) return;
  errors_ = errors;
  for (int i = 0; i < editors_.size(); ++i)
    if (editors_[i]) editors_[i]->setError(errors_.value(i));
  place();
}

void BulkGridRows::setCategoryNames(const QStringList& names) {
  if (names == categoryNames_) return;
  categoryNames_ = names;
  for (BulkGridDataRow* editors : std::as_const(editors_))
    if (editors) editors->setCategoryNames(names);
  update();
}

BulkGridDataRow* BulkGridRows::makeEditors(int position) {
  if (BulkGridDataRow* made = editors_.value(position)) return made;
  const BulkRow& row = rows_[position];
  auto* editors = new BulkGridDataRow(row, this);
  editors->setCategoryNames(categoryNames_);
  if (!widths_.isEmpty()) editors->setColumnWidths(widths_);
  editors->relabel(headers_.isEmpty() ? headerTexts(AppLocalizations::of(this)) : headers_);
  editors->changed = [this] {
    if (onChanged) onChanged();
  };
  editors->removeRequested = [this, editors] {
    const int at = int(editors_.indexOf(editors));
    if (at >= 0 && onRemoveRow) onRemoveRow(at);
  };
  editors->keyComing = [this](QWidget* cell) {
    if (onKeyComing) onKeyComing(cell);
  };
  editors->setPosition(position, rows_.size() > 1);
  editors->setError(errors_.value(position));
  editors_[position] = editors;
  byRow_.insert(row.get(), editors);
  editors->setGeometry(rowRect(position));
  editors->show();
  chainTabStops();
  return editors;
}

int BulkGridRows::positionOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w && w != this; w = w->parentWidget())
    if (auto* editors = qobject_cast<const BulkGridDataRow*>(w)) return int(editors_.indexOf(editors));
  return -1;
}

QRect BulkGridRows::rowRect(int position) const {
  if (position < 0 || position + 1 >= tops_.size()) return {};
  return {0, tops_[position], width(), tops_[position + 1] - tops_[position]};
}

int BulkGridRows::positionAt(int y) const {
  // The last row whose top is at or above y.
  const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  const int position = int(after - tops_.begin()) - 1;
  return position >= 0 && position < count() ? position : -1;
}

void BulkGridRows::place() {
  tops_.resize(rows_.size() + 1);
  int top = 0;
  for (int i = 0; i < rows_.size(); ++i) {
    tops_[i] = top;
    top += look_.rowHeight() + (errors_.value(i).isEmpty() ? 0 : look_.errorHeight());
  }
  tops_[rows_.size()] = top;
  for (int i = 0; i < editors_.size(); ++i)
    if (editors_[i]) editors_[i]->setGeometry(rowRect(i));
  updateGeometry();
  update();
}

void BulkGridRows::chainTabStops() {
  QWidget* previous = before_;
  for (BulkGridDataRow* editors : std::as_const(editors_)) {
    if (!editors) continue;
    for (QWidget* cell : editors->tabCells()) {
      setTabOrder(previous, cell);
      previous = cell;
    }
  }
  setTabOrder(previous, after_);
}

bool BulkGridRows::focusNeighbour(int position, bool next) {
  const int neighbour = position + (next ? 1 : -1);
  if (neighbour < 0 || neighbour >= count()) return false;
  enterRow(neighbour, !next);
  return true;
}

void BulkGridRows::enterRow(int position, bool fromBelow) {
  if (position < 0 || position >= count()) return;
  const QList<QWidget*> stops = makeEditors(position)->tabStops();
  stops[fromBelow ? stops.size() - 1 : 0]->setFocus(fromBelow ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

QSize BulkGridRows::sizeHint() const {
  int width = 0;
  for (int w : widths_) width += w;
  return {width, tops_.last()};
}

void BulkGridRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (int i = 0; i < editors_.size(); ++i)
    if (editors_[i]) editors_[i]->setGeometry(rowRect(i));
}

void BulkGridRows::paintEvent(QPaintEvent* event) {
  if (widths_.isEmpty()) return;
  QPainter p(this);
  const AppLocalizations& l = AppLocalizations::of(this);
  const QString placeholder = newCategoryText(l);
  const QString noDate = noDateText(l);
  const QRect exposed = event->rect();
  const int first = std::max(0, positionAt(exposed.top()));
  for (int i = first; i < count() && tops_[i] <= exposed.bottom(); ++i) {
    if (editors_[i]) continue;  // the editors paint themselves
    const QRect rect = rowRect(i);
    const QString error = errors_.value(i);
    paintBulkRowBackground(p, rect, i, !error.isEmpty(), this);
    p.save();
    p.translate(rect.topLeft());
    look_.paint(p, {.row = rows_[i].get(),
                    .position = i,
                    .removable = rows_.size() > 1,
                    .categoryMenu = !categoryNames_.isEmpty(),
                    .error = error,
                    .widths = widths_,
                    .categoryPlaceholder = placeholder,
                    .noDate = noDate});
    p.restore();
  }
}

void BulkGridRows::mouseMoveEvent(QMouseEvent* event) {
  // The editors come before the mouse can press one.
  const int position = positionAt(event->position().toPoint().y());
  if (position >= 0) makeEditors(position);
  QWidget::mouseMoveEvent(event);
}

void BulkGridRows::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int position = positionAt(point.y());
  if (position < 0) {
    QWidget::mousePressEvent(event);
    return;
  }
  // A press on a painted row (no mouse came over it first): the editors, then the cell pressed.
  BulkGridDataRow* editors = makeEditors(position);
  editors->layout()->activate();
  for (QWidget* at = editors->childAt(editors->mapFrom(this, point)); at && at != editors; at = at->parentWidget()) {
    if (auto* edit = qobject_cast<QLineEdit*>(at)) {
      edit->setFocus(Qt::MouseFocusReason);
      return;
    }
    if (auto* box = qobject_cast<QComboBox*>(at)) {
      box->setFocus(Qt::MouseFocusReason);
      box->showPopup();
      return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(at)) {
      if (button->focusPolicy() & Qt::ClickFocus) button->setFocus(Qt::MouseFocusReason);
      button->click();
      return;
    }
  }
}

void BulkGridRows::dropSome() {
  // Later, not now: the remove button of a dropped row may be the caller.
  constexpr int perTurn = 16;
  for (int i = 0; i < perTurn && !dropped_.isEmpty(); ++i)
    if (QPointer<BulkGridDataRow> gone = dropped_.takeFirst()) gone->deleteLater();
  dropping_ = !dropped_.isEmpty();
  if (dropping_) QTimer::singleShot(0, this, [this] { dropSome(); });
}

// --- one row ---

namespace {

// The unit picker of a row: the wheel changes the unit only while the picker has the focus, so
// scrolling the grid past it scrolls the grid and never changes a unit by the way.
class GridUnitBox : public QComboBox {
 public:
  explicit GridUnitBox(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);  // the wheel alone does not give it the keyboard
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    if (!hasFocus()) {
      event->ignore();
      return;
    }
    QComboBox::wheelEvent(event);
  }
};

}  // namespace

BulkGridDataRow::BulkGridDataRow(BulkRow row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, bulkRowMargin, 0, bulkRowMargin);
  column->setSpacing(0);
  line_ = new QWidget(this);
  auto* cells = new QHBoxLayout(line_);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(0);

  number_ = makeLabel(line_, "bodySmall", {}, "muted");
  number_->setAlignment(Qt::AlignCenter);
  cells->addWidget(cell(number_, bulkNarrowestWidths[0]));
  columns_ << number_;

  QString* texts[] = {&row_->name, &row_->category, &row_->cost, &row_->selling, &row_->reorder, &row_->stock};
  for (int f = 0; f < 6; ++f) {
    auto* edit = new GridCellEdit(line_);
    setVariant(edit, "gridCell");
    edit->setFixedHeight(bulkCellHeight);
    edit->setText(*texts[f]);
    edit->setCursorPosition(0);
    QString* text = texts[f];
    // The row keeps what the cell shows. Not the signal's text: a number cell's filter sets the
    // text again while the edit's textEdited runs, and textChanged then still brings the
    // unfiltered text after the filtered one.
    connect(edit, &QLineEdit::textChanged, this, [this, text, edit] {
      const QString now = edit->text();
      edit->setToolTip(edit->shownText() == now ? QString() : now);
      if (*text == now) return;
      *text = now;
      if (changed) changed();
    });
    if (f >= costField) {
      const bool decimal = f != reorderField;
      // The row still holds the text before the edit: textEdited comes before textChanged.
      connect(edit, &QLineEdit::textEdited, this, [edit, text, decimal] { keepOnly(edit, *text, decimal); });
    }
    if (f != categoryField)
      connect(edit, &QLineEdit::returnPressed, edit, [edit] {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &tab);
      });
    fields_ << edit;
  }
  cells->addWidget(cell(fields_[nameField], bulkNarrowestWidths[1]));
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
  categoryMenu_->setFixedSize(bulkCategoryMenuWidth, bulkCellHeight);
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
  cells->addWidget(cell(category, bulkNarrowestWidths[2]));
  columns_ << category;

  unit_ = new GridUnitBox(line_);
  setVariant(unit_, "gridCell");
  unit_->setFixedHeight(bulkCellHeight);
  for (const QString& code : productUnitOptions()) unit_->addItem(code, code);
  const int unitIndex = int(productUnitOptions().indexOf(row_->unit));
  unit_->setCurrentIndex(unitIndex >= 0 ? unitIndex : 0);
  // Whatever changed the choice (a click, a key, assistive technology), the row keeps what shows.
  connect(unit_, &QComboBox::currentIndexChanged, this, [this](int index) {
    const QString unit = unit_->itemData(index).toString();
    if (unit.isEmpty() || unit == row_->unit) return;
    row_->unit = unit;
    if (changed) changed();
  });
  cells->addWidget(cell(unit_, bulkNarrowestWidths[3]));
  columns_ << unit_;

  for (int f = costField; f <= stockField; ++f) {
    cells->addWidget(cell(fields_[f], bulkNarrowestWidths[f + 2]));
    columns_ << fields_[f];
  }

  expiry_ = new QPushButton(line_);
  setVariant(expiry_, "gridCell");
  expiry_->setFixedHeight(bulkCellHeight);
  expiry_->setCursor(Qt::PointingHandCursor);
  connect(expiry_, &QPushButton::clicked, this, [this] { detach(pickExpiry(), QStringLiteral("bulk row expiry")); });
  cells->addWidget(cell(expiry_, bulkNarrowestWidths[8]));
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
  cells->addWidget(cell(remove_, bulkNarrowestWidths[9]));
  columns_ << remove_;
  cells->addStretch(1);
  column->addWidget(line_);

  // Coloured through its palette: the theme's error tone would not read on the row's tint.
  errorLine_ = makeLabel(this, "labelSmall");
  followTheme(errorLine_, [label = errorLine_] {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, bulkRowErrorText(label));
    label->setPalette(palette);
  });
  QFont small = errorLine_->font();
  small.setPixelSize(11);
  errorLine_->setFont(small);
  errorLine_->setContentsMargins(bulkErrorIndent, 0, 6, 4);
  errorLine_->hide();
  column->addWidget(errorLine_);

  renderExpiry();
  for (QWidget* cell : tabCells()) cell->installEventFilter(this);
}

bool BulkGridDataRow::eventFilter(QObject* watched, QEvent* event) {
  // A key goes to the cell that has the keyboard even when the grid was scrolled away from it:
  // the cell comes back into view first, so the key changes only what shows. Its shortcut
  // override comes first (a cell's shortcut, the category menu's, then takes the key instead).
  const bool typed = event->type() == QEvent::InputMethod &&
                     !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty();
  const bool pressed = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                       !isModifierKey(static_cast<QKeyEvent*>(event)->key());
  if ((typed || pressed) && keyComing) keyComing(static_cast<QWidget*>(watched));
  // A key can come to the cell its window keeps for the keyboard while the window is not the
  // active one (an X session without a window manager, after a dialog closed): the cell shows no
  // ring and no caret then. Such a key first brings the window and the cell's ring forward. Tab
  // then moves on as usual, to a cell that shows it; any other key is spent on showing where the
  // keyboard is, so nothing is typed into a cell the person could not see taking it.
  if (event->type() != QEvent::KeyPress || window()->isActiveWindow()) return QWidget::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (isModifierKey(key)) return false;
  window()->activateWindow();               // the platform's keys come here from now on
  QApplication::setActiveWindow(window());  // and the ring shows now, not after the round trip
  static_cast<QWidget*>(watched)->setFocus(Qt::OtherFocusReason);
  return key != Qt::Key_Tab && key != Qt::Key_Backtab;
}

QList<QWidget*> BulkGridDataRow::tabCells() const {
  return {fields_[nameField],   fields_[categoryField], unit_,  fields_[costField], fields_[sellingField],
          fields_[reorderField], fields_[stockField],   expiry_, remove_};
}

QList<QWidget*> BulkGridDataRow::tabStops() const {
  QList<QWidget*> stops = tabCells();
  if (!remove_->isEnabled()) stops.removeLast();
  return stops;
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
  fields_[categoryField]->setPlaceholderText(newCategoryText(l));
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
  expiry_->setText(text.isEmpty() ? noDateText(l) : text);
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
  paintBulkRowBackground(p, rect(), position_, !error_.isEmpty(), this);
}

namespace {

// The tint of a row with an error: the error container at half strength over the page, made
// opaque so that the text on it is measured against what shows.
QColor errorRowTint(const QWidget* context) {
  const QColor over = colors(context).errorContainer;
  const QColor under = appBackground(context);
  auto half = [](float a, float b) { return (a + b) / 2; };
  return QColor::fromRgbF(half(over.redF(), under.redF()), half(over.greenF(), under.greenF()),
                          half(over.blueF(), under.blueF()));
}

}  // namespace

QColor bulkRowErrorText(const QWidget* context) { return readableOn(colors(context).error, errorRowTint(context)); }

void paintBulkRowBackground(QPainter& p, const QRect& rect, int position, bool hasError, const QWidget* context) {
  const AppColorScheme& c = colors(context);
  if (hasError) {
    p.fillRect(rect, errorRowTint(context));
    p.fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), c.error);
  } else {
    p.fillRect(rect, position % 2 == 1 ? appBackground(context) : c.surface);
  }
  p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c.outlineVariant);
}
