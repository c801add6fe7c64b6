#include "providers/ai_suggest_provider.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

#include <functional>
#include <optional>
#include <utility>

#include "platform/owned.h"
#include "platform/clock.h"
#include "providers/ai_suggest_retries.h"
#include "providers/dashboard_provider.h"
#include "providers/inventory_provider.h"
#include "providers/setup_checklist_provider.h"
#include "repositories/accounting_repository.h"
#include "repositories/inventory_repository.h"
#include "repositories/store_created.h"
#include "services/expense_service.h"
#include "services/inventory_service.h"
#include "services/retry_keys.h"
#include "services/service_error.h"
#include "utils/api_error.h"
#include "utils/ordered_json.h"

namespace {

const QString kProducts = QStringLiteral("products");
const QString kProductCategories = QStringLiteral("product_categories");
const QString kExpenseCategories = QStringLiteral("expense_categories");
const QString kUnavailable = QStringLiteral("ai_unavailable");

// A product to create from a suggestion, its keys in the order the server documents. Without a
// SKU it is the product as the person means it, whatever SKU it goes out with.
OrderedJsonObject productBody(const AISuggestion& s, const QString& categoryId, const std::optional<QString>& sku) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), s.nameEn);
  if (sku) body.insert(QStringLiteral("sku"), *sku);
  body.insert(QStringLiteral("unit"), s.unit.value_or(QStringLiteral("piece")));
  body.insert(QStringLiteral("category_id"), categoryId);
  if (s.priceHint) body.insert(QStringLiteral("selling_price"), *s.priceHint);
  return body;
}

// Creates the product of a suggestion. While an earlier add of the same suggestion has no answer,
// it goes out again as that one did: the same key and the same SKU.
ServerCall<Product> addProduct(std::shared_ptr<InventoryService> inventory, std::shared_ptr<AiSuggestRetries> retries,
                                AISuggestion s, QString categoryId) {
  const QByteArray fingerprint = productBody(s, categoryId, std::nullopt).toJson();
  const OrderedJsonObject body =
      retries->productBody(fingerprint, productBody(s, categoryId, AiSuggestNotifier::suggestSku(s.nameEn)));
  std::function<ServerCall<Product>(QString)> send = [inventory, body](QString key) {
    return inventory->createProduct(body, std::move(key));
  };
  auto creating = sendWithRetryKey<Product>(retries->products(), fingerprint, std::move(send));
  std::optional<Product> created;
  std::exception_ptr failure;
  try {
    created = co_await std::move(creating).unguarded();  // unowned: a free function over its own copies
  } catch (...) {
    failure = std::current_exception();
  }
  retries->forgetSettledProducts();
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*created);
}

// Creates one suggestion of `type`; each add keeps its key while its answer is unknown.
ServerCall<> addOne(AiSuggestNotifier::Collaborators with, QString type, AISuggestion s, QString categoryId) {
  const SessionTicket asked = with.accounting->session();
  if (type == kProductCategories) {
    auto creating = with.categories->create(s.nameEn);
    co_await std::move(creating).unguarded();  // unowned: a free function over its own copies
  } else if (type == kExpenseCategories) {
    OrderedJsonObject nameOnly;
    nameOnly.insert(QStringLiteral("name"), s.nameEn);
    std::shared_ptr<ExpenseService> expenses = with.expenses;
    std::function<ServerCall<ExpenseCategory>(QString)> send = [expenses, nameOnly](QString key) {
      return expenses->createExpenseCategory(nameOnly, std::move(key));
    };
    auto creating =
        sendWithRetryKey<ExpenseCategory>(with.retries->expenseCategories(), nameOnly.toJson(), std::move(send));
    const ExpenseCategory created = co_await std::move(creating).unguarded();  // unowned: a free function over its own copies
    auto storing = with.accounting->upsertExpenseCategoriesFromApi(asked, {created});
    auto stored = storeCreated(std::move(storing), QStringLiteral("expense category ") + created.id);
    co_await std::move(stored);
  } else {
    auto creating = addProduct(with.inventory, with.retries, std::move(s), std::move(categoryId));
    const Product created = co_await std::move(creating).unguarded();  // unowned: a free function over its own copies
    auto storing = with.products->storeServerProduct(asked, created);
    auto stored = storeCreated(std::move(storing), QStringLiteral("product ") + created.id);
    co_await std::move(stored);
  }
}

// The adds of one run, one after another; touches nothing of the notifier.
ServerCall<AiSuggestAddOutcome> addAll(AiSuggestNotifier::Collaborators with, QString type,
                                       QList<AISuggestion> chosen, QString categoryId) {
  AiSuggestAddOutcome outcome;
  for (const AISuggestion& s : chosen) {
    try {
      auto adding = addOne(with, type, s, categoryId);
      co_await std::move(adding).unguarded();  // unowned: a free function over its own copies
      ++outcome.created;
    } catch (...) {
      if (!outcome.firstFailure) outcome.firstFailure = AiSuggestNotifier::failureText(std::current_exception());
    }
  }
  co_return outcome;
}

// After a run that made something (each entry is stored already).
QCoro::Task<> refreshAfterAdds(AiSuggestNotifier::Collaborators with) {
  auto refreshing = with.checklist->refresh();
  co_await std::move(refreshing);
  auto reloading = with.dashboard->forceRefresh();
  co_await std::move(reloading);
}

}  // namespace

