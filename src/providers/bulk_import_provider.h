#pragma once

// The bulk import's server call: up to 100 products in one request.
//
//   std::shared_ptr<BulkImportNotifier> bulk = container.read(bulkImportProvider);  // held by the screen
//   BulkCreateResult answer = co_await bulk->importProducts(items);  // throws with the failure
//
// A batch whose answer was lost goes out again, the same items in the same order, under the same
// key, so the server stores it once. The keys are this notifier's: a new screen starts afresh.

#include <QCoroTask>
#include <QList>

#include <memory>

#include "models/inventory_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "utils/ordered_json.h"

class InventoryService;
class RetryKeys;
class SyncEngine;

struct BulkImportState {
  bool isImporting = false;
};

class BulkImportNotifier : public StateNotifier<BulkImportState> {
  Q_OBJECT
 public:
  BulkImportNotifier(std::shared_ptr<InventoryService> service, SyncEngine& engine, QObject* parent = nullptr);
  ~BulkImportNotifier() override;

  // Sends `items` in one request. When the server made any, a sync pass brings them into the local
  // tables (the answer carries only counts). Throws the request's failure.
  QCoro::Task<BulkCreateResult> importProducts(QList<OrderedJsonObject> items);

 private:
  std::shared_ptr<InventoryService> service_;
  SyncEngine& engine_;
  std::shared_ptr<RetryKeys> keys_;
};

std::shared_ptr<BulkImportNotifier> makeBulkImportNotifier(ProviderContainer& c);
inline const ScopedProvider<BulkImportNotifier> bulkImportProvider{"bulkImportProvider", makeBulkImportNotifier};
