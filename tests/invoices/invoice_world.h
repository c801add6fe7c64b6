#pragma once

// The invoice and tax-rate screens' world: the screen world with a stored session, a scripted
// session of the chosen rights, a clock at 14 December 2026 10:00 (Dar es Salaam), a router
// holding the application's invoice pages over a blank home, and a server that keeps the
// payments it is sent (once per idempotency key).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <mutex>

#include "app/app_routes.h"
#include "repositories/accounting_repository.h"
#include "support/await_task.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"
#include "widgets/overlay_host.h"

namespace invoice_test {

inline const QString kInvoices = QStringLiteral("/api/v1/accounting/invoices");
inline const QString kPayments = QStringLiteral("/api/v1/accounting/payments");
inline const QString kTaxRates = QStringLiteral("/api/v1/accounting/tax-rates");

inline QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

struct InvoiceJson {
  QString id;
  QString status = QStringLiteral("issued");
  double due = 20000;
  double paid = 0;
  QJsonValue number = QJsonValue::Null;
  QJsonValue customer = QStringLiteral("Neema Kweka");
  QJsonValue issuedAt = QStringLiteral("2026-12-01T09:00:00Z");
  QJsonValue createdAt = QStringLiteral("2026-12-01T08:00:00Z");
  QJsonValue dueAt = QJsonValue::Null;

  QJsonObject json() const {
    return QJsonObject{{"id", id},         {"tenant_id", "t1"},     {"status", status},   {"amount_due", due},
                       {"amount_paid", paid}, {"invoice_number", number}, {"customer_name", customer},
                       {"issued_at", issuedAt}, {"created_at", createdAt}, {"due_at", dueAt}};
  }
};

inline QJsonObject paymentJson(const QString& id, const QString& invoiceId, double amount, const QString& method,
                               const QJsonValue& ref = QJsonValue::Null,
                               const QString& paidAt = QStringLiteral("2026-12-05T10:00:00Z")) {
  return QJsonObject{{"id", id},         {"invoice_id", invoiceId}, {"amount", amount},
                     {"method", method}, {"mobile_ref", ref},       {"paid_at", paidAt}};
}

inline QJsonObject taxRateJson(const QString& id, const QString& name, double rate, bool isDefault = false,
                               bool active = true) {
  return QJsonObject{{"id", id}, {"tenant_id", "t1"}, {"name", name}, {"rate", rate}, {"is_default", isDefault},
                     {"is_active", active}};
}

// The server's payments: one per idempotency key, as the real server keeps them. While held,
// its answers to payments, or to reads of the invoice, wait for the server's releaseHangs().
struct PaymentLedger {
  std::mutex lock;
  std::map<QString, QJsonObject> byKey;
  bool holdPayments = false;
  bool holdReads = false;
  bool readsLag = false;  // the reads do not show the stored payments yet (a replica behind)
  int stored() {
    const std::lock_guard guard(lock);
    return int(byKey.size());
  }
};

}  // namespace invoice_test

struct InvoiceWorld : ScreenWorld {
  ScriptedAuthNotifier* session = nullptr;

  explicit InvoiceWorld(std::optional<QStringList> permissions = std::nullopt) {
    clock->set(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    store->setValue(QStringLiteral("access_token"), QStringLiteral("token-1"));
    store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t1"));
    store->setValue(QStringLiteral("user_id"), QStringLiteral("u1"));
    session = &installScriptedSession(*container);
    session->publish(permissions ? scripted_session::signedIn(QStringLiteral("cashier"), *permissions)
                                 : scripted_session::owner());
    server.onJson("GET", invoice_test::kInvoices, 200, invoice_test::items({}));
  }

  AccountingRepository& repository() { return container->read(accountingRepositoryProvider); }
  void storeInvoices(const QList<invoice_test::InvoiceJson>& invoices) {
    QList<Invoice> rows;
    for (const auto& i : invoices) rows << Invoice::fromJson(i.json());
    awaitTask(repository().upsertInvoicesFromApi(lastingSession(), rows));
  }
  // The server's list (every status; the route does not filter).
  void serveList(const QList<invoice_test::InvoiceJson>& invoices) {
    QJsonArray list;
    for (const auto& i : invoices) list.append(i.json());
    server.onJson("GET", invoice_test::kInvoices, 200, invoice_test::items(list));
  }
  void serveInvoice(const invoice_test::InvoiceJson& invoice, const QJsonArray& payments = {}) {
    server.onJson("GET", invoice_test::kInvoices + "/" + invoice.id, 200, invoice.json());
    server.onJson("GET", invoice_test::kPayments, 200, invoice_test::items(payments));
  }
  // Payments go to the ledger returned; the invoice read after one shows what the ledger holds
  // against `invoice`. The server's routes share the ledger: a read the server still serves while
  // the test ends finds it alive.
  invoice_test::PaymentLedger& keepPayments(invoice_test::InvoiceJson invoice) {
    auto ledger = std::make_shared<invoice_test::PaymentLedger>();
    ledger_ = ledger;
    server.on("POST", invoice_test::kPayments, [ledger](const RecordedRequest& r) {
      const QJsonObject body = r.json().toObject();
      const std::lock_guard guard(ledger->lock);
      const QString key = r.header(QStringLiteral("X-Idempotency-Key"));
      auto it = ledger->byKey.find(key);
      if (it == ledger->byKey.end())
        it = ledger->byKey
                 .emplace(key, invoice_test::paymentJson(QStringLiteral("p-%1").arg(ledger->byKey.size() + 1),
                                                         body.value("invoice_id").toString(),
                                                         body.value("amount").toDouble(),
                                                         body.value("method").toString(), body.value("mobile_ref")))
                 .first;
      FakeResponse answer = FakeResponse::json(201, it->second);
      answer.hang = ledger->holdPayments;
      return answer;
    });
    server.on("GET", invoice_test::kInvoices + "/" + invoice.id, [ledger, invoice](const RecordedRequest&) {
      const std::lock_guard guard(ledger->lock);
      invoice_test::InvoiceJson now = invoice;
      if (!ledger->readsLag)
        for (const auto& [key, p] : ledger->byKey) now.paid += p.value("amount").toDouble();
      FakeResponse answer = FakeResponse::json(200, now.json());
      answer.hang = ledger->holdReads;
      return answer;
    });
    server.on("GET", invoice_test::kPayments, [ledger](const RecordedRequest&) {
      const std::lock_guard guard(ledger->lock);
      QJsonArray list;
      if (!ledger->readsLag)
        for (const auto& [key, p] : ledger->byKey) list.append(p);
      return FakeResponse::json(200, invoice_test::items(list));
    });
    return *ledger;
  }

  // A router with the application's invoice and tax-rate pages over a blank "/home".
  AppRouter& openRouter(int width = 1300) {
    std::vector<RouteDefinition> routes;
    for (RouteDefinition& route : AppRoutes::routeTable(*container))
      if (route.path.startsWith(QStringLiteral("/invoices")) || route.path == QStringLiteral("/tax-rates"))
        routes.push_back(std::move(route));
    return showRouter(std::move(routes), width);
  }

  QString textOf(const QString& name) const {
    auto* label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
  }
  template <class T>
  T* inSheet(const QString& name) const {
    QWidget* panel = topSheet();
    return panel ? panel->findChild<T*>(name) : nullptr;
  }

 private:
  std::shared_ptr<invoice_test::PaymentLedger> ledger_;
};
