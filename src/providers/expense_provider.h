#pragma once

// The expense screens' state and writes.
//
//   auto list = container.read(expenseListProvider);  // held by the list screen
//   co_await list->load();                            // local rows first, then the server's
//   auto& editor = container.read(expenseEditorProvider);
//   co_await editor.save(std::nullopt, body);         // a new expense, queued for the server
//
// Only the newest load publishes its rows: an older load that ends later may still store the
// server's rows, but never shows another filter's expenses.

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "platform/notifier.h"
#include "platform/owned.h"
#include "platform/provider_container.h"
#include "providers/keyset_pager.h"
#include "providers/account_retry_keys.h"
#include "repositories/accounting_repository.h"
#include "services/expense_service.h"
#include "services/retry_keys.h"
#include "utils/ordered_json.h"

// Writes of the expense screens that go beyond the repository: server updates and deletes kept
// in step with the local table, and the home tab told after each one.
class ExpenseEditor : public LifeTracked {
 public:
  // `categoryKeys` keep the idempotency keys of category creates whose answer was lost.
  ExpenseEditor(AccountingRepository& repository, std::shared_ptr<ExpenseService> service,
                std::function<void()> afterWrite,
                std::shared_ptr<RetryKeys> categoryKeys = std::make_shared<RetryKeys>());

  // The local categories; only when there are none, the server's (not stored). Ends unresumed
  // when `asker` (the page that shows them) or the editor is gone after a read.
  QCoro::Task<QList<ExpenseCategory>> loadCategories(const QObject* asker);
  // Without an id a new expense on the device (queued, works offline); with one the server's
  // update, whose answer replaces the local row, unless the expense still has queued writes:
  // then the row changes on the device (offline too) and the change is queued (see
  // AccountingRepository::editUnsentExpense). Tells the home tab after a success.
  QCoro::Task<void> save(std::optional<QString> editId, OrderedJsonObject body);
  // The server's create, then the category stored locally, so every list names it at once. A
  // create of the same name pressed again after a lost answer (from this sheet or a later one)
  // carries the same idempotency key, so the server stores it once.
  QCoro::Task<ExpenseCategory> createCategory(QString name);
  // The server's delete, then the local row, so neither a reload nor home's totals count it. An
  // expense that still has queued writes goes on the device, and its delete is queued after them
  // (or its create that was never sent goes with it, without a word to the server). A delete
  // pressed again after a lost answer that finds the expense gone on the server (404) succeeds.
  QCoro::Task<void> deleteExpense(QString id);

 private:
  AccountingRepository& repository_;
  std::shared_ptr<ExpenseService> service_;
  std::function<void()> afterWrite_;
  // Kept for the signed-in business; the editor lives as long as the container, so a sheet
  // opened again finds them.
  std::shared_ptr<RetryKeys> categoryKeys_;
  // Expenses whose server delete got no answer: the server may have deleted them already.
  QSet<QString> unansweredDeletes_;
};

// The kept keys of expense-category creates whose answer was lost, shared by every place that
// makes one (the form's sheet, the suggestions sheet), for the signed-in business. A create's
// fingerprint is its body, {"name": name}.
inline const Provider<RetryKeys> expenseCategoryKeysProvider{"expenseCategoryKeysProvider", makeAccountRetryKeys};

std::shared_ptr<ExpenseEditor> makeExpenseEditor(ProviderContainer& c);
inline const Provider<ExpenseEditor> expenseEditorProvider{"expenseEditorProvider", makeExpenseEditor};

// Totals of the expenses incurred from today's, Monday's and the month's first midnight on (local
// time; later ones included).
struct ExpenseSummary {
  double today = 0;
  double week = 0;
  double month = 0;
};

// What the expense list shows. Rows are read a page at a time from the local table, with the
// search applied in SQL; the totals come from SQL over every matching row, read or not.
struct ExpenseListState {
  QList<Expense> expenses;  // the rows read so far that match the filter and search, newest first
  bool hasMore = false;     // more rows match than have been read
  QHash<QDate, double> dayTotals;  // each read day's total over all its matching rows
  ExpenseSummary summary;          // over the filter's expenses (not narrowed by the search)
  bool anyExpense = false;         // whether the filter holds any expense (search aside)
  QList<ExpenseCategory> categories;
  bool loading = false;
  std::optional<QString> errorText;
  std::optional<QString> selectedCategoryId;
  std::optional<QDateTime> rangeStart;  // both set or both none
  std::optional<QDateTime> rangeEnd;
  QString searchQuery;

  bool hasRange() const { return rangeStart && rangeEnd; }
};

// Once loaded, the list follows the local expenses: a write to them made anywhere (a sync
// pass's re-key, pull or completion, another screen) reads the rows shown and the totals again.
class ExpenseListNotifier : public StateNotifier<ExpenseListState> {
  Q_OBJECT
 public:
  ExpenseListNotifier(AccountingRepository& repository, ExpenseEditor& editor, QObject* parent = nullptr);

  // Local rows, then the server's stored and read back. Never fails: a failure shows as the error
  // text only while the filter holds no local expense.
  QCoro::Task<> load();
  // Each change of filter reloads.
  QCoro::Task<> selectCategory(std::optional<QString> categoryId);
  QCoro::Task<> setRange(std::optional<QDateTime> start, std::optional<QDateTime> end);
  // Searched in SQL; the rows shown stay until the search's first page is read.
  void setSearchQuery(const QString& query);
  // Reads the next page after the last row shown (once at a time; nothing when none follows).
  void loadMore();
  // Reads the totals and the rows shown again from the local table (the day turned, say).
  QCoro::Task<> reread();
  // Whether a load, or a read after a write to the expenses, is still under way (a load's server
  // half included).
  bool hasRunningLoads() const { return runningLoads_ > 0; }
  // Takes the row off the list at once; throws the failure (the row may come back with a load).
  QCoro::Task<void> deleteExpense(QString id);

  // Rows read at once, and by every further page.
  static constexpr int kPageSize = 100;

 private:
  ExpenseFilter filter() const;
  // Reads the first rows (as many as are shown, a page at least) for the current filter and
  // search; answers false when a newer read of the first rows started meanwhile or the notifier went.
  QCoro::Task<bool> readWindow();
  void withoutDeleted(QList<Expense>& rows) const;
  // Reads the window again after a write to the expenses, once the list has loaded.
  void onExpenseWrites();
  QCoro::Task<> followWrites();

  AccountingRepository& repository_;
  ExpenseEditor& editor_;
  quint64 latestLoad_ = 0;
  int runningLoads_ = 0;
  // Reads the pages after the first rows; every read of the first rows drops a page or a read
  // of them started before it.
  KeysetPager pager_;
  // Expenses taken off the list by a delete; a read that began before it must not bring them back.
  QSet<QString> deleted_;
  std::unique_ptr<WatchBase> expenseWrites_;
};

std::shared_ptr<ExpenseListNotifier> makeExpenseListNotifier(ProviderContainer& c);

inline const ScopedProvider<ExpenseListNotifier> expenseListProvider{"expenseListProvider", makeExpenseListNotifier};
