// Pictures of the customer book (a few customers, one without contact and one switched off is not
// listed) and of the customer form in edit mode, over a database file of their own.
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "database/query.h"
#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "preview_registry.h"
#include "providers/sales_provider.h"
#include "repositories/database_providers.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_list_screen.h"
#include "support/db_job.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

FakeServer& server() {
  // Shared by every preview in this file; book registers its order and customer routes here.
  static FakeServer instance;
  return instance;
}

TempDir& files() {
  // Static so the folder, and the database file in it, stay for the whole run.
  static TempDir dir;
  return dir;
}

// Points the container at an in-memory store, the local server and a database file in the temp
// folder, signs in the owner, then writes five customers locally.
ProviderContainer& book(const PreviewContext& preview) {
  ProviderContainer& c = *preview.container;
  auto store = std::make_shared<InMemorySecureStore>();
  store->setValue(QStringLiteral("access_token"), QStringLiteral("preview"));
  // The tenant id matches the tenantId written on every customer row below.
  store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t-1"));
  c.overrideWithValue(secureStoreProvider, std::shared_ptr<SecureStore>(store));
  c.overrideWithValue(apiClientOptionsProvider,
                      std::make_shared<ApiClient::Options>(
                          ApiClient::Options{server().baseUrl(), std::chrono::seconds(5), std::chrono::seconds(5)}));
  const QString file = files().file(QStringLiteral("zorvek.db"));
  c.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  installScriptedSession(c).publish(scripted_session::owner());
  // Both remote lists are empty, so the customers that appear come only from the local rows.
  server().onJson("GET", "/api/v1/sales/orders", 200, QJsonObject{{"items", QJsonArray{}}});
  server().onJson("GET", "/api/v1/sales/customers", 200, QJsonObject{{"items", QJsonArray{}}});
  const struct {
    const char* id;
    const char* name;
    const char* phone;
    const char* email;
  } people[] = {{"c1", "Neema Kweka", "+255713111222", nullptr},
                {"c2", "Baraka Mushi", nullptr, "baraka.mushi@duka.co.tz"},
                {"c3", "Halima Omari", nullptr, nullptr},
                {"c4", "Mama Ntilie Catering Services and Events of Kariakoo", "+255754333444", nullptr},
                {"c5", "juma said", "+255620555666", nullptr}};
  // The lambda captures people, a local array, by reference; markChanged runs after every insert,
  // so any reader of local_customers sees all five at once.
  dbJob(c.read(appDatabaseProvider), [&people](DbJobContext& job) {
    for (const auto& p : people) {
      LocalCustomersCompanion row{};
      row.id = QLatin1String(p.id);
      row.tenantId = QStringLiteral("t-1");
      row.name = QString::fromUtf8(p.name);
      // A null phone or email leaves that optional empty; the third person has neither.
      if (p.phone) row.phone = std::optional<QString>(QLatin1String(p.phone));
      if (p.email) row.email = std::optional<QString>(QLatin1String(p.email));
      query::insert(job, row);
    }
    job.markChanged("local_customers");
  });
  return c;
}

}  // namespace

ZORVEK_PREVIEW("customer-list") {
  ProviderContainer& c = book(preview);
  auto* screen = new CustomerListScreen(c);
  // Returns once the provider holds at least one customer, or after five seconds.
  waitUntil([&c] { return !c.read(customerProvider).state().customers.isEmpty(); }, std::chrono::seconds(5));
  return screen;
}

ZORVEK_PREVIEW("customer-form") {
  ProviderContainer& c = book(preview);
  Customer neema;
  neema.id = QStringLiteral("c1");
  neema.tenantId = QStringLiteral("t-1");
  neema.name = QStringLiteral("Neema Kweka");
  neema.phone = QStringLiteral("+255713111222");
  // An e-mail with nothing after the at sign, so the queued click below brings up the form's
  // checks.
  neema.email = QStringLiteral("neema@");
  neema.address = QStringLiteral("Mtaa wa Msimbazi 14, Kariakoo, Dar es Salaam");
  // Passing a customer opens the form in edit mode on that record.
  auto* form = new CustomerFormScreen(c, neema);
  // The checks as they show after a press with an e-mail that is not valid yet.
  if (auto* submit = form->findChild<QWidget*>("customerSubmitButton"))
    QMetaObject::invokeMethod(submit, "click", Qt::QueuedConnection);
  return form;
}
