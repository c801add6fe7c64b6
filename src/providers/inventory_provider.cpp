/*
 * Keeps the state of the inventory screens: the catalog list with its filters, counters and
 * categories, the product form's saves, one product's detail page, and category creates.
 * InventoryNotifier follows three repository watches (a product window, the figures, the
 * categories) and builds each new state through copyWith. loadMore appends keyset pages through
 * the pager and widens the watched window to match. A change of account bumps a generation
 * counter, drops the watches and the pager, and subscribes again for a non-empty key; a seed,
 * refresh or category create started under an older generation publishes nothing.
 * ProductFormNotifier runs create, update and archive through one save, and ProductDetailNotifier
 * reads the local row before asking the server.
 */
#include "providers/inventory_provider.h"

#include "platform/owned.h"

#include <QPointer>

#include "platform/day_turn.h"
#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/account_scope.h"
#include "repositories/store_created.h"
#include "utils/api_error.h"

// ---------------------------------------------------------------------------------------------
// InventoryState

InventoryState InventoryState::copyWith(Changes c) const {
  // Each set field of `c` replaces its value; unset fields keep theirs.
  InventoryState next = *this;
  if (c.products) next.products = std::move(*c.products);
  if (c.hasMore) next.hasMore = *c.hasMore;
  if (c.productsQuery) next.productsQuery = std::move(*c.productsQuery);
  if (c.today) next.today = *c.today;
  if (c.searchedWithoutIndex) next.searchedWithoutIndex = *c.searchedWithoutIndex;
  // The four counters always arrive together from one figures read.
  if (c.figures) {
    next.productCount = c.figures->products;
    next.lowStockCount = c.figures->lowStock;
    next.outOfStockCount = c.figures->outOfStock;
    next.expiringCount = c.figures->expiring;
  }
  // categoryCount is derived from the list here, so the two never disagree.
  if (c.categories) {
    next.categories = std::move(*c.categories);
    next.categoryCount = int(next.categories.size());
  }
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.searchQuery) next.searchQuery = std::move(*c.searchQuery);
  if (c.selectedCategoryId) next.selectedCategoryId = std::move(*c.selectedCategoryId);
  if (c.stockFilter) next.stockFilter = *c.stockFilter;
  // errorMessage is not optional: a Changes that leaves it out clears the error, which is why
  // callers that mean to keep it pass `state().errorMessage`.
  next.errorMessage = std::move(c.errorMessage);
  return next;
}

// ---------------------------------------------------------------------------------------------
// InventoryNotifier

InventoryNotifier::InventoryNotifier(InventoryRepository& repository,
                                     std::shared_ptr<CategoryCreator> categoryCreator, QObject* parent)
    : StateNotifier(InventoryState{}, parent), repository_(repository), categoryCreator_(std::move(categoryCreator)) {
  // Subscribing in the constructor makes the watches run from the start, before any account
  // change.
  subscribe();
  // The expiry rules read today's date: the rows and the counters are read again when the day turns.
  connect(new DayTurn(this), &DayTurn::turned, this, [this] {
    if (disposed_) return;
    // The watches are null after dispose or while no account is set, so each is checked.
    if (productsWatch_) productsWatch_->refresh();
    if (figuresWatch_) figuresWatch_->refresh();
  });
}

void InventoryNotifier::subscribe() {
  // The window is shared with the watch; loadMore and setQuery move it with set() and the watch's
  // next run reads the new range.
  window_ = std::make_shared<InventoryRepository::ProductWindow>(state().query(), kPageSize);
  productsWatch_ = repository_.watchProductWindow(window_);
  connect(productsWatch_.get(), &WatchBase::changed, this, &InventoryNotifier::onWindow);
  figuresWatch_ = repository_.watchProductFigures();
  auto* figures = figuresWatch_.get();
  // The raw watch pointer is captured. The connection goes when the watch is destroyed on reset,
  // so the lambda never outlives it.
  connect(figures, &WatchBase::changed, this, [this, figures] {
    if (disposed_ || !figures->hasValue()) return;
    setState(state().copyWith({.figures = figures->value().counts, .errorMessage = state().errorMessage}));
  });
  categoriesWatch_ = repository_.watchCategories();
  auto* categories = categoriesWatch_.get();
  connect(categories, &WatchBase::changed, this, [this, categories] {
    if (disposed_ || !categories->hasValue()) return;
    setState(state().copyWith({.categories = categories->value(), .errorMessage = state().errorMessage}));
  });
}

