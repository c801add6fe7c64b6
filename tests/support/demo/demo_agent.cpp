// The demo server's agent routes under "/agents/entities": a field agent (DemoStore::agentEmail)
// asks for a one-time code for a business owner's phone or e-mail (always
// DemoStore::registrationCode), checks it for a verification token, registers the owner's business
// (the owner can then sign in), and resets an owner's password with DemoStore::resetCode. Only an
// agent's token is let in; anyone else gets 403.
#include "support/demo/demo_api.h"
#include "support/demo/demo_contact_codes.h"

namespace {
using namespace demo;

// The store keys under which the shared contact-code helpers keep this module's codes and tokens.
// tokensKey is the key registerEntity reads and spends.
const ContactCodeBook agentCodes{.codesKey = "agent_codes",
                                 .tokensKey = "agent_verification_tokens",
                                 .sentMessage = "Verification code sent to the owner",
                                 .tokenAnswerHasLifetime = true};

// Reset codes last 300 seconds from the moment forgotPassword stores them.
constexpr qint64 codeLifetimeSeconds = 300;
// The third wrong code removes the pending reset.
constexpr int codeAttempts = 3;
constexpr int minimumPasswordLength = 6;

// Lets only an agent's request through.
FakeServer::Handler agentOnly(DemoStore& store, std::function<FakeResponse(const RecordedRequest&)> handler) {
  // The role is checked only after authed accepts the caller, and the wrapped handler never sees
  // the Caller.
  return authed(store, [handler = std::move(handler)](const RecordedRequest& r, const Caller& caller) {
    if (caller.user.value("role").toString() != "agent") return error(403, "Only agents may do this");
    return handler(r);
  });
}

FakeResponse registerEntity(DemoStore& store, const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  const QString businessName = body.value("business_name").toString().trimmed();
  const QString ownerName = body.value("owner_name").toString().trimmed();
  const QString password = body.value("password").toString();
  // The checks run in order and the first failure answers: names, the three required choice
  // fields, password length, confirmation, then contact format.
  if (businessName.isEmpty()) return invalid("business_name", "Business name is required");
  if (ownerName.isEmpty()) return invalid("owner_name", "Owner name is required");
  for (const char* key : {"business_type", "region", "referral_source"})
    if (body.value(key).toString().isEmpty()) return invalid(key, "Field required");
  if (password.size() < minimumPasswordLength)
    return invalid("password", QString("Password must be at least %1 characters").arg(minimumPasswordLength));
  if (password != body.value("confirm_password").toString()) return error(400, "Passwords do not match");
  // A contact is normalised only when its key is present. A present but unreadable value answers
  // invalidContact, and at least one contact must remain.
  const QString phone = body.contains("phone_number") ? tanzanianMobile(body.value("phone_number").toString()) : QString();
  const QString email = body.contains("email") ? emailAddress(body.value("email").toString()) : QString();
  if (body.contains("phone_number") && phone.isEmpty()) return invalidContact(false);
  if (body.contains("email") && email.isEmpty()) return invalidContact(true);
  if (phone.isEmpty() && email.isEmpty()) return error(400, "Provide a phone number or email address");

  return store.with([&](QJsonObject& d) {
    // The token proves the contact the code went to; only a registration that succeeds spends it.
    const QString token = body.value("verification_token").toString();
    QJsonObject tokens = d.value("agent_verification_tokens").toObject();
    const QString verified = tokens.value(token).toString();
    // The token must have been verified for the same normalised phone or e-mail. A token stored as
    // "phone:" plus a number passes only if the request's phone normalises to that number.
    if (token.isEmpty() || (verified != "phone:" + phone && verified != "email:" + email))
      return error(400, "Verification is missing or expired.");
    for (const auto& u : d.value("users").toArray()) {
      const QJsonObject user = u.toObject();
      // Phone numbers must match exactly, while e-mail addresses compare case-insensitively.
      if ((!phone.isEmpty() && user.value("phone_number").toString() == phone) ||
          (!email.isEmpty() && user.value("email").toString().compare(email, Qt::CaseInsensitive) == 0))
        return error(409, "An account with this phone number or email already exists");
    }

    const QString tenantId = newId();
    const QString branchId = newId();
    // The subdomain is the slug of the business name plus the first six characters of the tenant
    // id.
    const QString subdomain = slug(businessName) + "-" + tenantId.left(6);
    const QJsonObject tenant{{"id", tenantId},
                             {"name", businessName},
                             {"subdomain", subdomain},
                             {"business_type", body.value("business_type")},
                             {"business_type_other", body.value("business_type_other")},
                             {"region", body.value("region")},
                             {"referral_source", body.value("referral_source")}};
    const QJsonObject branch{{"id", branchId}, {"tenant_id", tenantId}, {"name", "Main Branch"}, {"is_main", true}};
    // Registered businesses are kept by tenant id, each with its tenant record and a single main
    // branch.
    QJsonObject businesses = d.value("registered_businesses").toObject();
    businesses[tenantId] = QJsonObject{{"tenant", tenant}, {"branches", QJsonArray{branch}}};
    d["registered_businesses"] = businesses;

    const QString ownerId = newId();
    const QJsonValue emailValue = email.isEmpty() ? QJsonValue() : QJsonValue(email);
    const QJsonValue phoneValue = phone.isEmpty() ? QJsonValue() : QJsonValue(phone);
    // The owner is stored with the same password and role fields that sign-in reads; the phone
    // goes under both phone keys.
    append(d, "users",
           QJsonObject{{"id", ownerId},
                       {"name", ownerName},
                       {"full_name", ownerName},
                       {"email", emailValue},
                       {"phone_number", phoneValue},
                       {"phone", phoneValue},
                       {"role", "owner"},
                       {"password", password},
                       {"permissions", QJsonArray{}},
                       {"tenant_id", tenantId},
                       {"branch_id", branchId},
                       {"is_active", true}});
    // The token is removed only here, after every check has passed, so a failed registration can
    // be retried with it.
    tokens.remove(token);
    d["agent_verification_tokens"] = tokens;
    return FakeResponse::json(201, QJsonObject{{"tenant_id", tenantId},
                                               {"tenant_name", businessName},
                                               {"subdomain", subdomain},
                                               {"owner_id", ownerId},
                                               {"owner_name", ownerName},
                                               {"owner_email", emailValue},
                                               {"owner_phone_number", phoneValue}});
  });
}

// The owner an identifier names (phone number in any usual form, or e-mail address), or -1.
int findOwner(const QJsonArray& users, const QString& identifier) {
  // An '@' decides the kind. E-mail addresses are compared lowercased after trimming; anything
  // else must read as a mobile number. When it is neither, -1 is returned without scanning the
  // users.
  const QString email = identifier.contains('@') ? identifier.trimmed().toLower() : QString();
  const QString phone = email.isEmpty() ? tanzanianMobile(identifier) : QString();
  if (email.isEmpty() && phone.isEmpty()) return -1;
  for (int i = 0; i < users.size(); ++i) {
    const QJsonObject u = users[i].toObject();
    // Only owners match; an agent's or staff member's contact never does.
    if (u.value("role").toString() != "owner") continue;
    if (!email.isEmpty() && u.value("email").toString().toLower() == email) return i;
    if (!phone.isEmpty() && u.value("phone_number").toString() == phone) return i;
  }
  return -1;
}

// The answer never tells whether the owner exists.
FakeResponse forgotPassword(DemoStore& store, const RecordedRequest& r) {
  const QString identifier = r.json().toObject().value("identifier").toString();
  if (identifier.trimmed().isEmpty()) return invalid("identifier", "Field required");
  store.with([&](QJsonObject& d) {
    const QJsonArray users = d.value("users").toArray();
    const int i = findOwner(users, identifier);
    // An unknown owner stores nothing but still gets the same answer below.
    if (i < 0) return;
    QJsonObject codes = d.value("agent_reset_codes").toObject();
    // The code is kept by user id, so a new request replaces any pending code and resets its
    // attempts. The expiry is stored in epoch seconds, now + 300.
    codes[users[i].toObject().value("id").toString()] =
        QJsonObject{{"code", DemoStore::resetCode},
                    {"expires_at", double(demo::now().toSecsSinceEpoch() + codeLifetimeSeconds)},
                    {"attempts", 0}};
    d["agent_reset_codes"] = codes;
  });
  return FakeResponse::json(QJsonObject{{"message", "If the owner exists, a reset code has been sent."}});
}

FakeResponse resetPassword(DemoStore& store, const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  const QString password = body.value("new_password").toString();
  // All body checks run before the store is touched.
  if (body.value("otp").toString().isEmpty()) return invalid("otp", "Field required");
  if (password.size() < minimumPasswordLength)
    return invalid("new_password", QString("Password must be at least %1 characters").arg(minimumPasswordLength));
  if (password != body.value("confirm_password").toString()) return error(400, "Passwords do not match");
  return store.with([&](QJsonObject& d) {
    const QJsonArray users = d.value("users").toArray();
    const int i = findOwner(users, body.value("identifier").toString());
    // An unknown identifier gives an empty user id and so no pending code, which answers the same
    // 400 as an expired code.
    const QString userId = i < 0 ? QString() : users[i].toObject().value("id").toString();
    QJsonObject codes = d.value("agent_reset_codes").toObject();
    QJsonObject pending = codes.value(userId).toObject();
    // A code is expired only when now is past expires_at, so it still works in the exact second it
    // expires.
    if (pending.isEmpty() || demo::now().toSecsSinceEpoch() > qint64(pending.value("expires_at").toDouble()))
      return error(400, "Invalid or expired reset code");
    if (pending.value("code").toString() != body.value("otp").toString()) {
      // The first wrong code stores 1 attempt and the second stores 2. The third reaches
      // codeAttempts and removes the code, so even the right code fails after that.
      const int attempts = pending.value("attempts").toInt() + 1;
      if (attempts >= codeAttempts) codes.remove(userId);
      else {
        pending["attempts"] = attempts;
        codes[userId] = pending;
      }
      d["agent_reset_codes"] = codes;
      return error(400, "Invalid or expired reset code");
    }
    // The code is spent before the password changes, so it cannot be used twice.
    codes.remove(userId);
    d["agent_reset_codes"] = codes;
    updateById(d, "users", userId, [&](QJsonObject& u) {
      u["password"] = password;
      // must_change_password is cleared, so the owner can sign in with the new password directly.
      u["must_change_password"] = false;
    });
    return FakeResponse::json(QJsonObject{{"message", "Password has been reset"}});
  });
}

}  // namespace

