// Pictures of the tax rates (two, one the default), the tax-rate sheet in edit mode refusing a
// rate, the invoice list, an issued invoice with two payments, a draft, and the payment sheet on
// mobile money.
#include <QJsonArray>
#include <QLineEdit>
#include <QTimer>
#include <QUuid>

#include "platform/provider_container.h"
#include "preview_registry.h"
#include "providers/invoice_provider.h"
#include "providers/tax_rate_provider.h"
#include "repositories/accounting_repository.h"
#include "repositories/database_providers.h"
#include "screens/accounting/invoice_detail_screen.h"
#include "screens/accounting/invoice_list_screen.h"
#include "screens/accounting/record_payment_sheet.h"
#include "screens/accounting/tax_rate_screen.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "widgets/overlay_host.h"

namespace {

FakeServer& server() {
  // Every invoice, payment and tax-rate route in this file is registered on this instance.
  static FakeServer instance;
  return instance;
}

// Wraps a list with its size as total, as the list endpoints return.
QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

// UTC now minus days, in ISO text; a negative count gives a future date, for example daysAgo(-27)
// is 27 days ahead.
QString daysAgo(int days) {
  return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate);
}

// Drafts get null issued_at and due_at; others are issued age days ago and due 30 days later,
// created one day before issue. For example, age 3 is issued three days ago, due 27 days ahead,
// created four days ago.
QJsonObject invoiceJson(const QString& id, const QString& status, double due, double paid, const QJsonValue& number,
                        const QString& customer, int age) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"status", status},
                     {"amount_due", due},
                     {"amount_paid", paid},
                     {"invoice_number", number},
                     {"customer_name", customer},
                     {"issued_at", status == "draft" ? QJsonValue(QJsonValue::Null) : QJsonValue(daysAgo(age))},
                     {"due_at", status == "draft" ? QJsonValue(QJsonValue::Null) : QJsonValue(daysAgo(age - 30))},
                     {"created_at", daysAgo(age + 1)}};
}

const QJsonArray& invoices() {
  // Built once; the list route and the per-id routes both read it. It covers two issued invoices
  // (one part-paid), a draft with no number, a paid one and a cancelled one.
  static const QJsonArray list{
      invoiceJson("a1b2c3d4-issued", "issued", 450000, 150000, "INV-2026-0142", "Neema Kweka", 3),
      invoiceJson("b2c3d4e5-issued", "issued", 82500, 0, "INV-2026-0139", "Juma Mwinyi", 9),
      invoiceJson("c3d4e5f6-draft", "draft", 36000, 0, QJsonValue::Null, "Duka la Mama Salma", 1),
      invoiceJson("d4e5f6a7-paid", "paid", 120000, 120000, "INV-2026-0131", "Hoteli ya Bahari", 20),
      invoiceJson("e5f6a7b8-cancelled", "cancelled", 15000, 0, "INV-2026-0128", "Baraka Shirima", 25)};
  return list;
}

// The container on the preview's server and a database file of its own, signed in as the owner.
void useWorld(ProviderContainer& c) {
  static TempDir dir;
  AppWorld::wire(c, server(), std::make_shared<InMemorySecureStore>());
  // A new file name for each call, so each preview gets its own database.
  const QString file = dir.file(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".db");
  c.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  installScriptedSession(c).publish(scripted_session::owner());
  // The list route, plus one route per invoice id, for the detail screen's fetch by id.
  server().onJson("GET", "/api/v1/accounting/invoices", 200, items(invoices()));
  for (const QJsonValue& v : invoices())
    server().onJson("GET", "/api/v1/accounting/invoices/" + v.toObject().value("id").toString(), 200, v.toObject());
  // Two active rates: VAT at 18, the default, and WHT at 5.
  server().onJson("GET", "/api/v1/accounting/tax-rates", 200,
                  items({QJsonObject{{"id", "r-vat"}, {"tenant_id", "t-1"}, {"name", "VAT"}, {"rate", 18},
                                     {"is_default", true}, {"is_active", true}},
                         QJsonObject{{"id", "r-wht"}, {"tenant_id", "t-1"}, {"name", "WHT"}, {"rate", 5},
                                     {"is_default", false}, {"is_active", true}}}));
}

// Sizes and shows the screen, then runs 20 event turns so the first layout and any queued work
// happen before the caller continues.
template <class T>
T* shown(T* screen, const PreviewContext& preview) {
  screen->resize(preview.width, preview.height);
  screen->show();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return screen;
}

