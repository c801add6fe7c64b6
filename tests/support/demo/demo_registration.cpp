// The demo server's sign-up routes: a one-time code for a telephone number or an e-mail address
// (always DemoStore::registrationCode), its check, which issues a verification token, and the
// registration of a new business with its owner, who is signed in at once and can sign in later.
#include "support/demo/demo_api.h"
#include "support/demo/demo_contact_codes.h"

namespace {
using namespace demo;

// A five-character password is refused; six or more pass, with no rule on its content.
constexpr int minimumPasswordLength = 6;

// Tokens are kept under verification_tokens, the key registerBusiness reads them from, so the two
// names must stay in step.
const ContactCodeBook signUpCodes{
    .codesKey = "registration_codes", .tokensKey = "verification_tokens", .sentMessage = "Verification code sent"};

// Checks the form before touching the store, then the token and uniqueness inside it, and only
// then writes; any failed check returns early and stores nothing.
FakeResponse registerBusiness(DemoStore& store, const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  // Names are trimmed, so a name of only spaces counts as missing; the password is kept exactly as
  // typed.
  const QString businessName = body.value("business_name").toString().trimmed();
  const QString ownerName = body.value("owner_name").toString().trimmed();
  const QString password = body.value("password").toString();
  if (businessName.isEmpty()) return invalid("business_name", "Business name is required");
  if (ownerName.isEmpty()) return invalid("owner_name", "Owner name is required");
  // The first of these three fields that is missing or empty is named in the error.
  for (const char* key : {"business_type", "region", "referral_source"})
    if (body.value(key).toString().isEmpty()) return invalid(key, "Field required");
  if (password.size() < minimumPasswordLength)
    return invalid("password", QString("Password must be at least %1 characters").arg(minimumPasswordLength));
  if (password != body.value("confirm_password").toString()) return error(400, "Passwords do not match");
  // A contact is normalised only when its key is present; a present key whose value does not
  // normalise is an invalid contact, while an absent key leaves that contact empty.
  const QString phone = body.contains("phone_number") ? tanzanianMobile(body.value("phone_number").toString()) : QString();
  const QString email = body.contains("email") ? emailAddress(body.value("email").toString()) : QString();
  if (body.contains("phone_number") && phone.isEmpty()) return invalidContact(false);
  if (body.contains("email") && email.isEmpty()) return invalidContact(true);
  if (phone.isEmpty() && email.isEmpty()) return error(400, "Provide a phone number or email address");

  return store.with([&](QJsonObject& d) {
    // The token proves one of the contacts sent; it is spent only by a registration that succeeds.
    const QString token = body.value("verification_token").toString();
    QJsonObject tokens = d.value("verification_tokens").toObject();
    const QString verified = tokens.value(token).toString();
    // The token must map to the very contact sent, as "phone:" or "email:" followed by it; an
    // empty, unknown or other-contact token gets 400.
    if (token.isEmpty() || (verified != "phone:" + phone && verified != "email:" + email))
      return error(400, "Verification is missing or expired.");
    // Phones are compared exactly after normalisation and e-mail addresses in any case, against
    // every user; a match answers 409 before anything is written.
    for (const auto& u : d.value("users").toArray()) {
      const QJsonObject user = u.toObject();
      if ((!phone.isEmpty() && user.value("phone_number").toString() == phone) ||
          (!email.isEmpty() && user.value("email").toString().compare(email, Qt::CaseInsensitive) == 0))
        return error(409, "An account with this phone number or email already exists");
    }

    const QString tenantId = newId();
    const QString branchId = newId();
    // The subdomain joins the slug of the business name to the first six characters of the new
    // tenant id, so same-named businesses differ by that prefix.
    QJsonObject tenant{{"id", tenantId},
                       {"name", businessName},
                       {"subdomain", slug(businessName) + "-" + tenantId.left(6)},
                       {"business_type", body.value("business_type")},
                       {"business_type_other", body.value("business_type_other")},
                       {"region", body.value("region")},
                       {"referral_source", body.value("referral_source")},
                       {"referral_source_other", body.value("referral_source_other")}};
    const QJsonObject branch{{"id", branchId}, {"tenant_id", tenantId}, {"name", "Main Branch"}, {"is_main", true}};
    QJsonObject businesses = d.value("registered_businesses").toObject();
    // Registered businesses sit in a map keyed by tenant id, each with its tenant and one main
    // branch.
    businesses[tenantId] = QJsonObject{{"tenant", tenant}, {"branches", QJsonArray{branch}}};
    d["registered_businesses"] = businesses;

    // The owner carries the phone under both phone_number and phone, absent contacts as null, no
    // permissions and the password as given.
    const QJsonObject owner{{"id", newId()},
                            {"name", ownerName},
                            {"full_name", ownerName},
                            {"email", email.isEmpty() ? QJsonValue() : QJsonValue(email)},
                            {"phone_number", phone.isEmpty() ? QJsonValue() : QJsonValue(phone)},
                            {"phone", phone.isEmpty() ? QJsonValue() : QJsonValue(phone)},
                            {"role", "owner"},
                            {"password", password},
                            {"permissions", QJsonArray{}},
                            {"tenant_id", tenantId},
                            {"branch_id", branchId},
                            {"is_active", true}};
    append(d, "users", owner);
    // The token is spent only here, after the owner is stored, so a failed registration leaves it
    // usable for a retry.
    tokens.remove(token);
    d["verification_tokens"] = tokens;
    return FakeResponse::json(signInAnswer(d, owner));
  });
}
}  // namespace

// Returns the stored tenant and branches for a tenant id, or an empty object when no registered
// business has it.
QJsonObject demo::registeredBusiness(const QJsonObject& data, const QString& tenantId) {
  return data.value("registered_businesses").toObject().value(tenantId).toObject();
}

ZORVEK_DEMO_ROUTES(registration) {
  // The four code routes share signUpCodes and differ only in the e-mail flag; none is wrapped in
  // authed, since the caller has no account yet.
  server.on("POST", "/api/v1/auth/register/request-otp",
            [&store](const RecordedRequest& r) { return requestContactCode(store, r, false, signUpCodes); });
  server.on("POST", "/api/v1/auth/register/request-otp-email",
            [&store](const RecordedRequest& r) { return requestContactCode(store, r, true, signUpCodes); });
  server.on("POST", "/api/v1/auth/register/verify-otp",
            [&store](const RecordedRequest& r) { return verifyContactCode(store, r, false, signUpCodes); });
  server.on("POST", "/api/v1/auth/register/verify-otp-email",
            [&store](const RecordedRequest& r) { return verifyContactCode(store, r, true, signUpCodes); });
  server.on("POST", "/api/v1/auth/register", [&store](const RecordedRequest& r) { return registerBusiness(store, r); });
  // The pages the sign-up's terms sentence opens in the browser, short stand-ins.
  for (const auto& [path, title] : {std::pair{"/legal/terms", "Terms"}, std::pair{"/legal/privacy", "Privacy Policy"}}) {
    const QByteArray page = QByteArray("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
                            "</title></head><body><h1>" + title +
                            "</h1><p>A stand-in page of the demo server.</p></body></html>";
    // The lambda holds its own copy of page, so each route keeps its own body after the loop moves
    // on.
    server.on("GET", path, [page](const RecordedRequest&) {
      FakeResponse answer;
      answer.body = page;
      answer.contentType = "text/html; charset=utf-8";
      return answer;
    });
  }
}
