/*
 * Maps invoice listing, lookup, issuing and cancelling onto requests under /accounting/invoices.
 * Each request is checked with answer::expect for one status and read as Invoice records. Issue
 * and cancel are POSTs to sub-paths of the invoice's own path.
 */
#include "services/invoice_service.h"

#include <QJsonObject>

#include "services/expected_answer.h"
#include "utils/path_segment.h"

namespace {
const QString kInvoices = QStringLiteral("/accounting/invoices");
QString invoicePath(const QString& id) { return kInvoices + QLatin1Char('/') + pathSegment(id); }
}  // namespace

InvoiceService::InvoiceService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<QList<Invoice>> InvoiceService::getInvoices(std::optional<QString> status) {
  // Always starts at offset 0 with a page of 20; the status filter is appended only when one is
  // given.
  QueryParams params{{QStringLiteral("skip"), QStringLiteral("0")}, {QStringLiteral("limit"), QStringLiteral("20")}};
  if (status) params.append({QStringLiteral("status"), *status});
  auto request = answer::expect(client_->get(kInvoices, params), 200, QStringLiteral("Failed to fetch invoices"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::itemsOf<Invoice>(body, "Invoice list");
}

ServerCall<Invoice> InvoiceService::getInvoice(QString id) {
  auto request = answer::expect(client_->get(invoicePath(id)), 200, QStringLiteral("Failed to fetch invoice"));
  const QJsonValue body = co_await std::move(request);
  // recordOf fails with JsonTypeError when the body is not an object.
  co_return answer::recordOf<Invoice>(body, "Invoice");
}

ServerCall<Invoice> InvoiceService::issueInvoice(QString id) {
  auto request = answer::expect(client_->post(invoicePath(id) + QStringLiteral("/issue")), 201,
                                QStringLiteral("Failed to issue invoice"));
  const QJsonValue body = co_await std::move(request);
  // The answer to issuing is the changed invoice, read the same way as a lookup.
  co_return answer::recordOf<Invoice>(body, "Invoice");
}

ServerCall<Invoice> InvoiceService::cancelInvoice(QString id) {
  auto request = answer::expect(client_->post(invoicePath(id) + QStringLiteral("/cancel"), QJsonObject()), 201,
                                QStringLiteral("Failed to cancel invoice"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::recordOf<Invoice>(body, "Invoice");
}
