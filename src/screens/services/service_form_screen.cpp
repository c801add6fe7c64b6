#include "screens/services/service_form_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "providers/auth_provider.h"
#include "router/router_provider.h"

ServiceFormScreen::ServiceFormScreen(ProviderContainer& container, std::optional<Service> service, QWidget* parent)
    : QWidget(parent), container_(container), service_(std::move(service)) {
  setObjectName("ServiceFormScreen");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("ServiceFormScreen"), this));
}

void ServiceFormScreen::open(ProviderContainer& container, std::optional<Service> service) {
  if (!container.read(authProvider).state().hasPermission(QStringLiteral("services:manage"))) return;
  container.read(routerProvider)
      .pushPageDetached(new ServiceFormScreen(container, std::move(service)), QStringLiteral("ServiceFormScreen"));
}
