#pragma once

#include <QStringList>

#include <memory>

#include "services/user_service.h"
#include "widgets/page.h"

class PermissionPicker;
class QPushButton;
class StaffNotifier;

// One member's permissions as the catalogue's check boxes, ticked from the member's keys. Keys
// the catalogue does not offer (granted elsewhere) are listed under the boxes as read-only lines
// and kept. "Save" replaces the member's permissions on the server with the ticked keys followed
// by those kept ones, and closes the page with true; a failure keeps the page and its ticks.
class EditStaffPermissionsScreen : public Page {
  Q_OBJECT
 public:
  EditStaffPermissionsScreen(ProviderContainer& container, StaffUser member, QWidget* parent = nullptr);

  const QStringList& selected() const { return selected_; }
  // What "Save" sends: the ticked keys, then the member's keys outside the catalogue.
  QStringList keysToSave() const { return selected_ + otherKeys_; }

 private:
  void save();

  std::shared_ptr<StaffNotifier> staff_;
  StaffUser member_;
  QStringList selected_;   // in the order keys were ticked
  QStringList otherKeys_;  // the member's keys outside the catalogue, in the member's order
  PermissionPicker* picker_;
  QPushButton* save_;
};
