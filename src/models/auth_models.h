#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "utils/ordered_json.h"

// The signed-in account as the server, the secure store and the session state exchange it.
// Readers are strict: a missing required key or a value of the wrong type throws JsonTypeError;
// only the listed defaults repair absent or null keys. Writers keep the server's key order.

// The business account.
struct Tenant {
  QString id;  // text form of the server's value ("null" when absent)
  QString name;
  QString subdomain;
  std::optional<QString> businessType;
  std::optional<QString> businessTypeOther;
  std::optional<QString> region;
  std::optional<QString> dailyReportTime;  // "HH:MM"

  static Tenant fromJson(const QJsonObject& json);
  OrderedJsonObject toJson() const;
};

// One outlet of the business.
struct Branch {
  QString id;        // text form ("null" when absent)
  QString tenantId;  // text form ("null" when absent)
  QString name;
  QString code;
  std::optional<QString> location;
  QString timezone = QStringLiteral("Africa/Dar_es_Salaam");
  QString status = QStringLiteral("active");
  bool isPrimary = false;

  bool isActive() const { return status == QLatin1String("active"); }

  static Branch fromJson(const QJsonObject& json);
  OrderedJsonObject toJson() const;
};

// The person signed in.
struct User {
  QString id;
  QString name;
  std::optional<QString> email;
  std::optional<QString> phoneNumber;
  QString role;
  bool isActive = true;
  bool mustChangePassword = false;
  QString tenantId;
  std::optional<QString> branchId;
  QStringList permissions;

  // "owner" and "super_admin" may do everything.
  bool isOwner() const;
  bool isAgent() const;
  bool hasPermission(const QString& key) const;
  // The same user after a password change: only mustChangePassword becomes false.
  User copyWith() const;

  static User fromJson(const QJsonObject& json);
  OrderedJsonObject toJson() const;
};

// The answer of sign-in and of registration. No writer: its parts go to the secure store.
struct LoginResponse {
  QString accessToken;
  QString refreshToken;
  QString tokenType;
  bool mustChangePassword = false;
  Tenant tenant;
  User user;
  std::optional<Branch> activeBranch;
  QList<Branch> branches;

  static LoginResponse fromJson(const QJsonObject& json);
};
