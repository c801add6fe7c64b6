#pragma once

#include <QWidget>

#include <optional>

#include "models/service_models.h"

class ProviderContainer;

// Creates a service, or edits or archives the one it is given; closes itself after a save or
// an archive. A full page pushed over the current one, outside the route table.
class ServiceFormScreen : public QWidget {
  Q_OBJECT
 public:
  ServiceFormScreen(ProviderContainer& container, std::optional<Service> service = std::nullopt,
                    QWidget* parent = nullptr);

  // Pushes the form for `service` (none: a new service) on the router's navigator. Only a user
  // who may manage services gets it; for anyone else nothing opens.
  static void open(ProviderContainer& container, std::optional<Service> service = std::nullopt);

 private:
  ProviderContainer& container_;
  std::optional<Service> service_;
};
