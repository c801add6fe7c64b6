// The demo server's sign-up routes: a one-time code for a telephone number or an e-mail address
// (always DemoStore::registrationCode), its check, which issues a verification token, and the
// registration of a new business with its owner, who is signed in at once and can sign in later.
#include <QRegularExpression>

#include "support/demo/demo_api.h"

namespace {
using namespace demo;

constexpr qint64 codeLifetimeSeconds = 300;
constexpr qint64 resendWaitSeconds = 60;
constexpr int codeAttempts = 3;
constexpr int minimumPasswordLength = 6;

// {"detail": {"code", "message"[, "retry_after"]}}, the form of a refused code request or code.
FakeResponse otpError(int status, const QString& code, const QString& message, std::optional<qint64> retryAfter = {}) {
  QJsonObject detail{{"code", code}, {"message", message}};
  if (retryAfter) detail["retry_after"] = double(*retryAfter);
  return FakeResponse::json(status, QJsonObject{{"detail", detail}});
}

// "+255" and nine digits (6 or 7 first) from what was sent, or empty.
QString tanzanianMobile(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c.isDigit()) digits += c;
  if (digits.size() == 12 && digits.startsWith("255")) digits = digits.mid(3);
  else if (digits.size() == 10 && digits.startsWith('0')) digits = digits.mid(1);
  static const QRegularExpression mobile("^[67]\\d{8}$");
  return mobile.match(digits).hasMatch() ? "+255" + digits : QString();
}

QString emailAddress(const QString& text) {
  const QString address = text.trimmed().toLower();
  static const QRegularExpression shape("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$");
  return shape.match(address).hasMatch() ? address : QString();
}

// The contact a code request or check names: "phone:+255…" or "email:…"; empty when invalid.
QString contactKey(const QJsonObject& body, bool email) {
  if (email) {
    const QString address = emailAddress(body.value("email").toString());
    return address.isEmpty() ? QString() : "email:" + address;
  }
  const QString phone = tanzanianMobile(body.value("phone_number").toString());
  return phone.isEmpty() ? QString() : "phone:" + phone;
}

FakeResponse invalidContact(bool email) {
  return email ? invalid("email", "Enter a valid email address")
               : invalid("phone_number", "Enter a valid Tanzanian mobile number");
}

FakeResponse requestCode(DemoStore& store, const RecordedRequest& r, bool email) {
  const QString contact = contactKey(r.json().toObject(), email);
  if (contact.isEmpty()) return invalidContact(email);
  return store.with([&](QJsonObject& d) {
    const qint64 now = demo::now().toSecsSinceEpoch();
    QJsonObject codes = d.value("registration_codes").toObject();
    const QJsonObject pending = codes.value(contact).toObject();
    const qint64 resendAt = qint64(pending.value("resend_at").toDouble());
    if (!pending.isEmpty() && now < resendAt) {
      const qint64 wait = resendAt - now;
      return otpError(429, "rate_limited", QString("Please wait %1 seconds before requesting a new code").arg(wait),
                      wait);
    }
    codes[contact] = QJsonObject{{"code", DemoStore::registrationCode},
                                 {"expires_at", double(now + codeLifetimeSeconds)},
                                 {"resend_at", double(now + resendWaitSeconds)},
                                 {"attempts", 0}};
    d["registration_codes"] = codes;
    return FakeResponse::json(QJsonObject{{"message", "Verification code sent"},
                                          {"expires_in", codeLifetimeSeconds},
                                          {"resend_in", resendWaitSeconds}});
  });
}

FakeResponse verifyCode(DemoStore& store, const RecordedRequest& r, bool email) {
  const QJsonObject body = r.json().toObject();
  const QString contact = contactKey(body, email);
  if (contact.isEmpty()) return invalidContact(email);
  return store.with([&](QJsonObject& d) {
    QJsonObject codes = d.value("registration_codes").toObject();
    QJsonObject pending = codes.value(contact).toObject();
    if (pending.isEmpty() || demo::now().toSecsSinceEpoch() > qint64(pending.value("expires_at").toDouble()))
      return otpError(400, "code_expired", "Verification code expired. Request a new one.");
    if (pending.value("code").toString() != body.value("code").toString()) {
      const int attempts = pending.value("attempts").toInt() + 1;
      if (attempts >= codeAttempts) {
        // A code survives a few wrong guesses only; a new one may be asked for at once.
        codes.remove(contact);
        d["registration_codes"] = codes;
        return otpError(400, "max_attempts", "Too many wrong attempts. Request a new code.");
      }
      pending["attempts"] = attempts;
      codes[contact] = pending;
      d["registration_codes"] = codes;
      return otpError(400, "invalid_code", "Invalid verification code");
    }
    codes.remove(contact);
    d["registration_codes"] = codes;
    const QString token = newToken();
    QJsonObject tokens = d.value("verification_tokens").toObject();
    tokens[token] = contact;
    d["verification_tokens"] = tokens;
    return FakeResponse::json(QJsonObject{{"verification_token", token}});
  });
}

