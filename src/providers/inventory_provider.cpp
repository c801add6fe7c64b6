#include "providers/inventory_provider.h"

#include <QPointer>

#include "platform/day_turn.h"
#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/account_scope.h"
#include "sync/sync_engine.h"
#include "utils/api_error.h"

// ---------------------------------------------------------------------------------------------
// InventoryState

struct InventoryState::FilterCache {
  const ProductCatalog* catalog = nullptr;
  ProductFilter filter;
  QList<const Product*> products;
};

InventoryState InventoryState::copyWith(Changes c) const {
  InventoryState next = *this;
  if (c.catalog) {
    next.catalog_ = std::move(c.catalog);
    next.products = next.catalog_->products();
    next.productCount = int(next.products.size());
    next.lowStockCount = next.catalog_->lowStockCount();
    next.outOfStockCount = next.catalog_->outOfStockCount();
    next.expiringCount = next.catalog_->expiringCount();
  }
  if (c.categories) {
    next.categories = std::move(*c.categories);
    next.categoryCount = int(next.categories.size());
  }
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.searchQuery) next.searchQuery = std::move(*c.searchQuery);
  if (c.selectedCategoryId) next.selectedCategoryId = std::move(*c.selectedCategoryId);
  if (c.stockFilter) next.stockFilter = *c.stockFilter;
  next.errorMessage = std::move(c.errorMessage);
  next.filterCache_.reset();
  return next;
}

const QList<const Product*>& InventoryState::filteredProducts() const {
  static const QList<const Product*> none;
  if (!catalog_) return none;
  const ProductFilter filter{selectedCategoryId, stockFilter, searchQuery};
  // Checked against the filter as well: a state assigned field by field keeps no stale answer.
  if (!filterCache_ || filterCache_->catalog != catalog_.get() || !(filterCache_->filter == filter))
    filterCache_ = std::make_shared<FilterCache>(FilterCache{catalog_.get(), filter, catalog_->filtered(filter)});
  return filterCache_->products;
}

// ---------------------------------------------------------------------------------------------
// InventoryNotifier

InventoryNotifier::InventoryNotifier(InventoryRepository& repository, QObject* parent)
    : StateNotifier(InventoryState{}, parent), repository_(repository) {
  subscribe();
  // The expiry rules read today's date: the catalog is worked out again when the day turns.
  connect(new DayTurn(this), &DayTurn::turned, this, [this] {
    if (!disposed_ && productsWatch_) productsWatch_->refresh();
  });
}

void InventoryNotifier::subscribe() {
  productsWatch_ = repository_.watchCatalog();
  auto* products = productsWatch_.get();
  connect(products, &WatchBase::changed, this, [this, products] {
    if (disposed_) return;
    if (products->error()) {
      setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(*products->error())}));
    } else if (products->hasValue()) {
      onCatalog(products->value());
    }
  });
  categoriesWatch_ = repository_.watchCategories();
  auto* categories = categoriesWatch_.get();
  connect(categories, &WatchBase::changed, this, [this, categories] {
    if (disposed_ || !categories->hasValue()) return;
    setState(state().copyWith({.categories = categories->value()}));
  });
}

void InventoryNotifier::onCatalog(std::shared_ptr<const ProductCatalog> catalog) {
  if (catalog->products().isEmpty() && !seedStarted_) {
    // The first empty list of this account: fill the table once from the server.
    seedStarted_ = true;
    detach(seedOnce(), QStringLiteral("catalog seed"));
    return;
  }
  setState(state().copyWith({.catalog = std::move(catalog), .isLoading = false}));
}

QCoro::Task<> InventoryNotifier::seedOnce() {
  QPointer<InventoryNotifier> self(this);
  const quint64 generation = generation_;
  // A failure is not shown: the catalog shows its empty state.
  auto seeding = failureOf(repository_.seedFromService());
  co_await std::move(seeding);
  if (!self || !isCurrent(generation)) co_return;
  if (state().isLoading) setState(state().copyWith({.isLoading = false}));
}

QCoro::Task<> InventoryNotifier::refresh() {
  QPointer<InventoryNotifier> self(this);
  const quint64 generation = generation_;
  setState(state().copyWith({.isLoading = true}));
  auto seeding = failureOf(repository_.seedFromService());
  const std::exception_ptr failure = co_await std::move(seeding);
  if (!self || !isCurrent(generation)) co_return;
  if (failure) {
    setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(failure)}));
  } else if (state().isLoading) {
    setState(state().copyWith({.isLoading = false}));
  }
}

void InventoryNotifier::filterByCategory(std::optional<QString> categoryId) {
  setState(state().copyWith({.selectedCategoryId = std::move(categoryId)}));
}

void InventoryNotifier::setStockFilter(ProductStockFilter filter) {
  setState(state().copyWith({.stockFilter = filter}));
}

void InventoryNotifier::setSearchQuery(const QString& text) { setState(state().copyWith({.searchQuery = text})); }

void InventoryNotifier::clearError() { setState(state().copyWith({})); }

void InventoryNotifier::syncNewCategory(const Category& category) {
  QList<Category> categories = state().categories;
  categories << category;
  setState(state().copyWith({.categories = std::move(categories)}));
  detach(
      [](InventoryRepository& repository, Category stored) -> QCoro::Task<> {
        try {
          auto write = repository.upsertCategory(std::move(stored));
          co_await std::move(write);
        } catch (...) {
          // The next pull brings the category all the same.
        }
      }(repository_, category),
      QStringLiteral("new category"));
}

