#include "providers/expense_provider.h"

#include <QPointer>

#include <algorithm>
#include <exception>

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/failure_of.h"
#include "platform/owned.h"
#include "providers/dashboard_provider.h"
#include "providers/setup_checklist_provider.h"
#include "repositories/store_created.h"
#include "services/service_error.h"
#include "utils/api_error.h"
#include "utils/formatters.h"

// ---- ExpenseEditor ----

ExpenseEditor::ExpenseEditor(AccountingRepository& repository, std::shared_ptr<ExpenseService> service,
                             std::function<void()> afterWrite, std::shared_ptr<RetryKeys> categoryKeys)
    : repository_(repository),
      service_(std::move(service)),
      afterWrite_(std::move(afterWrite)),
      categoryKeys_(std::move(categoryKeys)) {}

namespace {

// The body of a new category, which is also its create's fingerprint.
OrderedJsonObject categoryBody(const QString& name) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), name);
  return body;
}

}  // namespace

QCoro::Task<QList<ExpenseCategory>> ExpenseEditor::loadCategories(const QObject* asker) {
  std::shared_ptr<RetryKeys> keys = categoryKeys_;
  // Both the page that asks and this editor must still be there after each read: a page left
  // while the local read waits asks the server nothing.
  auto local = repository_.getExpenseCategories();
  QList<ExpenseCategory> categories = co_await owned(asker, this, std::move(local));
  if (categories.isEmpty()) {
    auto remote = service_->getExpenseCategories();
    categories = co_await owned(asker, this, std::move(remote));
  }
  // A category whose create's answer was lost and that shows up now is stored: its key has done
  // its work.
  for (const ExpenseCategory& category : categories) keys->release(categoryBody(category.name).toJson());
  co_return categories;
}

QCoro::Task<void> ExpenseEditor::save(std::optional<QString> editId, OrderedJsonObject body) {
  const SessionTicket asked = repository_.session();
  if (editId) {
    // An expense that still has queued writes changes on the device, and its change is queued.
    auto unsent = repository_.editUnsentExpense(*editId, body);
    if (co_await owned(this, std::move(unsent)) != AccountingRepository::UnsentChange::none) {
      afterWrite_();
      co_return;
    }
    auto update = service_->updateExpense(*editId, std::move(body));
    Expense updated = co_await owned(this, &repository_, std::move(update));
    // Home's totals come from the local table, so the server's answer goes there first.
    auto store = repository_.upsertExpensesFromApi(asked, {updated});
    co_await owned(this, std::move(store));
  } else {
    auto create = repository_.createExpense(std::move(body));
    co_await owned(this, std::move(create));
  }
  afterWrite_();
}

QCoro::Task<ExpenseCategory> ExpenseEditor::createCategory(QString name) {
  const OrderedJsonObject body = categoryBody(name);
  const SessionTicket asked = repository_.session();
  std::shared_ptr<ExpenseService> service = service_;
  std::function<ServerCall<ExpenseCategory>(QString)> send = [service, body](QString key) {
    return service->createExpenseCategory(body, std::move(key));
  };
  auto create = sendWithRetryKey<ExpenseCategory>(categoryKeys_, body.toJson(), std::move(send));
  ExpenseCategory created = co_await owned(this, &repository_, std::move(create));
  // Stored at once, so an expense recorded with it names it before the next pull.
  auto storing = repository_.upsertExpenseCategoriesFromApi(asked, {created});
  auto stored = storeCreated(std::move(storing), QStringLiteral("expense category ") + created.id);
  co_await std::move(stored);
  co_return created;
}

QCoro::Task<void> ExpenseEditor::deleteExpense(QString id) {
  // An expense that still has queued writes goes on the device, its delete queued after them.
  auto unsent = repository_.deleteUnsentExpense(id);
  if (co_await owned(this, std::move(unsent)) != AccountingRepository::UnsentChange::none) {
    afterWrite_();
    co_return;
  }
  auto remove = service_->deleteExpense(id);
  std::exception_ptr failure;
  try {
    co_await owned(this, std::move(remove));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A delete pressed again after its answer was lost finds the expense gone: the first one
    // was stored, and the local row must go as well (a pull never removes it).
    const bool goneAfterLostAnswer = unansweredDeletes_.contains(id) && answeredStatus(failure) == 404;
    if (failedWithoutAnswer(failure)) unansweredDeletes_.insert(id);
    if (!goneAfterLostAnswer) std::rethrow_exception(failure);
  }
  unansweredDeletes_.remove(id);
  auto local = repository_.deleteLocalExpense(id);
  co_await owned(this, std::move(local));
  afterWrite_();
}

