#include "screens/services/services_list_screen.h"

#include <QLabel>
#include <QVBoxLayout>

ServicesListScreen::ServicesListScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("ServicesListScreen");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("ServicesListScreen"), this));
}