QString slug(const QString& name) {
  QString out;
  for (const QChar c : name.toLower()) {
    if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
    else if (!out.endsWith('-')) out += '-';
  }
  while (out.endsWith('-')) out.chop(1);
  return out.isEmpty() ? QStringLiteral("business") : out;
}

FakeResponse registerBusiness(DemoStore& store, const RecordedRequest& r) {
  const QJsonObject body = r.json().toObject();
  const QString businessName = body.value("business_name").toString().trimmed();
  const QString ownerName = body.value("owner_name").toString().trimmed();
  const QString password = body.value("password").toString();
  if (businessName.isEmpty()) return invalid("business_name", "Business name is required");
  if (ownerName.isEmpty()) return invalid("owner_name", "Owner name is required");
  for (const char* key : {"business_type", "region", "referral_source"})
    if (body.value(key).toString().isEmpty()) return invalid(key, "Field required");
  if (password.size() < minimumPasswordLength)
    return invalid("password", QString("Password must be at least %1 characters").arg(minimumPasswordLength));
  if (password != body.value("confirm_password").toString()) return error(400, "Passwords do not match");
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
    if (token.isEmpty() || (verified != "phone:" + phone && verified != "email:" + email))
      return error(400, "Invalid or expired verification token");
    for (const auto& u : d.value("users").toArray()) {
      const QJsonObject user = u.toObject();
      if ((!phone.isEmpty() && user.value("phone_number").toString() == phone) ||
          (!email.isEmpty() && user.value("email").toString().compare(email, Qt::CaseInsensitive) == 0))
        return error(409, "An account with this phone number or email already exists");
    }

    const QString tenantId = newId();
    const QString branchId = newId();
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
    businesses[tenantId] = QJsonObject{{"tenant", tenant}, {"branches", QJsonArray{branch}}};
    d["registered_businesses"] = businesses;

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
    tokens.remove(token);
    d["verification_tokens"] = tokens;
    return FakeResponse::json(signInAnswer(d, owner));
  });
}
}  // namespace

QJsonObject demo::registeredBusiness(const QJsonObject& data, const QString& tenantId) {
  return data.value("registered_businesses").toObject().value(tenantId).toObject();
}

ZORVEK_DEMO_ROUTES(registration) {
  server.on("POST", "/api/v1/auth/register/request-otp",
            [&store](const RecordedRequest& r) { return requestCode(store, r, false); });
  server.on("POST", "/api/v1/auth/register/request-otp-email",
            [&store](const RecordedRequest& r) { return requestCode(store, r, true); });
  server.on("POST", "/api/v1/auth/register/verify-otp",
            [&store](const RecordedRequest& r) { return verifyCode(store, r, false); });
  server.on("POST", "/api/v1/auth/register/verify-otp-email",
            [&store](const RecordedRequest& r) { return verifyCode(store, r, true); });
  server.on("POST", "/api/v1/auth/register", [&store](const RecordedRequest& r) { return registerBusiness(store, r); });
  // The pages the sign-up's terms sentence opens in the browser, short stand-ins.
  for (const auto& [path, title] : {std::pair{"/legal/terms", "Terms"}, std::pair{"/legal/privacy", "Privacy Policy"}}) {
    const QByteArray page = QByteArray("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
                            "</title></head><body><h1>" + title +
                            "</h1><p>A stand-in page of the demo server.</p></body></html>";
    server.on("GET", path, [page](const RecordedRequest&) {
      FakeResponse answer;
      answer.body = page;
      answer.contentType = "text/html; charset=utf-8";
      return answer;
    });
  }
}
