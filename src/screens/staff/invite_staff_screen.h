#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "models/auth_models.h"
#include "services/user_service.h"
#include "widgets/page.h"

class BusyButton;
class FormField;
class PermissionPicker;
class QComboBox;
class QLabel;
class StaffNotifier;

// The invitation of a new staff member: branch, name, e-mail and phone, and the permissions.
// "Create Staff" asks the server for the account and shows its one-time credentials in a sheet
// over the window; the page closes once the sheet is done.
class InviteStaffScreen : public Page {
  Q_OBJECT
 public:
  explicit InviteStaffScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const QStringList& ticked() const { return ticked_; }
  std::optional<QString> branchId() const;

  // The branches a member can be assigned to: the active ones, as "name (code)".
  static QList<Branch> assignableBranches(const QList<Branch>& branches);

 protected:
  void onFirstShow() override;

 private:
  void relabel();
  bool validate();
  void invite();

  std::shared_ptr<StaffNotifier> staff_;
  QStringList ticked_;  // in the order keys were last ticked
  QLabel* info_;
  FormField* branch_;
  QComboBox* branchBox_;
  FormField* name_;
  FormField* email_;
  FormField* phone_;
  QLabel* note_;
  QLabel* heading_;
  QLabel* explanation_;
  PermissionPicker* picker_;
  BusyButton* submit_;
};

// Creates the member, then shows the credentials sheet over `window` (the main window: the sheet
// shows even when the invitation page is gone by then) and waits until it closes. Answers the
// member without the temporary password.
QCoro::Task<StaffUser> createAndShowCredentials(std::shared_ptr<StaffNotifier> staff, QPointer<QWidget> window,
                                                QString name, QStringList permissions, std::optional<QString> email,
                                                std::optional<QString> phoneNumber, std::optional<QString> branchId);