QCoro::Task<> InventoryNotifier::addStockMovement(OrderedJsonObject movement) {
  auto adding = repository_.addStockMovement(std::move(movement));
  co_await std::move(adding);
}

void InventoryNotifier::setAccount(const QString& accountKey) {
  if (!account_.changesTo(accountKey) || disposed_) return;
  ++generation_;
  productsWatch_.reset();
  categoriesWatch_.reset();
  seedStarted_ = false;
  setState(InventoryState{});
  if (!accountKey.isEmpty()) subscribe();
}

void InventoryNotifier::dispose() {
  productsWatch_.reset();
  categoriesWatch_.reset();
  disposed_ = true;
}

// ---------------------------------------------------------------------------------------------
// ProductFormNotifier

ProductFormNotifier::ProductFormNotifier(std::shared_ptr<InventoryService> service, InventoryRepository& repository,
                                         SyncEngine& engine, QObject* parent)
    : StateNotifier(ProductFormState{}, parent),
      service_(std::move(service)),
      repository_(repository),
      engine_(engine) {}

QCoro::Task<Product> ProductFormNotifier::save(QCoro::Task<Product> saving, bool pullAfter) {
  QPointer<ProductFormNotifier> self(this);
  const quint64 generation = generation_;
  setState({.isLoading = true});
  std::optional<Product> saved;
  try {
    saved = co_await std::move(saving);
  } catch (...) {
    if (self && generation == generation_) setState({.isLoading = false});
    throw;
  }
  if (self && generation == generation_) {
    setState({.isLoading = false});
    emit this->saved(*saved);
    // A queued create starts its own pass (the queue's event); a change made on the server comes
    // back with the next pull.
    if (pullAfter) engine_.flushInBackground();
  }
  co_return std::move(*saved);
}

QCoro::Task<Product> ProductFormNotifier::createProduct(OrderedJsonObject map) {
  auto saving = repository_.createProduct(std::move(map));
  auto running = save(std::move(saving), false);
  co_return co_await std::move(running);
}

QCoro::Task<Product> ProductFormNotifier::updateProduct(QString id, OrderedJsonObject map) {
  auto saving = service_->updateProduct(std::move(id), std::move(map));
  auto running = save(std::move(saving), true);
  co_return co_await std::move(running);
}

QCoro::Task<Product> ProductFormNotifier::archiveProduct(QString id) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("is_active"), false);
  auto saving = service_->updateProduct(std::move(id), std::move(body));
  auto running = save(std::move(saving), true);
  co_return co_await std::move(running);
}

void ProductFormNotifier::reset() {
  ++generation_;
  setState(ProductFormState{});
}

void ProductFormNotifier::setAccount(const QString& accountKey) {
  if (!account_.changesTo(accountKey)) return;
  reset();
}

// ---------------------------------------------------------------------------------------------
// ProductDetailNotifier

ProductDetailNotifier::ProductDetailNotifier(QString productId, InventoryRepository& repository,
                                             std::shared_ptr<InventoryService> service, QObject* parent)
    : StateNotifier(AsyncValue<Product>::loading(), parent),
      productId_(std::move(productId)),
      repository_(repository),
      service_(std::move(service)) {}

QCoro::Task<Product> ProductDetailNotifier::read() {
  auto local = repository_.getProductById(productId_);
  std::optional<Product> stored = co_await std::move(local);
  if (stored) co_return std::move(*stored);
  auto fetching = service_->getProduct(productId_);
  co_return co_await std::move(fetching);
}

QCoro::Task<> ProductDetailNotifier::reload() {
  QPointer<ProductDetailNotifier> self(this);
  const quint64 generation = ++generation_;
  setState(AsyncValue<Product>::loading());
  AsyncValue<Product> outcome;
  try {
    auto reading = read();
    outcome = AsyncValue<Product>::data(co_await std::move(reading));
  } catch (...) {
    outcome = AsyncValue<Product>::failure(ApiError::message(std::current_exception()));
  }
  if (!self || generation != generation_) co_return;
  setState(std::move(outcome));
}

// ---------------------------------------------------------------------------------------------
// CategoryCreator

QCoro::Task<Category> CategoryCreator::create(QString name) {
  auto creating = service_->createCategory(OrderedJsonObject{{QStringLiteral("name"), name}});
  co_return co_await std::move(creating);
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<ProductDetailNotifier> makeProductDetailNotifier(ProviderContainer& c, const QString& productId) {
  return std::make_shared<ProductDetailNotifier>(productId, c.read(inventoryRepositoryProvider),
                                                 c.readShared(inventoryServiceProvider));
}

std::shared_ptr<InventoryNotifier> makeInventoryNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<InventoryNotifier>(c.read(inventoryRepositoryProvider));
  followSignedInAccount(c, notifier.get());
  return notifier;
}

std::shared_ptr<ProductFormNotifier> makeProductFormNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<ProductFormNotifier>(
      c.readShared(inventoryServiceProvider), c.read(inventoryRepositoryProvider), c.read(syncEngineProvider));
  followSignedInAccount(c, notifier.get());
  return notifier;
}
