#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

#include "support/demo/demo_store.h"
#include "support/fake_server.h"

// One-time codes to a business owner's phone number or e-mail address, as the sign-up routes and
// the agent routes issue and check them: a code (always DemoStore::registrationCode) lives five
// minutes, may be asked for again after a minute and survives two wrong guesses; a right code is
// swapped for a verification token that names the contact.
namespace demo {

// "+255" and nine digits (6 or 7 first) from what was sent, or empty.
QString tanzanianMobile(const QString& text);
// The address trimmed and in lower case when it has an address's shape, or empty.
QString emailAddress(const QString& text);
// The contact a code request or check names: "phone:+255…" or "email:…"; empty when invalid.
QString contactKey(const QJsonObject& body, bool email);
// 422 on the contact's field ("email" or "phone_number").
FakeResponse invalidContact(bool email);
// A business's subdomain stem from its name: ASCII letters and digits joined by dashes.
QString slug(const QString& name);

// {"detail": {"code", "message"[, "retry_after"]}}, the form of a refused code request or code.
FakeResponse otpError(int status, const QString& code, const QString& message, std::optional<qint64> retryAfter = {});

// Where a family of routes keeps its codes and tokens in the store, and how it answers.
struct ContactCodeBook {
  QString codesKey;
  QString tokensKey;
  QString sentMessage;
  bool tokenAnswerHasLifetime = false;  // "expires_in" beside the verification token
};

// POST {"phone_number"} or {"email"}: a new code, or 429 with the wait while the last one is fresh.
FakeResponse requestContactCode(DemoStore& store, const RecordedRequest& r, bool email, const ContactCodeBook& book);
// POST {"code", contact}: a verification token for a right code; 400 with the reason otherwise.
FakeResponse verifyContactCode(DemoStore& store, const RecordedRequest& r, bool email, const ContactCodeBook& book);

}  // namespace demo