InvoiceDetailScreen* detail(const PreviewContext& preview, const QString& id, const QJsonArray& payments) {
  ProviderContainer& c = *preview.container;
  useWorld(c);
  // Registered after useWorld, so each detail preview chooses which payments the page lists.
  server().onJson("GET", "/api/v1/accounting/payments", 200, items(payments));
  auto* screen = shown(new InvoiceDetailScreen(c, id), preview);
  std::shared_ptr<InvoiceDetailNotifier> notifier = c.read(invoiceDetailProvider, id);  // the page's
  // Blocks until the invoice is present and no longer loading; the event turns after it let the
  // widgets update from that state.
  waitUntil([&] { return notifier->state().invoice && !notifier->state().loading; }, std::chrono::seconds(5));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return screen;
}

// Every payment belongs to the first issued invoice; mobile_ref is null for cash.
QJsonObject payment(const QString& id, double amount, const QString& method, const QJsonValue& ref, int age) {
  return QJsonObject{{"id", id},         {"invoice_id", "a1b2c3d4-issued"}, {"amount", amount},
                     {"method", method}, {"mobile_ref", ref},               {"paid_at", daysAgo(age)}};
}

// 100000 + 50000 = 150000, which equals the amount_paid of that invoice.
const QJsonArray twoPayments{payment("p-1", 100000, "mobile_money", "QK7TZ91XA2", 2),
                             payment("p-2", 50000, "cash", QJsonValue::Null, 1)};

TaxRateScreen* taxRates(const PreviewContext& preview) {
  ProviderContainer& c = *preview.container;
  useWorld(c);
  auto* screen = shown(new TaxRateScreen(c), preview);
  // Waits until the tax-rate notifier has no load running.
  waitUntil([screen] { return !screen->notifier().hasRunningLoads(); }, std::chrono::seconds(5));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return screen;
}

}  // namespace

ZORVEK_PREVIEW("tax-rates") { return taxRates(preview); }

ZORVEK_PREVIEW("tax-rate-sheet-error") {
  TaxRateScreen* screen = taxRates(preview);
  QTimer::singleShot(0, screen, [screen] {
    // Opens the sheet in edit mode on the default VAT rate.
    screen->openSheet(TaxRate{.id = "r-vat", .tenantId = "t-1", .name = "VAT", .rate = 18, .isDefault = true,
                              .isActive = true});
    QTimer::singleShot(0, screen, [screen] {
      QWidget* panel = OverlayHost::of(screen)->topPanel();
      auto* sheet = panel ? panel->findChild<TaxRateSheet*>(QStringLiteral("taxRateSheet")) : nullptr;
      if (!sheet) return;
      // 118 is typed into the rate field, and submit is called so the sheet shows its answer to
      // it.
      sheet->findChild<QLineEdit*>(QStringLiteral("taxRateRateField"))->setText(QStringLiteral("118"));
      sheet->submit();
    });
  });
  return screen;
}

ZORVEK_PREVIEW("invoice-list") {
  ProviderContainer& c = *preview.container;
  useWorld(c);
  auto* screen = shown(new InvoiceListScreen(c), preview);
  // Returns once the list's loads have finished, then gives the rows a few more event turns.
  waitUntil([screen] { return !screen->notifier().hasRunningLoads(); }, std::chrono::seconds(5));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return screen;
}

// Issued, with 450000 due and the two payments that total its 150000 paid.
ZORVEK_PREVIEW("invoice-detail-issued") { return detail(preview, QStringLiteral("a1b2c3d4-issued"), twoPayments); }

// The draft has no number and no dates, and an empty payments list.
ZORVEK_PREVIEW("invoice-detail-draft") { return detail(preview, QStringLiteral("c3d4e5f6-draft"), {}); }

ZORVEK_PREVIEW("invoice-payment-sheet") {
  InvoiceDetailScreen* screen = detail(preview, QStringLiteral("a1b2c3d4-issued"), twoPayments);
  QTimer::singleShot(0, screen, [screen] {
    screen->openRecordPayment();
    // One more turn so the sheet is in the overlay before it is looked up.
    QTimer::singleShot(0, screen, [screen] {
      QWidget* panel = OverlayHost::of(screen)->topPanel();
      auto* sheet = panel ? panel->findChild<RecordPaymentSheet*>(QStringLiteral("recordInvoicePaymentSheet")) : nullptr;
      if (!sheet) return;
      // Mobile money is chosen and a reference typed, but the sheet is never submitted, so the
      // picture shows it filled in.
      sheet->chooseMethod(QStringLiteral("mobile_money"));
      sheet->findChild<QLineEdit*>(QStringLiteral("invoicePaymentReference"))->setText(QStringLiteral("QK8RT22MZ1"));
    });
  });
  return screen;
}