std::shared_ptr<ExpenseEditor> makeExpenseEditor(ProviderContainer& c) {
  ProviderContainer* container = &c;
  auto afterWrite = [container] {
    detach(container->read(setupChecklistProvider).refresh(), QStringLiteral("setup checklist after expense"));
    detach(container->read(dashboardProvider).refreshFromLocal(), QStringLiteral("dashboard after expense"));
  };
  return std::make_shared<ExpenseEditor>(c.read(accountingRepositoryProvider), c.readShared(expenseServiceProvider),
                                         std::move(afterWrite), c.readShared(expenseCategoryKeysProvider));
}

// ---- ExpenseListNotifier ----

ExpenseListNotifier::ExpenseListNotifier(AccountingRepository& repository, ExpenseEditor& editor, QObject* parent)
    : StateNotifier<ExpenseListState>(ExpenseListState{}, parent),
      repository_(repository),
      editor_(editor),
      expenseWrites_(repository.watchExpenseWrites()) {
  connect(expenseWrites_.get(), &WatchBase::changed, this, &ExpenseListNotifier::onExpenseWrites);
}

void ExpenseListNotifier::onExpenseWrites() {
  // The watch's first run tells of no write; a list never loaded has no window to read again.
  if (expenseWrites_->emissions() <= 1 || latestLoad_ == 0) return;
  detach(followWrites(), QStringLiteral("expense list after a write"));
}

