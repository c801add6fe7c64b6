/*
 * Shows the expenses as day headers interleaved with expense rows, all grouped by
 * ExpenseDays::group. The model exposes a header flag, an expense id (empty for headers) and a
 * text form of each row; the delegate paints headers as plain text and expenses as rounded cards.
 * The view turns left swipes, taps, Delete, Enter and Space, and its context menu into tapped and
 * deleteRequested for the screen. All of these are ignored when actions are disabled, and the
 * cursor skips over headers. The swipe state (swipedId_, swipeOffset_) lives in the view, and the
 * delegate reads it when painting.
 */
#include "screens/expenses/expense_list_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/long_text.h"
#include "widgets/app_icons.h"
#include "widgets/row_look.h"

// ---- model ----

void ExpenseListModel::setExpenses(const QList<Expense>& expenses, const QHash<QDate, double>& dayTotals,
                                   const QDate& today, const AppLocalizations& l10n) {
  // The rows are replaced as a whole on every call.
  setRows(ExpenseDays::group(expenses, dayTotals, today, l10n));
}

const Expense* ExpenseListModel::expenseAt(int row) const {
  // Gives nullptr for a row out of range and for a header row.
  if (row < 0 || row >= rowCount() || rowAt(row).header) return nullptr;
  return &rowAt(row).expense;
}

QVariant ExpenseListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ExpenseDays::Item& it = rowAt(index.row());
  switch (role) {
    case IsHeaderRole:
      return it.header;
    case ExpenseIdRole:
      // An invalid id marks a header; idAt and currentId rely on this.
      return it.header ? QVariant() : QVariant(it.expense.id);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // A header reads as its label and the day's total; an expense reads as its description and
      // amount.
      if (it.header) return it.label + QStringLiteral("  ") + formatTzs(it.dayTotal);
      return LongText::shown(it.expense.description) + QStringLiteral(", ") + formatTzs(it.expense.amount);
    default:
      return {};
  }
}

// ---- delegate ----

namespace {

QFont fontOf(const AppTextStyle& style) { return style.font(); }

}  // namespace

QSize ExpenseRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool header = index.data(ExpenseListModel::IsHeaderRole).toBool();
  // Each row is as wide as the view and has one of two fixed heights.
  return {option.rect.width(), header ? headerHeight : rowHeight};
}

void ExpenseRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The swipe state and the colours come from the view, so nothing is painted on any other widget.
  const auto* view = qobject_cast<const ExpenseListView*>(option.widget);
  if (!view) return;
  const AppColorScheme& c = colors(view);
  const ExpenseListModel* model = view->expenseModel();
  const ExpenseDays::Item& item = model->item(index.row());
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (item.header) {
    const QRect text = r.adjusted(4, 12, -4, -4);
    // The day's heading sits on the page.
    p->setFont(fontOf(AppTypography::labelLarge()));
    // readableOn adjusts the text colour against the page background, because headers have no card
    // behind them.
    p->setPen(readableOn(c.onSurfaceVariant, appBackground(view)));
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, item.label);
    p->setPen(readableOn(c.onSurface, appBackground(view)));
    p->drawText(text, Qt::AlignRight | Qt::AlignVCenter, formatTzs(item.dayTotal));
    p->restore();
    return;
  }
  const Expense& e = item.expense;
  const QRect card = r.adjusted(0, 2, 0, -2);
  int offset = 0;
  // Only the swiped row is shifted, and its offset is never positive.
  if (view->swipedId() == e.id) offset = view->swipeOffset();
  // The red backdrop with the delete icon sits behind the card and shows as the card slides left;
  // the icon ends 20 px from the right edge.
  if (offset < 0) {
    QPainterPath behind;
    behind.addRoundedRect(card, 12, 12);
    p->fillPath(behind, c.error);
    const QRect icon(card.right() - 44, card.center().y() - 12, 24, 24);
    AppIcons::icon(QStringLiteral("delete"), c.onError).paint(p, icon);
  }
  const QRect face = card.translated(offset, 0);
  QPainterPath path;
  path.addRoundedRect(face, 12, 12);
  // RowLook supplies the fill, text colours and focus ring for the row's hover and focus state.
  const RowLook look(option, view, c.surface);
  p->fillPath(path, look.fill());
  p->setPen(QPen(c.outlineVariant, 1));
  p->drawPath(path);
  look.paintRing(*p, QRectF(face), 12);

  const QRect inner = face.adjusted(16, 10, -16, -10);
  const QColor dot = ExpenseDays::categoryColor(e.categoryName, view);
  p->setPen(Qt::NoPen);
  p->setBrush(dot);
  // A 10 px dot coloured by category, 6 px below the top of the text area.
  p->drawEllipse(QRectF(inner.left(), inner.top() + 6, 10, 10));

  // The text starts 22 px in, clear of the dot.
  const QRect text = inner.adjusted(22, 0, 0, 0);
  const QFont amountFont = fontOf(AppTypography::titleSmall());
  const QString amount = formatTzs(e.amount);
  // The amount is measured first so that the description stops 12 px short of it, then elides.
  const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
  const QRect line1(text.left(), text.top(), text.width(), text.height() / 2);
  p->setFont(amountFont);
  p->setPen(look.text(c.onSurface));
  p->drawText(line1, Qt::AlignRight | Qt::AlignVCenter, amount);
  const QFont descriptionFont = fontOf(AppTypography::bodyMedium());
  p->setFont(descriptionFont);
  const QRect descriptionRect = line1.adjusted(0, 0, -(amountWidth + 12), 0);
  p->drawText(descriptionRect, Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(descriptionFont).elidedText(LongText::shown(e.description), Qt::ElideRight, descriptionRect.width()));
  QString detail = ExpenseDays::timeOfDay(e.incurredAt);
  // The detail reads "category · time", or the time alone when the category is missing or empty.
  if (e.categoryName && !e.categoryName->isEmpty()) detail = *e.categoryName + QStringLiteral(" · ") + detail;
  const QFont detailFont = fontOf(AppTypography::bodySmall());
  p->setFont(detailFont);
  p->setPen(look.text(c.onSurfaceVariant));
  const QRect line2(text.left(), line1.bottom() + 1, text.width(), text.height() - line1.height());
  p->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(detailFont).elidedText(detail, Qt::ElideRight, line2.width()));
  p->restore();
}

// ---- view ----

ExpenseListView::ExpenseListView(QWidget* parent) : QListView(parent), model_(new ExpenseListModel(this)) {
  setObjectName(QStringLiteral("expenseList"));
  setModel(model_);
  setItemDelegate(new ExpenseRowDelegate(this));
  setFrameShape(QFrame::NoFrame);
  // Nothing is selected; the current index is used only for the keyboard.
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse tracking and hover let RowLook draw the hover state.
  setMouseTracking(true);
  setSpacing(0);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(QStringLiteral("Expenses"));
}

void ExpenseListView::setActionsEnabled(bool enabled) {
  actionsEnabled_ = enabled;
  // Turning actions off also puts back any swiped row.
  if (!enabled) resetSwipe();
}

// The larger of 96 px and 40% of the width: a 400 px viewport needs a 160 px swipe, a 200 px one
// needs 96 px.
int ExpenseListView::swipeThreshold() const { return std::max(96, viewport()->width() * 2 / 5); }

void ExpenseListView::resetSwipe() {
  swipedId_.reset();
  swipeOffset_ = 0;
  dragging_ = false;
  viewport()->update();
}

std::optional<QString> ExpenseListView::idAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  const QVariant id = index.data(ExpenseListModel::ExpenseIdRole);
  // nullopt for a header or for empty space below the rows.
  if (!id.isValid()) return std::nullopt;
  return id.toString();
}

