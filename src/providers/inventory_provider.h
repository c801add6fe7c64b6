#pragma once

// The catalog's state for the screens: keyset pages of the active local products that the
// catalog tab's filters keep, the counters over all of them (`inventoryProvider`), and the
// outcome of the product form's last save (`productFormProvider`).
//
//   auto& inventory = container.read(inventoryProvider);
//   inventory.setSearchQuery("sukari");
//   for (const Product& p : inventory.state().products) ...   // the rows read so far
//   inventory.loadMore();                                      // the next page
//
// The rows and the counters follow the local table by themselves; the first empty table of an
// account seeds it from the server once. Both states belong to one account: a change of signed-in user,
// business or branch, and sign-out, return them to their initial state.

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "models/inventory_models.h"
#include "platform/notifier.h"
#include "platform/owned.h"
#include "platform/provider_container.h"
#include "providers/account_retry_keys.h"
#include "providers/account_scope.h"
#include "providers/keyset_pager.h"
#include "repositories/inventory_repository.h"
#include "services/inventory_service.h"
#include "utils/ordered_json.h"

class CategoryCreator;

struct InventoryState {
  // The active products the filters keep, by name, as far as the catalog has read them.
  QList<Product> products;
  bool hasMore = false;  // more products match than have been read
  // The filters `products` were read for (the filters below may be newer until their first page
  // is read).
  InventoryRepository::ProductQuery productsQuery;
  QDate today;           // the day the expiry rules were applied for
  // `products` were searched for while the search index was still being built: slower than later.
  bool searchedWithoutIndex = false;
  QList<Category> categories;
  bool isLoading = true;
  std::optional<QString> errorMessage;
  QString searchQuery;
  std::optional<QString> selectedCategoryId;
  ProductStockFilter stockFilter = ProductStockFilter::all;
  // Counted over every active product, whatever the filters show.
  int productCount = 0;
  int categoryCount = 0;
  int lowStockCount = 0;
  int outOfStockCount = 0;
  int expiringCount = 0;

  // Absent arguments keep the current value, except the error text (a copy without one clears
  // it). `selectedCategoryId` given as an empty optional clears the filter.
  struct Changes {
    std::optional<QList<Product>> products{};
    std::optional<bool> hasMore{};
    std::optional<InventoryRepository::ProductQuery> productsQuery{};
    std::optional<QDate> today{};
    std::optional<bool> searchedWithoutIndex{};
    std::optional<InventoryDao::ProductFigures> figures{};
    std::optional<QList<Category>> categories{};
    std::optional<bool> isLoading{};
    std::optional<QString> errorMessage{};
    std::optional<QString> searchQuery{};
    std::optional<std::optional<QString>> selectedCategoryId{};
    std::optional<ProductStockFilter> stockFilter{};
  };
  InventoryState copyWith(Changes changes) const;

  // The filters as one query.
  InventoryRepository::ProductQuery query() const { return {selectedCategoryId, stockFilter, searchQuery}; }
};

class InventoryNotifier : public StateNotifier<InventoryState> {
  Q_OBJECT
 public:
  InventoryNotifier(InventoryRepository& repository, std::shared_ptr<CategoryCreator> categoryCreator,
                    QObject* parent = nullptr);

  // Seeds the local tables again from the server; ends when the seed has ended. A failure is
  // shown once through `errorMessage` and leaves the local rows as they were.
  QCoro::Task<> refresh();
  // The filters are applied in SQL; the rows shown stay until the first page of the new filter
  // is read.
  void filterByCategory(std::optional<QString> categoryId);
  void setStockFilter(ProductStockFilter filter);
  void showLowStock() { setStockFilter(ProductStockFilter::lowStock); }
  void showExpiringSoon() { setStockFilter(ProductStockFilter::expiring); }
  void setSearchQuery(const QString& text);
  void clearSearch() { setSearchQuery(QString()); }
  // Reads the next page after the last product shown (once at a time; nothing when none follows).
  void loadMore();
  void clearError();
  // Creates a product category on the server (CategoryCreator stores its answer) and shows it
  // at once, before the table's list brings it; fails with the user text of the failure.
  QCoro::Task<Category> createCategory(QString name);
  // Nothing to do: the list follows the local table. Kept for callers that ask after a write.
  QCoro::Task<> loadProducts() { co_return; }
  // Records one stock movement on the device (the repository queues it for the server); throws
  // what the write throws.
  QCoro::Task<> addStockMovement(OrderedJsonObject movement);

  // Called with a key of the signed-in account (see accountKey). The first call only
  // records it; a different key resets the state and the seed flag and watches anew.
  void setAccount(const QString& accountKey);
  // Stops watching; lists and seeds that end later are dropped.
  void dispose();

  // Products read at once, and by every further page.
  static constexpr int kPageSize = 100;

