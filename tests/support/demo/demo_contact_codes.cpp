/*
 * Turns the phone number or e-mail address a caller sends into a contact key, then issues and
 * checks one-time codes stored per key under a ContactCodeBook's codesKey. requestContactCode
 * writes a pending entry holding the code, its expiry, its resend time and an attempt count.
 * verifyContactCode reads that entry, counts wrong guesses, and on a match removes it and maps a
 * fresh token to the contact key under tokensKey. Each function does all its store reads and
 * writes inside one store.with call, and a contact can only be verified after a code has been
 * requested for it.
 */
#include "support/demo/demo_contact_codes.h"

#include <QRegularExpression>

#include "support/demo/demo_api.h"

namespace demo {

namespace {

// A code expires 300 seconds after it is issued, and another may be requested 60 seconds after
// issue.
constexpr qint64 codeLifetimeSeconds = 300;
constexpr qint64 resendWaitSeconds = 60;
// The third wrong guess removes the code, so only two wrong guesses are survived.
constexpr int codeAttempts = 3;

}  // namespace

FakeResponse invalidContact(bool email) {
  return email ? invalid("email", "Enter a valid email address")
               : invalid("phone_number", "Enter a valid Tanzanian mobile number");
}

// Only digits are kept before checking. "0712 345 678" becomes "0712345678" and then "712345678",
// giving "+255712345678"; "255712345678" drops its "255". Nine bare digits such as "712345678"
// also pass.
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
  // The address must have no whitespace, exactly one "@", and a dot somewhere after the "@".
  static const QRegularExpression shape("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$");
  return shape.match(address).hasMatch() ? address : QString();
}

QString contactKey(const QJsonObject& body, bool email) {
  if (email) {
    const QString address = emailAddress(body.value("email").toString());
    return address.isEmpty() ? QString() : "email:" + address;
  }
  const QString phone = tanzanianMobile(body.value("phone_number").toString());
  return phone.isEmpty() ? QString() : "phone:" + phone;
}

QString slug(const QString& name) {
  QString out;
  for (const QChar c : name.toLower()) {
    // Each run of other characters, non-ASCII letters included, becomes one dash: "Duka la Mama &
    // Sons" gives "duka-la-mama-sons".
    if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
    else if (!out.endsWith('-')) out += '-';
  }
  while (out.endsWith('-')) out.chop(1);
  return out.isEmpty() ? QStringLiteral("business") : out;
}

FakeResponse otpError(int status, const QString& code, const QString& message, std::optional<qint64> retryAfter) {
  QJsonObject detail{{"code", code}, {"message", message}};
  if (retryAfter) detail["retry_after"] = double(*retryAfter);
  return FakeResponse::json(status, QJsonObject{{"detail", detail}});
}

FakeResponse requestContactCode(DemoStore& store, const RecordedRequest& r, bool email, const ContactCodeBook& book) {
  const QString contact = contactKey(r.json().toObject(), email);
  if (contact.isEmpty()) return invalidContact(email);
  return store.with([&](QJsonObject& d) {
    const qint64 now = demo::now().toSecsSinceEpoch();
    QJsonObject codes = d.value(book.codesKey).toObject();
    const QJsonObject pending = codes.value(contact).toObject();
    // A missing resend_at reads as 0, so it never blocks a request.
    const qint64 resendAt = qint64(pending.value("resend_at").toDouble());
    // With resend_at at 1060 and now at 1030, the answer is 429 with a wait of 30. Once the wait
    // is over, the entry is replaced, which resets its attempt count.
    if (!pending.isEmpty() && now < resendAt) {
      const qint64 wait = resendAt - now;
      return otpError(429, "rate_limited", QString("Please wait %1 seconds before requesting a new code").arg(wait),
                      wait);
    }
    codes[contact] = QJsonObject{{"code", DemoStore::registrationCode},
                                 {"expires_at", double(now + codeLifetimeSeconds)},
                                 {"resend_at", double(now + resendWaitSeconds)},
                                 {"attempts", 0}};
    d[book.codesKey] = codes;
    return FakeResponse::json(QJsonObject{{"message", book.sentMessage},
                                          {"expires_in", codeLifetimeSeconds},
                                          {"resend_in", resendWaitSeconds}});
  });
}

FakeResponse verifyContactCode(DemoStore& store, const RecordedRequest& r, bool email, const ContactCodeBook& book) {
  const QJsonObject body = r.json().toObject();
  const QString contact = contactKey(body, email);
  if (contact.isEmpty()) return invalidContact(email);
  return store.with([&](QJsonObject& d) {
    QJsonObject codes = d.value(book.codesKey).toObject();
    QJsonObject pending = codes.value(contact).toObject();
    // A code is still accepted at exactly expires_at, because the check is a strict greater-than.
    if (pending.isEmpty() || demo::now().toSecsSinceEpoch() > qint64(pending.value("expires_at").toDouble()))
      return otpError(400, "code_expired", "Verification code expired. Request a new one.");
    // Both codes are compared as strings, so a code sent as a JSON number reads as empty and
    // counts as a wrong guess.
    if (pending.value("code").toString() != body.value("code").toString()) {
      const int attempts = pending.value("attempts").toInt() + 1;
      if (attempts >= codeAttempts) {
        // A code survives a few wrong guesses only; a new one may be asked for at once.
        codes.remove(contact);
        d[book.codesKey] = codes;
        return otpError(400, "max_attempts", "Too many wrong attempts. Request a new code.");
      }
      pending["attempts"] = attempts;
      codes[contact] = pending;
      d[book.codesKey] = codes;
      return otpError(400, "invalid_code", "Invalid verification code");
    }
    // A right code is used up, so verifying with it a second time gives code_expired.
    codes.remove(contact);
    d[book.codesKey] = codes;
    const QString token = newToken();
    QJsonObject tokens = d.value(book.tokensKey).toObject();
    tokens[token] = contact;
    d[book.tokensKey] = tokens;
    QJsonObject answer{{"verification_token", token}};
    // "expires_in" is added only when the book asks for it.
    if (book.tokenAnswerHasLifetime) answer["expires_in"] = double(codeLifetimeSeconds);
    return FakeResponse::json(answer);
  });
}

}  // namespace demo
