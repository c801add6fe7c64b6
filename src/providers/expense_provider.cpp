#include "providers/expense_provider.h"

#include <QPointer>

#include <exception>

#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/dashboard_provider.h"
#include "providers/setup_checklist_provider.h"
#include "utils/api_error.h"
#include "utils/formatters.h"

// ---- ExpenseEditor ----

ExpenseEditor::ExpenseEditor(AccountingRepository& repository, std::shared_ptr<ExpenseService> service,
                             std::function<void()> afterWrite)
    : repository_(repository), service_(std::move(service)), afterWrite_(std::move(afterWrite)) {}

QCoro::Task<QList<ExpenseCategory>> ExpenseEditor::loadCategories() {
  auto local = repository_.getExpenseCategories();
  QList<ExpenseCategory> categories = co_await std::move(local);
  if (!categories.isEmpty()) co_return categories;
  auto remote = service_->getExpenseCategories();
  QList<ExpenseCategory> fetched = co_await std::move(remote);
  co_return fetched;
}

QCoro::Task<void> ExpenseEditor::save(std::optional<QString> editId, OrderedJsonObject body) {
  if (editId) {
    // An expense whose create is still queued changes on the device, and its create goes as edited.
    auto unsent = repository_.editUnsentExpense(*editId, body);
    if (co_await std::move(unsent) != AccountingRepository::UnsentChange::none) {
      afterWrite_();
      co_return;
    }
    auto update = service_->updateExpense(*editId, std::move(body));
    Expense updated = co_await std::move(update);
    // Home's totals come from the local table, so the server's answer goes there first.
    auto store = repository_.upsertExpensesFromApi({updated});
    co_await std::move(store);
  } else {
    auto create = repository_.createExpense(std::move(body));
    co_await std::move(create);
  }
  afterWrite_();
}

QCoro::Task<ExpenseCategory> ExpenseEditor::createCategory(QString name) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), name);
  auto create = service_->createExpenseCategory(std::move(body));
  ExpenseCategory created = co_await std::move(create);
  // Stored at once, so an expense recorded with it names it before the next pull.
  std::exception_ptr failure;
  try {
    auto store = repository_.upsertExpenseCategoriesFromApi({created});
    co_await std::move(store);
  } catch (...) {
    failure = std::current_exception();
  }
  // The server has the category either way; the next load or pull stores it.
  if (failure) qWarning("expense category %s not stored locally: %s", qPrintable(created.id),
                        qPrintable(ApiError::message(failure)));
  co_return created;
}

QCoro::Task<void> ExpenseEditor::deleteExpense(QString id) {
  // An expense whose create is still queued goes with its create: the server never hears of it.
  auto unsent = repository_.deleteUnsentExpense(id);
  if (co_await std::move(unsent) != AccountingRepository::UnsentChange::none) {
    afterWrite_();
    co_return;
  }
  auto remove = service_->deleteExpense(id);
  co_await std::move(remove);
  auto local = repository_.deleteLocalExpense(id);
  co_await std::move(local);
  afterWrite_();
}

std::shared_ptr<ExpenseEditor> makeExpenseEditor(ProviderContainer& c) {
  ProviderContainer* container = &c;
  auto afterWrite = [container] {
    detach(container->read(setupChecklistProvider).refresh(), QStringLiteral("setup checklist after expense"));
    detach(container->read(dashboardProvider).refreshFromLocal(), QStringLiteral("dashboard after expense"));
  };
  return std::make_shared<ExpenseEditor>(c.read(accountingRepositoryProvider), c.readShared(expenseServiceProvider),
                                         std::move(afterWrite));
}

// ---- list state ----

QList<Expense> ExpenseListState::filtered() const {
  if (searchQuery.isEmpty()) return expenses;
  const QString query = searchQuery.toLower();
  QList<Expense> matches;
  for (const Expense& e : expenses) {
    if (e.description.toLower().contains(query) || e.categoryName.value_or(QString()).toLower().contains(query))
      matches << e;
  }
  return matches;
}

ExpenseSummary ExpenseSummary::of(const QList<Expense>& expenses, const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  const QDateTime dayStart(today, QTime(0, 0));
  const QDateTime weekStart(today.addDays(1 - today.dayOfWeek()), QTime(0, 0));
  const QDateTime monthStart(QDate(today.year(), today.month(), 1), QTime(0, 0));
  ExpenseSummary summary;
  for (const Expense& e : expenses) {
    const QDateTime at = e.incurredAt.toLocalTime();
    if (at >= dayStart) summary.today += e.amount;
    if (at >= weekStart) summary.week += e.amount;
    if (at >= monthStart) summary.month += e.amount;
  }
  summary.today = roundMoney(summary.today);
  summary.week = roundMoney(summary.week);
  summary.month = roundMoney(summary.month);
  return summary;
}

// ---- ExpenseListNotifier ----

