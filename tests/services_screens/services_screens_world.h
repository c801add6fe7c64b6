#pragma once

// The services screens in a window of their own: the screen world (tests/support/screen_world.h)
// over the services test world (real database file, fake server), with a scripted session whose
// permissions a test sets and changes, and a router
// whose "/home" page is the services list, so the form is pushed over it as in the app.

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QSet>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/app_routes.h"
#include "catalog/services_world.h"
#include "platform/detach.h"
#include "providers/setup_checklist_provider.h"
#include "router/router_provider.h"
#include "screens/services/service_form_screen.h"
#include "screens/services/service_list_view.h"
#include "screens/services/services_list_screen.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"
#include "widgets/motion/motion.h"
#include "widgets/app_toast.h"
#include "widgets/overlay_host.h"

namespace services_screens {

inline const QStringList manager{"services:manage", "inventory:view"};
inline const QStringList viewer{"inventory:view"};

inline QJsonObject serviceJson(const QString& id, const QString& name, double price) {
  return QJsonObject{{"id", id}, {"tenant_id", "t-1"}, {"name", name}, {"price", price}, {"is_active", true}};
}

// The services the server lists: the seed after the first local list brings them in.
inline QJsonArray shopServices() {
  return QJsonArray{serviceJson("srv-delivery", "Delivery", 2000), serviceJson("srv-repair", "Phone repair", 15000),
                    serviceJson("srv-iron", "Kupiga pasi", 250)};
}

}  // namespace services_screens

struct ServicesScreensWorld : ScreenWorldOn<ServicesWorld> {
  ScriptedAuthNotifier* session = nullptr;

  // Signs in as `role` with `permissions` (an owner holds every key) while the server lists
  // `services`; the window is `width` wide, in English or Swahili.
  explicit ServicesScreensWorld(const QString& role = QStringLiteral("owner"), const QStringList& permissions = {},
                                const QJsonArray& services = services_screens::shopServices(), int width = 1300,
                                bool swahili = false) {
    clock->timeScale = 0.0;  // the screens' waits (debounces, retries) pass at once
    storeSession(QStringLiteral("t-1"), QStringLiteral("b-1"));
    serveServices(services);
    server.onJson("GET", "/api/v1/onboarding/status", 200,
                  QJsonObject{{"items", QJsonArray{}}, {"required_total", 0}, {"required_done", 0}});
    session = &installScriptedSession(*container);
    session->publish(scripted_session::signedIn(role, permissions));

    RouterConfig config;
    ProviderContainer* c = container.get();
    config.routes.push_back({"/home", [c](const RouteState&) -> QWidget* { return new ServicesListScreen(*c); }});
    // The application's own routes of the service form.
    for (RouteDefinition& route : AppRoutes::routeTable(*c))
      if (route.path.startsWith(QStringLiteral("/services/"))) config.routes.push_back(std::move(route));
    config.initialLocation = "/home";
    container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    router().start();
    show(router().navigator(), width, swahili, 800);
    if (!waitUntil([this] { return list() != nullptr; })) throw std::runtime_error("the list did not show");
    if (!services.isEmpty() && !waitUntil([this, n = services.size()] { return tileNames().size() == n; }))
      throw std::runtime_error("the services did not arrive");
  }
  ~ServicesScreensWorld() {
    ProviderContainer& c = *container;
    // Writes and loads still out end before the server and the database go.
    waitUntil(
        [&c] { return !(c.isCreated(setupChecklistProvider) && c.read(setupChecklistProvider).state().isLoading); });
    close();
  }

  void serveServices(const QJsonArray& services) {
    server.onJson("GET", "/api/v1/services", 200, QJsonObject{{"items", services}, {"total", services.size()}});
  }
  // The same user with other permissions (the session changes while the screens are shown).
  void grant(const QString& role, const QStringList& permissions) {
    session->publish(scripted_session::signedIn(role, permissions));
  }
  ServicesNotifier& services() { return container->read(servicesProvider); }

  ServicesListScreen* list() {
    const auto& entries = router().navigator()->entries();
    return entries.empty() ? nullptr : qobject_cast<ServicesListScreen*>(entries.front().page.data());
  }
  // The form on top, once it has started.
  ServiceFormScreen* form() {
    const auto* top = router().navigator()->top();
    auto* page = top ? qobject_cast<ServiceFormScreen*>(top->page.data()) : nullptr;
    return page && page->isVisible() ? page : nullptr;
  }
  ServiceFormScreen* waitForForm() {
    if (!waitUntil([this] { return form() != nullptr; })) return nullptr;
    QCoreApplication::processEvents();  // its start runs after the first frame
    return form();
  }
  int depth() { return router().navigator()->depth(); }

  ServiceListView* listView() {
    ServicesListScreen* l = list();
    return l ? l->findChild<ServiceListView*>(QStringLiteral("servicesList")) : nullptr;
  }
  // The services the list holds, in their order.
  QStringList tileNames() {
    QStringList names;
    if (ServiceListView* v = listView())
      for (const Service& s : v->services()->rows()) names << s.name;
    return names;
  }
  QModelIndex tileIndex(const QString& name) {
    ServiceListView* v = listView();
    const int row = v ? int(tileNames().indexOf(name)) : -1;
    return row < 0 ? QModelIndex() : v->services()->index(row);
  }
  // Where the service named `name` is painted in the list's viewport; empty when it is not listed.
  QRect tileRect(const QString& name) {
    const QModelIndex index = tileIndex(name);
    return index.isValid() ? listView()->tileRect(listView()->visualRect(index)) : QRect();
  }
  // A click in the middle of the service's tile, scrolled into sight first.
  bool clickTile(const QString& name) {
    const QModelIndex index = tileIndex(name);
    if (!index.isValid()) return false;
    listView()->scrollTo(index);
    QTest::mouseClick(listView()->viewport(), Qt::LeftButton, {}, tileRect(name).center());
    return true;
  }
  // Which of the list's pages shows: "loading", "empty" or "list".
  QString listPage() {
    auto* states = list()->findChild<QStackedWidget*>("servicesStates");
    static const char* names[] = {"loading", "empty", "list"};
    return QString::fromLatin1(names[states->currentIndex()]);
  }
  template <class T = QWidget>
  T* inList(const QString& name) {
    return list()->findChild<T*>(name);
  }
  bool shownInList(const QString& name) {
    QWidget* w = inList(name);
    return w && w->isVisibleTo(list());
  }

  OverlayHost* overlays() { return OverlayHost::of(window.get()); }
  template <class T = QWidget>
  T* inSheet(const QString& name) {
    QWidget* sheet = overlays() ? overlays()->topPanel() : nullptr;
    return sheet ? sheet->findChild<T*>(name) : nullptr;
  }

  // The queued writes for services, as "METHOD endpoint payload".
  QStringList queuedWrites() {
    QStringList writes;
    for (const SyncQueueData& row : queue())
      if (row.entityType == "service") writes << row.httpMethod + " " + row.endpoint + " " + row.payloadJson;
    return writes;
  }
  std::optional<LocalService> localService(const QString& id) { return service(id); }
};