ZORVEK_DEMO_ROUTES(agent) {
  store.with([](QJsonObject& d) {
    // The agent account is appended without checking for an existing id.
    append(d, "users",
           QJsonObject{{"id", "user-agent"},
                       {"name", "Salma Komba"},
                       {"full_name", "Salma Komba"},
                       {"email", DemoStore::agentEmail},
                       {"phone_number", DemoStore::agentPhone},
                       {"phone", DemoStore::agentPhone},
                       {"role", "agent"},
                       {"password", DemoStore::agentPassword},
                       {"permissions", QJsonArray{}},
                       {"tenant_id", DemoStore::tenantId},
                       {"branch_id", DemoStore::mainBranchId},
                       {"is_active", true}});
  });
  const QString base = "/api/v1/agents/entities";
  // The bool selects e-mail (true) or phone (false) for the shared code helpers.
  server.on("POST", base + "/register/request-otp",
            agentOnly(store, [&store](const RecordedRequest& r) { return requestContactCode(store, r, false, agentCodes); }));
  server.on("POST", base + "/register/request-otp-email",
            agentOnly(store, [&store](const RecordedRequest& r) { return requestContactCode(store, r, true, agentCodes); }));
  server.on("POST", base + "/register/verify-otp",
            agentOnly(store, [&store](const RecordedRequest& r) { return verifyContactCode(store, r, false, agentCodes); }));
  server.on("POST", base + "/register/verify-otp-email",
            agentOnly(store, [&store](const RecordedRequest& r) { return verifyContactCode(store, r, true, agentCodes); }));
  server.on("POST", base + "/register",
            agentOnly(store, [&store](const RecordedRequest& r) { return registerEntity(store, r); }));
  server.on("POST", base + "/forgot-password",
            agentOnly(store, [&store](const RecordedRequest& r) { return forgotPassword(store, r); }));
  server.on("POST", base + "/reset-password",
            agentOnly(store, [&store](const RecordedRequest& r) { return resetPassword(store, r); }));
}