QCoro::Task<> ExpenseListNotifier::followWrites() {
  QPointer self(this);
  ++runningLoads_;
  std::exception_ptr failure;
  try {
    // The rows shown and the totals, as many rows as are shown: a newer read drops this one.
    auto read = readWindow();
    co_await std::move(read);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  --runningLoads_;
  if (failure) std::rethrow_exception(failure);
}

ExpenseFilter ExpenseListNotifier::filter() const {
  const ExpenseListState& s = state();
  return ExpenseFilter{s.selectedCategoryId, s.rangeStart, s.rangeEnd};
}

void ExpenseListNotifier::withoutDeleted(QList<Expense>& rows) const {
  if (!deleted_.isEmpty()) rows.removeIf([&](const Expense& e) { return deleted_.contains(e.id); });
}

QCoro::Task<bool> ExpenseListNotifier::readWindow() {
  QPointer self(this);
  const quint64 generation = pager_.rowsReplaced();
  const ExpenseListState& s = state();
  const int limit = std::max(kPageSize, int(s.expenses.size()));
  auto read = repository_.expenseWindow(filter(), s.searchQuery, Clock::instance().now(), limit);
  AccountingRepository::ExpenseWindow window = co_await std::move(read);
  if (!self || !pager_.isLatestRows(generation)) co_return false;
  withoutDeleted(window.expenses);
  ExpenseListState next = state();
  next.expenses = std::move(window.expenses);
  next.hasMore = window.hasMore;
  next.dayTotals = std::move(window.dayTotals);
  next.summary = ExpenseSummary{window.today, window.week, window.month};
  next.anyExpense = window.any;
  setState(std::move(next));
  co_return true;
}

QCoro::Task<> ExpenseListNotifier::load() {
  QPointer self(this);
  const quint64 serial = ++latestLoad_;
  ++runningLoads_;
  const ExpenseFilter wanted = filter();
  AccountingRepository& repository = repository_;
  auto isLatest = [&] { return self && serial == latestLoad_; };

  auto localRows = readWindow();
  co_await std::move(localRows);
  if (!self) co_return;
  auto localCategories = repository.getExpenseCategories();
  QList<ExpenseCategory> categories = co_await owned(this, std::move(localCategories));
  if (isLatest()) {
    ExpenseListState next = state();
    next.loading = !next.anyExpense;
    next.errorText.reset();
    next.categories = std::move(categories);
    setState(std::move(next));
  }

  std::exception_ptr failure;
  try {
    auto seeding = repository.seedExpensesFromService(wanted);
    co_await std::move(seeding);
    if (!self) co_return;
    // Only the newest load reads its rows back: an older one stored the server's rows and stops.
    if (isLatest()) {
      auto reread = readWindow();
      co_await std::move(reread);
      if (!self) co_return;
      auto rereadCategories = repository.getExpenseCategories();
      QList<ExpenseCategory> freshCategories = co_await owned(this, std::move(rereadCategories));
      if (isLatest()) {
        ExpenseListState next = state();
        next.categories = std::move(freshCategories);
        next.loading = false;
        setState(std::move(next));
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure && isLatest()) {
    ExpenseListState next = state();
    next.loading = false;
    if (!next.anyExpense) next.errorText = ApiError::message(failure);
    setState(std::move(next));
  }
  --runningLoads_;
}

QCoro::Task<> ExpenseListNotifier::reread() {
  auto read = readWindow();
  co_await std::move(read);
}

void ExpenseListNotifier::loadMore() {
  using Page = AccountingRepository::ExpenseRows;
  pager_.appendNext(
      this, &ExpenseListNotifier::setState, &ExpenseListState::expenses, &Page::expenses,
      [this](const Expense& last) {
        return repository_.expenseRows(filter(), state().searchQuery, Clock::instance().now(),
                                       AccountingRepository::pageKey(last), kPageSize);
      },
      // A row deleted while the page was read stays off; the page's days bring their totals.
      [this](ExpenseListState& next, const Page& page) {
        withoutDeleted(next.expenses);
        for (auto it = page.dayTotals.cbegin(); it != page.dayTotals.cend(); ++it)
          next.dayTotals.insert(it.key(), it.value());
      },
      QStringLiteral("expense list page"));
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
  detach(reread(), QStringLiteral("expense search"));
}

QCoro::Task<void> ExpenseListNotifier::deleteExpense(QString id) {
  QPointer self(this);
  deleted_.insert(id);
  {
    // The row leaves at once, and its amount leaves the totals it was counted in.
    ExpenseListState next = state();
    const auto it =
        std::find_if(next.expenses.cbegin(), next.expenses.cend(), [&](const Expense& e) { return e.id == id; });
    if (it != next.expenses.cend()) {
      const QDateTime at = it->incurredAt.toLocalTime();
      const double amount = it->amount;
      const QDate day = at.date();
      if (next.dayTotals.contains(day)) next.dayTotals[day] = roundMoney(next.dayTotals.value(day) - amount);
      const QDate today = Clock::instance().now().toLocalTime().date();
      if (at >= QDateTime(today, QTime(0, 0))) next.summary.today = roundMoney(next.summary.today - amount);
      if (at >= QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(0, 0)))
        next.summary.week = roundMoney(next.summary.week - amount);
      if (at >= QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)))
        next.summary.month = roundMoney(next.summary.month - amount);
      next.expenses.removeAt(it - next.expenses.cbegin());
      if (next.expenses.isEmpty() && !next.hasMore && next.searchQuery.isEmpty()) next.anyExpense = false;
    }
    setState(std::move(next));
  }
  auto remove = failureOf(editor_.deleteExpense(id));
  const TaskFailure failure = co_await std::move(remove);
  if (!self) {
    if (failure.error) std::rethrow_exception(failure.error);
    co_return;
  }
  if (failure.error) {
    deleted_.remove(id);
    std::rethrow_exception(failure.error);
  }
  // The store has it gone now: the totals and the rows shown come from it again.
  auto read = readWindow();
  co_await std::move(read);
}

std::shared_ptr<ExpenseListNotifier> makeExpenseListNotifier(ProviderContainer& c) {
  return std::make_shared<ExpenseListNotifier>(c.read(accountingRepositoryProvider), c.read(expenseEditorProvider));
}
