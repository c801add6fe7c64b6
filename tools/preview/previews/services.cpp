// The services screens: the list (with services; none yet; a search that finds nothing) and the
// service form (new; an edit with its field errors shown). A local fake server and a database
// file of the preview's own feed the real loading code.
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "platform/provider_container.h"
#include "local_world.h"
#include "preview_registry.h"
#include "providers/services_provider.h"
#include "screens/services/service_form_screen.h"
#include "screens/services/services_list_screen.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

FakeServer& server() {
  static FakeServer instance;
  return instance;
}

QJsonObject serviceJson(const char* id, const char* name, double price) {
  return QJsonObject{{"id", id}, {"tenant_id", "t-1"}, {"name", name}, {"price", price}, {"is_active", true}};
}

QJsonArray shopServices() {
  return {serviceJson("srv-delivery", "Delivery within Kariakoo", 2000),
          serviceJson("srv-repair", "Phone screen repair", 45000), serviceJson("srv-iron", "Kupiga pasi", 250),
          serviceJson("srv-tailor", "Kushona na kurekebisha nguo za harusi na sherehe nyingine", 15000),
          serviceJson("srv-charge", "Phone charging", 500)};
}

// A signed-in owner over a database file of this run, the services seeded from the local server.
ServicesNotifier& servicesWorld(const PreviewContext& preview, const QJsonArray& services) {
  static TempDir dir;
  ProviderContainer& c = *preview.container;
  useLocalFileAndServer(c, dir.file(QStringLiteral("zorvek.db")), server());
  server().onJson("GET", "/api/v1/services", 200, QJsonObject{{"items", services}, {"total", services.size()}});
  installScriptedSession(c).publish(scripted_session::owner());
  ServicesNotifier& notifier = c.read(servicesProvider);
  const auto count = services.size();
  waitUntil([&notifier, count] { return !notifier.state().isLoading && notifier.state().services.size() == count; },
            std::chrono::seconds(5));
  return notifier;
}

Service serviceNamed(ServicesNotifier& services, const QString& name) {
  for (const Service& s : services.state().services)
    if (s.name == name) return s;
  return {};
}

}  // namespace

ZORVEK_PREVIEW("services-list") {
  servicesWorld(preview, shopServices());
  return new ServicesListScreen(*preview.container);
}

ZORVEK_PREVIEW("services-list-empty") {
  servicesWorld(preview, {});
  return new ServicesListScreen(*preview.container);
}

ZORVEK_PREVIEW("services-list-no-match") {
  servicesWorld(preview, shopServices());
  auto* list = new ServicesListScreen(*preview.container);
  list->findChild<QLineEdit*>(QStringLiteral("servicesSearchField"))->setText(QStringLiteral("usafi"));
  return list;
}

ZORVEK_PREVIEW("service-form-new") {
  servicesWorld(preview, shopServices());
  return new ServiceFormScreen(*preview.container);
}

ZORVEK_PREVIEW("service-form-edit-errors") {
  ServicesNotifier& services = servicesWorld(preview, shopServices());
  auto* form = new ServiceFormScreen(*preview.container, serviceNamed(services, QStringLiteral("Kupiga pasi")));
  form->findChild<QLineEdit*>(QStringLiteral("serviceNameField"))->setText(QStringLiteral("   "));
  form->findChild<QLineEdit*>(QStringLiteral("servicePriceField"))->setText(QStringLiteral("-5"));
  form->submit();
  return form;
}
