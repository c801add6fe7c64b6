#pragma once

#include <QWidget>

class ProviderContainer;

// The business's active services with their default prices: a search, and a tile per service
// that opens its form for a user who may manage services.
class ServicesListScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ServicesListScreen(ProviderContainer& container, QWidget* parent = nullptr);

 private:
  ProviderContainer& container_;
};
