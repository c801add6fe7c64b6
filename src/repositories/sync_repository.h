#pragma once

// The pull side of the sync: brings the server's changes since the last pull into the local
// tables, leaving alone the local rows that still carry changes made on this device.
//
//   co_await ref.read(syncRepositoryProvider).pullServerChanges();   // throws on any failure
//
// The database and data-access providers live in database_providers.h (included here).

#include "platform/owned.h"
#include "repositories/database_providers.h"
#include "services/api_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>

#include <optional>

class SyncRepository : public LifeTracked {
 public:
  SyncRepository(SalesDao& salesDao, InventoryDao& inventoryDao, AccountingDao& accountingDao, SyncDao& syncDao,
                 ApiClient& apiClient)
      : salesDao_(salesDao),
        inventoryDao_(inventoryDao),
        accountingDao_(accountingDao),
        syncDao_(syncDao),
        apiClient_(apiClient) {}

  // One GET "/sync/pull"; writes the eight kinds in order, then stores the server's "pulled_at"
  // as the new mark. The first failure reaches the caller and leaves the mark unchanged. The
  // pull is `asked`'s, the session whose mark it sends: once that session has ended nothing of
  // the answer is stored (SessionEnded), so another account never gets its records or its mark.
  QCoro::Task<void> pullServerChanges(SessionTicket asked);
  SessionTicket session() const { return apiClient_.session(); }

  // A time value of the pull: absent or null gives none, a text that does not parse gives none,
  // any other kind throws.
  static std::optional<QDateTime> parseDate(const QJsonValue& value, const char* where);

 private:
  QCoro::Task<void> applyCustomers(SessionTicket asked, QJsonArray items);
  QCoro::Task<void> applyProductCategories(SessionTicket asked, QJsonArray items);
  QCoro::Task<void> applyProducts(SessionTicket asked, QJsonArray items);
  QCoro::Task<void> applySaleOrders(SessionTicket asked, QJsonArray items);
  QCoro::Task<void> applyInvoices(SessionTicket asked, QJsonArray items);
  QCoro::Task<void> applyExpenseCategories(SessionTicket asked, QJsonArray items);
  QCoro::Task<void> applyExpenses(SessionTicket asked, QJsonArray items);
  QCoro::Task<void> applyTaxRates(SessionTicket asked, QJsonArray items);

  SalesDao& salesDao_;
  InventoryDao& inventoryDao_;
  AccountingDao& accountingDao_;
  SyncDao& syncDao_;
  ApiClient& apiClient_;
};

inline const Provider<SyncRepository> syncRepositoryProvider{
    "syncRepositoryProvider", [](ProviderContainer& c) {
      return std::make_shared<SyncRepository>(c.read(salesDaoProvider), c.read(inventoryDaoProvider),
                                              c.read(accountingDaoProvider), c.read(syncDaoProvider),
                                              c.read(apiClientProvider));
    }};
