/*
 * Sends a batch of products in one request under a retry key picked by the batch's content. The
 * notifier shows isImporting for as long as the call runs. When any product was made, it asks the
 * sync engine for a background pass.
 */
#include "providers/bulk_import_provider.h"

#include <QByteArray>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "platform/owned.h"
#include "services/inventory_service.h"
#include "services/retry_keys.h"
#include "sync/sync_engine.h"

BulkImportNotifier::BulkImportNotifier(std::shared_ptr<InventoryService> service, SyncEngine& engine, QObject* parent)
    : StateNotifier<BulkImportState>(BulkImportState{}, parent),
      service_(std::move(service)),
      engine_(engine),
      keys_(std::make_shared<RetryKeys>()) {}

BulkImportNotifier::~BulkImportNotifier() = default;

QCoro::Task<BulkCreateResult> BulkImportNotifier::importProducts(QList<OrderedJsonObject> items) {
  QByteArray fingerprint;
  // Each item's JSON followed by a newline, in order: the same items in the same order give the
  // same fingerprint, and so the same key.
  for (const OrderedJsonObject& item : items) fingerprint += item.toJson() + '\n';
  std::shared_ptr<InventoryService> service = service_;
  std::function<ServerCall<BulkCreateResult>(QString)> send = [service, items](QString key) {
    return service->bulkCreateProducts(items, std::move(key));
  };
  // The whole state is replaced, as it holds only this flag.
  setState({.isImporting = true});
  auto sending = sendWithRetryKey<BulkCreateResult>(keys_, std::move(fingerprint), std::move(send));
  std::optional<BulkCreateResult> answer;
  // The failure is held rather than thrown, so isImporting is cleared before it is rethrown.
  std::exception_ptr failure;
  try {
    answer = co_await owned(this, std::move(sending));
  } catch (...) {
    failure = std::current_exception();
  }
  setState({.isImporting = false});
  if (failure) std::rethrow_exception(failure);
  // The answer counts the products made but does not carry them: a pull brings them.
  if (answer->created > 0) engine_.flushInBackground();
  co_return std::move(*answer);
}

std::shared_ptr<BulkImportNotifier> makeBulkImportNotifier(ProviderContainer& c) {
  return std::make_shared<BulkImportNotifier>(c.readShared(inventoryServiceProvider), c.read(syncEngineProvider));
}
