#pragma once

// The permission keys an owner can grant a staff member, grouped and labelled for the check-box
// pickers of the invitation and the permissions editor. The same keys gate tabs, buttons and
// editors through AuthState::hasPermission; an owner holds every key without a list. Titles and
// labels are English in every language.
//
//   for (const PermissionGroup& group : permissionGroups())
//     for (const PermissionOption& option : group.options) picker.add(option.key, option.label);

#include <QList>
#include <QString>
#include <QStringList>

struct PermissionOption {
  QString key;    // sent to the server and tested by AuthState::hasPermission
  QString label;  // beside its check box
};

struct PermissionGroup {
  QString title;
  QList<PermissionOption> options;  // in display order
};

// The catalogue: five groups of two options each, in display order. The only source of
// grantable keys.
const QList<PermissionGroup>& permissionGroups();

// Every key of the catalogue, in display order.
QStringList permissionKeys();