AiSuggestNotifier::AiSuggestNotifier(QString type, Collaborators with, QObject* parent)
    : StateNotifier<AiSuggestState>(AiSuggestState{}, parent), type_(std::move(type)), with_(std::move(with)) {}

bool AiSuggestNotifier::needsCategoryPick() const { return type_ == kProducts && !state().pickedCategory; }

QCoro::Task<> AiSuggestNotifier::start() {
  if (type_ == kProducts) {
    auto loading = loadCategories();
    co_await std::move(loading);
  } else {
    auto fetching = fetchSuggestions();
    co_await std::move(fetching);
  }
}

QCoro::Task<> AiSuggestNotifier::loadCategories() {
  AiSuggestState next = state();
  next.loadingCategories = true;
  setState(std::move(next));
  std::shared_ptr<InventoryService> service = with_.inventory;
  std::optional<QList<Category>> categories;
  try {
    auto loading = service->getCategories();
    categories = co_await owned(this, std::move(loading));
  } catch (...) {
    // A failed load reads as an empty list: the step then asks for a category first.
  }
  AiSuggestState done = state();
  if (categories) done.categories = *categories;
  done.loadingCategories = false;
  setState(std::move(done));
}

QCoro::Task<> AiSuggestNotifier::fetchSuggestions() {
  AiSuggestState next = state();
  next.loading = true;
  next.errorCode.reset();
  setState(next);
  QJsonObject context;
  if (type_ == kProducts && next.pickedCategory) context.insert(QStringLiteral("category_name"), next.pickedCategory->name);
  std::shared_ptr<OnboardingService> service = with_.onboarding;
  std::optional<AISuggestResult> result;
  try {
    auto asking = service->suggest(type_, context);
    result = co_await owned(this, std::move(asking));
  } catch (...) {
    // Any failure, of the request or of the answer's shape, reads as the service being down.
  }
  AiSuggestState done = state();
  if (result) {
    done.suggestions = result->suggestions;
    done.errorCode = result->errorCode;
    ++done.suggestionsVersion;
  } else {
    done.errorCode = kUnavailable;
  }
  done.loading = false;
  setState(std::move(done));
}

QCoro::Task<> AiSuggestNotifier::pickCategory(int index) {
  if (!needsCategoryPick() || index < 0 || index >= state().categories.size()) co_return;
  AiSuggestState next = state();
  next.pickedCategory = next.categories[index];
  setState(std::move(next));
  auto fetching = fetchSuggestions();
  co_await std::move(fetching);
}

void AiSuggestNotifier::toggle(int index) {
  if (index < 0 || index >= state().suggestions.size()) return;
  AiSuggestState next = state();
  if (next.selected.contains(index)) {
    next.selected.removeAll(index);
  } else {
    next.selected << index;
  }
  setState(std::move(next));
}

QCoro::Task<AiSuggestAddOutcome> AiSuggestNotifier::addSelected() {
  if (state().selected.isEmpty() || state().adding) co_return AiSuggestAddOutcome{};
  QPointer<AiSuggestNotifier> self(this);
  // Taken now: chips tapped during the run do not change it.
  QList<AISuggestion> chosen;
  for (int i : state().selected) chosen << state().suggestions.value(i);
  const QString type = type_;
  const QString categoryId = state().pickedCategory ? state().pickedCategory->id : QString();
  const Collaborators with = with_;
  AiSuggestState next = state();
  next.adding = true;
  setState(std::move(next));

  auto adding = addAll(with, type, std::move(chosen), categoryId);
  // unowned: hand-guarded, `this` is used only through `self`; the refresh after uses copies
  const AiSuggestAddOutcome outcome = co_await std::move(adding).unguarded();
  if (self) {
    AiSuggestState done = state();
    done.adding = false;
    setState(std::move(done));
  }
  if (outcome.created > 0) {
    auto refreshing = refreshAfterAdds(with);
    co_await std::move(refreshing);
  }
  co_return outcome;
}

QString AiSuggestNotifier::suggestSku(const QString& name) {
  static const QRegularExpression others(QStringLiteral("[^A-Z0-9]+"));
  QString base = name.toUpper();
  base.replace(others, QStringLiteral("-"));
  while (base.startsWith(QLatin1Char('-'))) base.remove(0, 1);
  while (base.endsWith(QLatin1Char('-'))) base.chop(1);
  const QString millis = QString::number(Clock::instance().now().toMSecsSinceEpoch());
  const QString digits = millis.mid(8);
  return base.isEmpty() ? QStringLiteral("SKU-") + digits : base + QLatin1Char('-') + digits;
}

QString AiSuggestNotifier::failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ServiceException& e) {
    return QStringLiteral("Exception: ") + e.text();
  } catch (...) {
    return ApiError::message(std::current_exception());
  }
}

std::shared_ptr<AiSuggestNotifier> makeAiSuggestNotifier(ProviderContainer& c, QString type) {
  AiSuggestNotifier::Collaborators with{
      .onboarding = c.readShared(onboardingServiceProvider),
      .inventory = c.readShared(inventoryServiceProvider),
      .expenses = c.readShared(expenseServiceProvider),
      .categories = c.readShared(categoryCreatorProvider),
      .retries = c.readShared(aiSuggestRetriesProvider),
      .products = c.readShared(inventoryRepositoryProvider),
      .accounting = c.readShared(accountingRepositoryProvider),
      .checklist = &c.read(setupChecklistProvider),
      .dashboard = &c.read(dashboardProvider),
  };
  return std::make_shared<AiSuggestNotifier>(std::move(type), std::move(with));
}
