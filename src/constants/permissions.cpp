/*
 * Holds the permission catalogue in one list built on first use. permissionKeys flattens it into a
 * new key list on each call.
 */
#include "constants/permissions.h"

const QList<PermissionGroup>& permissionGroups() {
  // Being a function-local static, the list is initialised once, even under concurrent first
  // calls, and every caller gets the same reference.
  static const QList<PermissionGroup> groups{
      {QStringLiteral("Sales"),
       {{QStringLiteral("sales:view"), QStringLiteral("View sales orders")},
        {QStringLiteral("sales:record"), QStringLiteral("Record new sales")}}},
      {QStringLiteral("Inventory"),
       {{QStringLiteral("inventory:view"), QStringLiteral("View stock & movements")},
        {QStringLiteral("inventory:record"), QStringLiteral("Record stock movements")}}},
      {QStringLiteral("Expenses"),
       {{QStringLiteral("expenses:view"), QStringLiteral("View expenses")},
        {QStringLiteral("expenses:record"), QStringLiteral("Record expenses")}}},
      {QStringLiteral("Catalog"),
       {{QStringLiteral("products:manage"), QStringLiteral("Manage products")},
        {QStringLiteral("services:manage"), QStringLiteral("Manage services")}}},
      {QStringLiteral("Other"),
       {{QStringLiteral("customers:manage"), QStringLiteral("Manage customers")},
        {QStringLiteral("reports:view"), QStringLiteral("View reports")}}},
  };
  return groups;
}

QStringList permissionKeys() {
  // The keys come out group by group, and within each group option by option, so the first key is
  // "sales:view" and the last is "reports:view".
  QStringList keys;
  for (const PermissionGroup& group : permissionGroups())
    for (const PermissionOption& option : group.options) keys << option.key;
  return keys;
}