void InventoryNotifier::onWindow() {
  // productsWatch_ is null after an account change to an empty key or after dispose.
  if (disposed_ || !productsWatch_) return;
  // A failed read ends the loading state and shows its message instead of rows.
  if (productsWatch_->error()) {
    setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(*productsWatch_->error())}));
    return;
  }
  if (!productsWatch_->hasValue()) return;
  const InventoryRepository::ProductPage& page = productsWatch_->value();
  // Read for filters changed since: the run for the new ones follows.
  if (!(page.query == state().query())) return;
  // A page read started before this window arrived would append to rows that are now replaced, so
  // the pager drops it.
  pager_.rowsReplaced();
  // Only an empty page for the default query counts as an empty table; a filter that matches
  // nothing must not trigger a seed. The page is not published, and seedOnce clears isLoading when
  // it ends. seedStarted_ is reset per account.
  if (page.products.isEmpty() && !seedStarted_ && page.query == InventoryRepository::ProductQuery{}) {
    // The first empty table of this account: fill it once from the server.
    seedStarted_ = true;
    detach(seedOnce(), QStringLiteral("catalog seed"));
    return;
  }
  setState(state().copyWith({.products = page.products,
                             .hasMore = page.hasMore,
                             .productsQuery = page.query,
                             .today = page.today,
                             .searchedWithoutIndex = page.searchedWithoutIndex,
                             .isLoading = false,
                             .errorMessage = state().errorMessage}));
}

void InventoryNotifier::loadMore() {
  if (disposed_) return;
  using Page = InventoryRepository::ProductPage;
  const InventoryRepository::ProductQuery query = state().query();
  // `query` is captured now, so the page continues the filters in force when more rows were asked
  // for; `today` is read when the page is fetched.
  pager_.appendNext(
      this, &InventoryNotifier::setState, &InventoryState::products, &Page::products,
      [this, query](const Product& last) {
        return repository_.productPage(query, InventoryRepository::pageKey(last), kPageSize, state().today);
      },
      // A later write reads every row shown again.
      [this, query](InventoryState& next, const Page&) {
        // The watched window grows to cover every row now shown, so its next run replaces them all
        // rather than shrinking the list to the first page.
        window_->set(query, KeysetPager::windowFor(next.products.size(), kPageSize));
      },
      QStringLiteral("catalog page"));
}

void InventoryNotifier::setQuery(InventoryState::Changes changes) {
  const InventoryRepository::ProductQuery before = state().query();
  // A filter change keeps any error shown.
  changes.errorMessage = state().errorMessage;
  setState(state().copyWith(std::move(changes)));
  const InventoryRepository::ProductQuery query = state().query();
  // An unchanged query, for example the same search text set again, reads nothing. Without a watch
  // (no account) nothing is read either.
  if (query == before || !window_ || !productsWatch_) return;
  // The first page of the new filters; a page still being read for the old ones is dropped.
  pager_.rowsReplaced();
  window_->set(query, kPageSize);
  productsWatch_->refresh();
}

QCoro::Task<> InventoryNotifier::seedOnce() {
  QPointer<InventoryNotifier> self(this);
  // Captured so that a seed ending after an account switch leaves the new account's state alone.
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
  // Loading is shown first. On success it is cleared only if the window's run has not cleared it
  // already.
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
  setQuery({.selectedCategoryId = std::move(categoryId)});
}

void InventoryNotifier::setStockFilter(ProductStockFilter filter) { setQuery({.stockFilter = filter}); }

void InventoryNotifier::setSearchQuery(const QString& text) { setQuery({.searchQuery = text}); }

// An empty Changes keeps every field and resets errorMessage (see copyWith).
void InventoryNotifier::clearError() { setState(state().copyWith({})); }

QCoro::Task<Category> InventoryNotifier::createCategory(QString name) {
  const quint64 generation = generation_;
  auto creating = categoryCreator_->create(std::move(name));
  // As with the other owned awaits, this ends unresumed if the notifier is gone.
  const Category created = co_await owned(this, std::move(creating));
  // Made for an account since left: that account's list is gone.
  if (isCurrent(generation)) showNewCategory(created);
  co_return created;
}

void InventoryNotifier::showNewCategory(const Category& category) {
  // The table's list may have brought it already.
  for (const Category& shown : state().categories)
    if (shown.id == category.id) return;
  QList<Category> categories = state().categories;
  categories << category;
  setState(state().copyWith({.categories = std::move(categories), .errorMessage = state().errorMessage}));
}

QCoro::Task<> InventoryNotifier::addStockMovement(OrderedJsonObject movement) {
  auto adding = repository_.addStockMovement(std::move(movement));
  co_await std::move(adding);
}

void InventoryNotifier::setAccount(const QString& accountKey) {
  // The same account again, or a disposed notifier, changes nothing.
  if (!account_.changesTo(accountKey) || disposed_) return;
  // The generation is bumped first, so tasks still running for the old account see they are stale.
  // The watches are dropped before the state is reset, so none of them writes old rows into the
  // fresh state.
  ++generation_;
  productsWatch_.reset();
  figuresWatch_.reset();
  categoriesWatch_.reset();
  seedStarted_ = false;
  pager_.reset();
  setState(InventoryState{});
  // An empty key means no account: the list stays empty and unwatched.
  if (!accountKey.isEmpty()) subscribe();
}

void InventoryNotifier::dispose() {
  productsWatch_.reset();
  figuresWatch_.reset();
  categoriesWatch_.reset();
  pager_.reset();
  // After this the day-turn handler, the watch handlers and loadMore do nothing.
  disposed_ = true;
}

// ---------------------------------------------------------------------------------------------
// ProductFormNotifier