ExpenseListNotifier::ExpenseListNotifier(AccountingRepository& repository, std::shared_ptr<ExpenseService> service,
                                         ExpenseEditor& editor, QObject* parent)
    : StateNotifier<ExpenseListState>(ExpenseListState{}, parent),
      repository_(repository),
      service_(std::move(service)),
      editor_(editor) {}

ExpenseFilter ExpenseListNotifier::filter() const {
  const ExpenseListState& s = state();
  return ExpenseFilter{s.selectedCategoryId, s.rangeStart, s.rangeEnd};
}

QCoro::Task<> ExpenseListNotifier::load() {
  QPointer self(this);
  const quint64 serial = ++latestLoad_;
  ++runningLoads_;
  const ExpenseFilter wanted = filter();
  AccountingRepository& repository = repository_;
  std::shared_ptr<ExpenseService> service = service_;
  auto isLatest = [&] { return self && serial == latestLoad_; };
  auto withoutDeleted = [&](QList<Expense>& rows) {
    if (!deleted_.isEmpty()) rows.removeIf([&](const Expense& e) { return deleted_.contains(e.id); });
  };

  auto localExpenses = repository.getExpenses(wanted);
  QList<Expense> expenses = co_await std::move(localExpenses);
  auto localCategories = repository.getExpenseCategories();
  QList<ExpenseCategory> categories = co_await std::move(localCategories);
  if (isLatest()) {
    withoutDeleted(expenses);
    ExpenseListState next = state();
    next.loading = expenses.isEmpty();
    next.errorText.reset();
    next.expenses = std::move(expenses);
    next.categories = std::move(categories);
    setState(std::move(next));
  }

  std::exception_ptr failure;
  try {
    auto fetchExpenses = service->getExpenses(ExpenseQuery{wanted.categoryId, wanted.startDate, wanted.endDate});
    QList<Expense> remote = co_await std::move(fetchExpenses);
    auto fetchCategories = service->getExpenseCategories();
    QList<ExpenseCategory> remoteCategories = co_await std::move(fetchCategories);
    if (!self) co_return;  // the page went while the server answered, and its repository may have
    auto storeExpenses = repository.upsertExpensesFromApi(std::move(remote));
    co_await std::move(storeExpenses);
    auto storeCategories = repository.upsertExpenseCategoriesFromApi(std::move(remoteCategories));
    co_await std::move(storeCategories);
    auto reread = repository.getExpenses(wanted);
    QList<Expense> fresh = co_await std::move(reread);
    auto rereadCategories = repository.getExpenseCategories();
    QList<ExpenseCategory> freshCategories = co_await std::move(rereadCategories);
    if (isLatest()) {
      withoutDeleted(fresh);
      ExpenseListState next = state();
      next.expenses = std::move(fresh);
      next.categories = std::move(freshCategories);
      next.loading = false;
      setState(std::move(next));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && isLatest()) {
    ExpenseListState next = state();
    next.loading = false;
    if (next.expenses.isEmpty()) next.errorText = ApiError::message(failure);
    setState(std::move(next));
  }
  if (self) --runningLoads_;
}

QCoro::Task<> ExpenseListNotifier::selectCategory(std::optional<QString> categoryId) {
  ExpenseListState next = state();
  next.selectedCategoryId = std::move(categoryId);
  setState(std::move(next));
  auto reload = load();
  co_await std::move(reload);
}

QCoro::Task<> ExpenseListNotifier::setRange(std::optional<QDateTime> start, std::optional<QDateTime> end) {
  ExpenseListState next = state();
  if (start && end) {
    next.rangeStart = std::move(start);
    next.rangeEnd = std::move(end);
  } else {
    next.rangeStart.reset();
    next.rangeEnd.reset();
  }
  setState(std::move(next));
  auto reload = load();
  co_await std::move(reload);
}

void ExpenseListNotifier::setSearchQuery(const QString& query) {
  if (query == state().searchQuery) return;
  ExpenseListState next = state();
  next.searchQuery = query;
  setState(std::move(next));
}

QCoro::Task<void> ExpenseListNotifier::deleteExpense(QString id) {
  QPointer self(this);
  deleted_.insert(id);
  {
    ExpenseListState next = state();
    next.expenses.removeIf([&](const Expense& e) { return e.id == id; });
    setState(std::move(next));
  }
  auto remove = failureOf(editor_.deleteExpense(id));
  const TaskFailure failure = co_await std::move(remove);
  if (!failure.error) co_return;
  if (self) deleted_.remove(id);
  std::rethrow_exception(failure.error);
}

std::shared_ptr<ExpenseListNotifier> makeExpenseListNotifier(ProviderContainer& c) {
  return std::make_shared<ExpenseListNotifier>(c.read(accountingRepositoryProvider),
                                               c.readShared(expenseServiceProvider), c.read(expenseEditorProvider));
}
