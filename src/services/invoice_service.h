#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "models/accounting_models.h"
#include "services/api_client.h"

// The server's invoices, one request per call. Failures are ServiceException with a user text; a
// reply that does not read fails with JsonTypeError.
class InvoiceService {
 public:
  explicit InvoiceService(std::shared_ptr<ApiClient> client);

  // The first 20, only those of `status` when one is given.
  ServerCall<QList<Invoice>> getInvoices(std::optional<QString> status = std::nullopt);
  ServerCall<Invoice> getInvoice(QString id);
  // Issuing sends no body; cancelling sends an empty object. Both expect 201.
  ServerCall<Invoice> issueInvoice(QString id);
  ServerCall<Invoice> cancelInvoice(QString id);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<InvoiceService> invoiceServiceProvider{
    "invoiceServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<InvoiceService>(c.readShared(apiClientProvider)); }};