ProductFormNotifier::ProductFormNotifier(std::shared_ptr<InventoryService> service, InventoryRepository& repository,
                                         QObject* parent)
    : StateNotifier(ProductFormState{}, parent), service_(std::move(service)), repository_(repository) {}

QCoro::Task<Product> ProductFormNotifier::save(ServerCall<Product> saving, bool storeAnswer) {
  QPointer<ProductFormNotifier> self(this);
  // reset() bumps generation_, so a save that ends after the form was reset or the account changed
  // leaves the form's state untouched but still answers its caller.
  const quint64 generation = generation_;
  const SessionTicket asked = repository_.session();
  // The whole form state is replaced, not merged.
  setState({.isLoading = true});
  std::optional<Product> saved;
  try {
    saved = co_await std::move(saving).unguarded();  // unowned: hand-guarded, every use of `this` below asks `self`
  } catch (...) {
    if (self && generation == generation_) setState({.isLoading = false});
    // The caller still gets the failure, even if the notifier is gone.
    throw;
  }
  // A change made on the server is stored from its answer, so the catalog and the detail page show
  // it at once; a queued create is stored already. Stored before `saved`, whose page then leaves.
  if (self && storeAnswer && generation == generation_) {
    // `asked` is the session taken before the send, so the answer is stored only against the
    // session that asked for it.
    auto storing = repository_.storeServerProduct(asked, *saved);
    auto stored = storeCreated(std::move(storing), QStringLiteral("product ") + saved->id);
    co_await std::move(stored);
  }
  if (self && generation == generation_) {
    setState({.isLoading = false});
    emit this->saved(*saved);
  }
  // Returned even when the notifier is gone or stale; only the state and the signal are skipped.
  co_return std::move(*saved);
}

// The repository's create is queued and stored locally already, hence false.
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
  // An archive is an update that sets is_active to false, stored from the answer like any update.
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
  // The local read is guarded as the server's is: a page left while it waits (a slow disk, a
  // sync writing) ends here, and asks the server nothing.
  const QString productId = productId_;
  auto local = repository_.getProductById(productId);
  std::optional<Product> stored = co_await owned(this, std::move(local));
  if (stored) co_return std::move(*stored);
  // Only when no local row exists; the server's answer is returned, not stored.
  auto fetching = service_->getProduct(productId);
  co_return co_await owned(this, std::move(fetching));
}

QCoro::Task<> ProductDetailNotifier::reload() {
  QPointer<ProductDetailNotifier> self(this);
  // Each reload takes a new generation, so an older reload that ends later drops its outcome.
  const quint64 generation = ++generation_;
  setState(AsyncValue<Product>::loading());
  AsyncValue<Product> outcome;
  try {
    auto reading = read();
    outcome = AsyncValue<Product>::data(co_await std::move(reading));
  } catch (...) {
    // Failures become the state's error. reload itself catches every failure from read.
    outcome = AsyncValue<Product>::failure(ApiError::message(std::current_exception()));
  }
  if (!self || generation != generation_) co_return;
  setState(std::move(outcome));
}

// ---------------------------------------------------------------------------------------------
// CategoryCreator

ServerCall<Category> CategoryCreator::create(QString name) {
  // The body's JSON is also the fingerprint that sendWithRetryKey keeps keys under, so the same
  // name sent again after a lost answer reuses its key.
  const OrderedJsonObject body{{QStringLiteral("name"), name}};
  // Taken before the send, so the created category is stored only against the session that asked.
  const SessionTicket asked = repository_->session();
  std::function<ServerCall<Category>(QString)> send = [service = service_, body](QString key) {
    return service->createCategory(body, std::move(key));
  };
  auto creating = sendWithRetryKey<Category>(keys_, body.toJson(), std::move(send));
  const Category created = co_await owned(this, std::move(creating));
  auto storing = repository_->upsertCategory(asked, created);
  // Stored at once, so the category's lists can name it before the next pull.
  auto stored = storeCreated(std::move(storing), QStringLiteral("product category ") + created.id);
  co_await std::move(stored);
  co_return created;
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<ProductDetailNotifier> makeProductDetailNotifier(ProviderContainer& c, const QString& productId) {
  return std::make_shared<ProductDetailNotifier>(productId, c.read(inventoryRepositoryProvider),
                                                 c.readShared(inventoryServiceProvider));
}

std::shared_ptr<InventoryNotifier> makeInventoryNotifier(ProviderContainer& c) {
  auto notifier =
      std::make_shared<InventoryNotifier>(c.read(inventoryRepositoryProvider), c.readShared(categoryCreatorProvider));
  // Ties the notifier's state to the signed-in account, which is what calls setAccount.
  followSignedInAccount(c, notifier.get());
  return notifier;
}

std::shared_ptr<ProductFormNotifier> makeProductFormNotifier(ProviderContainer& c) {
  auto notifier =
      std::make_shared<ProductFormNotifier>(c.readShared(inventoryServiceProvider), c.read(inventoryRepositoryProvider));
  followSignedInAccount(c, notifier.get());
  return notifier;
}
