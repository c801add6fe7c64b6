#pragma once

#include <QCoro/QCoroTask>

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "widgets/page.h"
#include "widgets/search_from_top.h"

class ExpenseListNotifier;
class ExpenseListView;
class LoadStates;
class MessageView;
class PullToRefreshArea;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SummaryStatCard;

// The business's expenses: today's, this week's and this month's totals, a search, a date range
// and category chips over the expenses grouped by day. A user who may record expenses adds,
// edits today's and deletes them from here; the controls follow that right as it changes.
class ExpenseListScreen : public Page {
  Q_OBJECT
 public:
  explicit ExpenseListScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ExpenseListScreen() override;

  ExpenseListNotifier& notifier() const { return *list_; }
  ExpenseListView* listView() const { return listView_; }

  // What the controls do (tests and the preview drive them directly too).
  void openAdd();
  void openExpense(const QString& id);
  void askDelete(const QString& id);
  void pickRange();

 protected:
  void onFirstShow() override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // The list runs to the page's bottom and keeps the room as its own end, scrolled with its rows.
  void keepBottomClear(int pixels) override;

 private:
  bool canRecord() const;
  void relabel();
  void render();
  void renderCategories();
  void updateActions();
  void reload();
  QCoro::Task<> refresh();
  QCoro::Task<> addExpense();
  QCoro::Task<> editExpense(Expense expense);
  QCoro::Task<> confirmDelete(QString id);
  QCoro::Task<> chooseRange();

  std::shared_ptr<ExpenseListNotifier> list_;
  QString categoriesShown_;  // what the chip row was built for
  // After the form for a new expense: the expenses listed before it opened. The new one, once
  // listed, is scrolled into sight.
  std::optional<QSet<QString>> listedBeforeAdd_;
  SearchFromTop fromTop_{nullptr};
  void showAddedExpense();

  QPushButton* addButton_;
  QToolButton* refreshButton_;
  QToolButton* rangeButton_;
  QPushButton* fab_ = nullptr;
  QList<SummaryStatCard*> cards_;
  QLineEdit* search_;
  QWidget* rangeChip_;
  QLabel* rangeText_;
  QToolButton* rangeClear_;
  QWidget* chipRow_;
  QHBoxLayout* chipLayout_;
  LoadStates* body_;
  QPushButton* retry_;
  MessageView* emptyView_;
  QPushButton* emptyAdd_;
  MessageView* noMatchView_;
  ExpenseListView* listView_;
  PullToRefreshArea* pull_;
};
