#pragma once

#include <QListView>
#include <QStyledItemDelegate>

#include <optional>

#include "screens/expenses/expense_day_groups.h"
#include "widgets/paged_list_model.h"

// The grouped expenses as one model: day headers and the rows read so far, each named by its id,
// so a new page, a written row or a day turning moves the view only where it changed.
class ExpenseListModel : public PagedListModel<ExpenseDays::Item> {
 public:
  enum Role { IsHeaderRole = Qt::UserRole + 1, ExpenseIdRole };

  using PagedListModel::PagedListModel;

  // Groups `expenses` (newest first) by local day, with the days' totals where known; `today`
  // names "Today" and "Yesterday".
  void setExpenses(const QList<Expense>& expenses, const QHash<QDate, double>& dayTotals, const QDate& today,
                   const AppLocalizations& l10n);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  const ExpenseDays::Item& item(int row) const { return rowAt(row); }
  const Expense* expenseAt(int row) const;
};

// Paints a header as one line (label, day total) and an expense row (category dot, description,
// amount; category and time below), with the swipe's error background behind a row being dragged.
class ExpenseRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int headerHeight = 40;
  static constexpr int rowHeight = 64;

  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list itself. For a user who may change expenses: click or Enter is a tap, a drag to the left
// reveals the delete background and past the threshold asks to delete, as do the Delete key and
// the context menu's "Delete". Without that right rows react to nothing.
class ExpenseListView : public QListView {
  Q_OBJECT
 public:
  explicit ExpenseListView(QWidget* parent = nullptr);

  ExpenseListModel* expenseModel() const { return model_; }
  void setActionsEnabled(bool enabled);
  bool actionsEnabled() const { return actionsEnabled_; }

  // The row being dragged aside and how far (negative: to the left).
  std::optional<QString> swipedId() const { return swipedId_; }
  int swipeOffset() const { return swipeOffset_; }
  // Puts the dragged row back (a cancelled delete).
  void resetSwipe();
  // How far a row must be dragged before the delete is asked.
  int swipeThreshold() const;

 signals:
  void tapped(const QString& id);
  void deleteRequested(const QString& id);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Day headers are no rows to stand on: the keyboard's current row steps over them.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::optional<QString> idAt(const QPoint& pos) const;
  std::optional<QString> currentId() const;

  ExpenseListModel* model_;
  bool actionsEnabled_ = false;
  std::optional<QString> pressedId_;
  QPoint pressPos_;
  bool dragging_ = false;
  std::optional<QString> swipedId_;
  int swipeOffset_ = 0;
};
