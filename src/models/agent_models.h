#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A business that an agent registered for its owner, as the server answers the registration.
struct AgentEntityRegisterResult {
  QString tenantName;
  QString subdomain;
  QString ownerName;
  std::optional<QString> ownerEmail;
  std::optional<QString> ownerPhoneNumber;

  // Strict: the shown texts and the new records' "tenant_id" and "owner_id" must be present as
  // texts (the two ids are checked, not kept); throws JsonTypeError otherwise.
  static AgentEntityRegisterResult fromJson(const QJsonObject& json);
};

// The answer to an agent's one-time-code request for an owner's contact.
struct AgentOtpRequestResult {
  qint64 expiresIn = 0;
  qint64 resendIn = 0;
};

// The answer to a verified code: the token the registration must carry.
struct AgentOtpVerifyResult {
  qint64 expiresIn = 0;
  QString verificationToken;
};
