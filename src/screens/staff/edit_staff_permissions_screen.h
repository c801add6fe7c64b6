#pragma once

#include <QStringList>

#include <memory>

#include "services/user_service.h"
#include "widgets/page.h"

class PermissionPicker;
class QPushButton;
class StaffNotifier;

// One member's permissions as the catalogue's check boxes, ticked from the member's keys.
// "Save" replaces the member's permissions on the server with exactly the ticked keys and
// closes the page with true; a failure keeps the page and its ticks.
class EditStaffPermissionsScreen : public Page {
  Q_OBJECT
 public:
  EditStaffPermissionsScreen(ProviderContainer& container, StaffUser member, QWidget* parent = nullptr);

  const QStringList& selected() const { return selected_; }

 private:
  void save();

  std::shared_ptr<StaffNotifier> staff_;
  StaffUser member_;
  QStringList selected_;  // in the order keys were ticked
  PermissionPicker* picker_;
  QPushButton* save_;
};