 private:
  void subscribe();
  void onWindow();
  void setQuery(InventoryState::Changes changes);
  QCoro::Task<> seedOnce();
  void showNewCategory(const Category& category);
  bool isCurrent(quint64 generation) const { return !disposed_ && generation == generation_; }

  InventoryRepository& repository_;
  std::shared_ptr<CategoryCreator> categoryCreator_;
  // The catalog reads the first rows of its query again after every write, as many as it shows.
  std::shared_ptr<InventoryRepository::ProductWindow> window_;
  std::unique_ptr<Watch<InventoryRepository::ProductPage>> productsWatch_;
  std::unique_ptr<Watch<InventoryRepository::ProductFigures>> figuresWatch_;
  std::unique_ptr<Watch<QList<Category>>> categoriesWatch_;
  // Reads the pages after the first rows; rows read again from the top drop a page under way.
  KeysetPager pager_;
  bool seedStarted_ = false;
  bool disposed_ = false;
  quint64 generation_ = 0;
  AccountMark account_;
};

struct ProductFormState {
  bool isLoading = false;  // while a save or an archive runs
};

class ProductFormNotifier : public StateNotifier<ProductFormState> {
  Q_OBJECT
 public:
  ProductFormNotifier(std::shared_ptr<InventoryService> service, InventoryRepository& repository,
                      QObject* parent = nullptr);

  // A new product is written on the device (it never fails for want of a connection; its queued
  // write starts a sync pass); an edit and an archive go to the server, and the server's answer
  // is stored in the local table. Each answers the product saved or throws; each success
  // announces `saved`.
  QCoro::Task<Product> createProduct(OrderedJsonObject map);
  QCoro::Task<Product> updateProduct(QString id, OrderedJsonObject map);
  QCoro::Task<Product> archiveProduct(QString id);
  void reset();

  void setAccount(const QString& accountKey);

 signals:
  // A product was saved or archived (a page showing it leaves).
  void saved(const Product& product);

 private:
  QCoro::Task<Product> save(ServerCall<Product> saving, bool storeAnswer);

  std::shared_ptr<InventoryService> service_;
  InventoryRepository& repository_;
  quint64 generation_ = 0;
  AccountMark account_;
};

// One product for the product detail page: the local row when the device has one (archived
// included), else the server's copy. Nothing is loaded
// until the page asks; every `reload` starts from the loading state, so a page opened again
// never shows the copy an earlier page read.
class ProductDetailNotifier : public StateNotifier<AsyncValue<Product>> {
  Q_OBJECT
 public:
  ProductDetailNotifier(QString productId, InventoryRepository& repository, std::shared_ptr<InventoryService> service,
                        QObject* parent = nullptr);

  const QString& productId() const { return productId_; }
  QCoro::Task<> reload();

 private:
  QCoro::Task<Product> read();

  QString productId_;
  InventoryRepository& repository_;
  std::shared_ptr<InventoryService> service_;
  quint64 generation_ = 0;
};

// Creates product categories on the server (the product form's sheet, the AI suggestions) and
// stores each answer in the local table, so a product written next can name it. A name whose
// create got no answer goes out again with the same idempotency key, whichever of them sends it,
// so the server makes it once.
class CategoryCreator : public LifeTracked {
 public:
  CategoryCreator(std::shared_ptr<InventoryService> service, std::shared_ptr<RetryKeys> keys,
                  std::shared_ptr<InventoryRepository> repository)
      : service_(std::move(service)), keys_(std::move(keys)), repository_(std::move(repository)) {}

  // Sends {"name": name}; answers the server's category or fails with its user text. A failed
  // local store is only logged (storeCreated): the server holds the category.
  ServerCall<Category> create(QString name);

 private:
  std::shared_ptr<InventoryService> service_;
  std::shared_ptr<RetryKeys> keys_;
  std::shared_ptr<InventoryRepository> repository_;
};

std::shared_ptr<InventoryNotifier> makeInventoryNotifier(ProviderContainer& c);
std::shared_ptr<ProductFormNotifier> makeProductFormNotifier(ProviderContainer& c);

inline const Provider<InventoryNotifier> inventoryProvider{"inventoryProvider", makeInventoryNotifier};
inline const Provider<ProductFormNotifier> productFormProvider{"productFormProvider", makeProductFormNotifier};
std::shared_ptr<ProductDetailNotifier> makeProductDetailNotifier(ProviderContainer& c, const QString& productId);
// Held by the product detail pages: a page opened later reads the product afresh.
inline const ScopedFamilyProvider<ProductDetailNotifier, QString> productDetailProvider{"productDetailProvider",
                                                                                        makeProductDetailNotifier};
inline const Provider<CategoryCreator> categoryCreatorProvider{
    "categoryCreatorProvider", [](ProviderContainer& c) {
      return std::make_shared<CategoryCreator>(c.readShared(inventoryServiceProvider), makeAccountRetryKeys(c),
                                               c.readShared(inventoryRepositoryProvider));
    }};
