#pragma once

#include "widgets/page.h"

class ProviderContainer;

// Stands on a route whose screen is not part of the application yet: the screen's name, and
// for pages opened over another one a way back.
class PlaceholderPage : public Page {
  Q_OBJECT
 public:
  // `screenName` is the screen's class name ("NewSaleScreen"); `detail` an optional line
  // under it (the route's arguments).
  PlaceholderPage(ProviderContainer& container, const QString& screenName, const QString& detail = {},
                  QWidget* parent = nullptr);
};