std::optional<QString> ExpenseListView::currentId() const {
  const QVariant id = currentIndex().data(ExpenseListModel::ExpenseIdRole);
  if (!id.isValid()) return std::nullopt;
  return id.toString();
}

void ExpenseListView::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  // Each press starts afresh; a press is recorded only with the left button, actions enabled and
  // an expense under the pointer.
  pressedId_.reset();
  if (!actionsEnabled_ || event->button() != Qt::LeftButton) return;
  pressedId_ = idAt(event->position().toPoint());
  pressPos_ = event->position().toPoint();
  dragging_ = false;
}

void ExpenseListView::mouseMoveEvent(QMouseEvent* event) {
  // Moves that do not follow a recorded press get the base handling.
  if (!pressedId_ || !(event->buttons() & Qt::LeftButton)) {
    QListView::mouseMoveEvent(event);
    return;
  }
  const QPoint delta = event->position().toPoint() - pressPos_;
  // A drag starts only after the pointer moves more than 8 px left and more sideways than up or
  // down. Until then, moves that follow a recorded press skip the base handling.
  if (!dragging_ && delta.x() < -8 && std::abs(delta.x()) > std::abs(delta.y())) dragging_ = true;
  if (!dragging_) return;
  swipedId_ = pressedId_;
  // Clamped to zero, so moving right never shifts the row.
  swipeOffset_ = std::min(0, delta.x());
  viewport()->update();
}

void ExpenseListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  if (!pressedId_) return;
  const QString id = *pressedId_;
  pressedId_.reset();
  if (dragging_) {
    dragging_ = false;
    // Past the threshold the row stays aside while the question is open.
    if (-swipeOffset_ >= swipeThreshold()) {
      emit deleteRequested(id);
    } else {
      // Short of the threshold, the row springs back.
      resetSwipe();
    }
    return;
  }
  // A tap is a release within 8 px (Manhattan distance) of the press, over the same expense.
  if ((event->position().toPoint() - pressPos_).manhattanLength() < 8 && idAt(event->position().toPoint()) == id)
    emit tapped(id);
}

QModelIndex ExpenseListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex next = QListView::moveCursor(action, modifiers);
  if (!next.isValid() || !next.data(ExpenseListModel::IsHeaderRole).toBool()) return next;
  // Left and up-type moves count as backward.
  const bool back = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveLeft;
  // On in the same direction, or, at the list's end, back the other way.
  for (const int step : {back ? -1 : 1, back ? 1 : -1})
    for (int row = next.row() + step; row >= 0 && row < model_->rowCount(); row += step)
      if (!model_->item(row).header) return model_->index(row);
  // With no expense in either direction, the cursor stays where it was.
  return currentIndex();
}

void ExpenseListView::keyPressEvent(QKeyEvent* event) {
  const std::optional<QString> id = currentId();
  // The keys act only with actions enabled and the cursor on an expense; otherwise they go to the
  // base class.
  if (actionsEnabled_ && id) {
    if (event->key() == Qt::Key_Delete) {
      emit deleteRequested(*id);
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      emit tapped(*id);
      return;
    }
  }
  QListView::keyPressEvent(event);
}

void ExpenseListView::contextMenuEvent(QContextMenuEvent* event) {
  // A keyboard request uses the current row and a mouse request uses the row under the pointer;
  // there is no menu over a header.
  const std::optional<QString> id = event->reason() == QContextMenuEvent::Keyboard ? currentId() : idAt(event->pos());
  if (!actionsEnabled_ || !id) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("expenseRowMenu"));
  // The menu deletes itself on close; the id is copied so the action does not depend on the event.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* remove = menu->addAction(AppLocalizations::of(this).text(QStringLiteral("Delete"), QStringLiteral("Futa")));
  remove->setObjectName(QStringLiteral("expenseRowDelete"));
  const QString target = *id;
  connect(remove, &QAction::triggered, this, [this, target] { emit deleteRequested(target); });
  menu->popup(event->globalPos());
}
