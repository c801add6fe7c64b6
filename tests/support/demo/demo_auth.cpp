// The demo server's account routes: sign-in, token refresh, own profile, business profile,
// password change and recovery, branch switch, and the release policy.
#include <QRegularExpression>

#include "support/demo/demo_api.h"

namespace {
using namespace demo;

// Access tokens live 30 minutes; refresh tokens are stored with no expiry at all.
constexpr qint64 accessLifetimeMs = 30 * 60 * 1000;
constexpr qint64 resetCodeLifetimeMs = 10 * 60 * 1000;
constexpr int resetCodeAttempts = 5;
constexpr int minimumPasswordLength = 8;

// "0712 345 678", "712345678", "255712345678" and "+255712345678" name the same number.
QString normalisedPhone(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c.isDigit()) digits += c;
  if (digits.size() == 12 && digits.startsWith("255")) return "+" + digits;
  if (digits.size() == 10 && digits.startsWith('0')) return "+255" + digits.mid(1);
  if (digits.size() == 9) return "+255" + digits;
  return {};
}

// Index of the user an identifier (e-mail address, telephone number or Staff ID) names, or -1.
int findUser(const QJsonArray& users, const QString& identifier) {
  const QString id = identifier.trimmed();
  if (id.isEmpty()) return -1;
  // The letter set leaves out 0, 1, I, L and O.
  static const QRegularExpression staffId("^STF-[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{6}$",
                                          QRegularExpression::CaseInsensitiveOption);
  const QString phone = normalisedPhone(id);
  for (int i = 0; i < users.size(); ++i) {
    const QJsonObject u = users[i].toObject();
    if (id.contains('@')) {
      if (u.value("email").toString().compare(id, Qt::CaseInsensitive) == 0) return i;
    } else if (staffId.match(id).hasMatch()) {
      if (u.value("staff_id").toString().compare(id, Qt::CaseInsensitive) == 0) return i;
    } else if (!phone.isEmpty() && u.value("phone_number").toString() == phone) {
      return i;
    }
  }
  return -1;
}

// Issues a new access token (and, when asked, a refresh token) for a user and a branch.
QJsonObject issueTokens(QJsonObject& d, const QString& userId, const QString& branchId, bool withRefresh) {
  const QString access = newToken();
  QJsonObject accessTokens = d.value("access_tokens").toObject();
  accessTokens[access] = QJsonObject{{"user_id", userId},
                                     {"branch_id", branchId},
                                     {"expires_at", double(QDateTime::currentMSecsSinceEpoch() + accessLifetimeMs)}};
  d["access_tokens"] = accessTokens;
  QJsonObject answer{{"access_token", access}, {"token_type", "bearer"}};
  if (withRefresh) {
    const QString refresh = newToken();
    QJsonObject refreshTokens = d.value("refresh_tokens").toObject();
    refreshTokens[refresh] = QJsonObject{{"user_id", userId}, {"branch_id", branchId}};
    d["refresh_tokens"] = refreshTokens;
    answer["refresh_token"] = refresh;
  }
  return answer;
}

// Ends every session of a user (after a password reset).
void revokeSessions(QJsonObject& d, const QString& userId) {
  for (const char* key : {"access_tokens", "refresh_tokens"}) {
    QJsonObject tokens = d.value(key).toObject();
    for (auto it = tokens.begin(); it != tokens.end();)
      it = it.value().toObject().value("user_id").toString() == userId ? tokens.erase(it) : std::next(it);
    d[key] = tokens;
  }
}

QJsonArray apiBranches(const QJsonObject& d) {
  QJsonArray branches;
  for (const auto& b : d.value("branches").toArray()) branches.append(apiBranch(b.toObject()));
  return branches;
}

QJsonObject findBranch(const QJsonObject& d, const QString& id) {
  const QJsonArray branches = d.value("branches").toArray();
  const int i = indexOfId(branches, id);
  return i < 0 ? QJsonObject{} : branches[i].toObject();
}

// The checks shared by a password change and a reset; empty when the new password is fine.
std::optional<FakeResponse> checkNewPassword(const QJsonObject& body) {
  const QString password = body.value("new_password").toString();
  if (password.size() < minimumPasswordLength)
    return invalid("new_password", QString("Password must be at least %1 characters").arg(minimumPasswordLength));
  if (password != body.value("confirm_password").toString()) return error(400, "Passwords do not match");
  return std::nullopt;
}

// The stored seed uses "full_name" and "phone"; the API speaks of "name" and "phone_number".
void normaliseUsers(QJsonObject& d) {
  QJsonArray users = d.value("users").toArray();
  // Only missing keys are filled, so existing values are never overwritten.
  for (int i = 0; i < users.size(); ++i) {
    QJsonObject u = users[i].toObject();
    if (!u.contains("name")) u["name"] = u.value("full_name");
    if (!u.contains("phone_number")) u["phone_number"] = u.value("phone");
    if (!u.contains("tenant_id")) u["tenant_id"] = DemoStore::tenantId;
    if (!u.contains("is_active")) u["is_active"] = true;
    if (!u.contains("branch_id")) u["branch_id"] = DemoStore::mainBranchId;
    users[i] = u;
  }
  d["users"] = users;
}
}  // namespace

// Always records a new access and refresh session in d before the answer is built.
QJsonObject demo::signInAnswer(QJsonObject& d, const QJsonObject& user) {
  // A user without a branch is signed in to the main branch.
  const QString branchId = user.value("branch_id").toString(DemoStore::mainBranchId);
  QJsonObject answer = issueTokens(d, user.value("id").toString(), branchId, true);
  answer["must_change_password"] = user.value("must_change_password").toBool(false);
  answer["user"] = apiUser(user);
  // A business registered on this server keeps its own record and branches.
  const QJsonObject registered = registeredBusiness(d, user.value("tenant_id").toString());
  if (!registered.isEmpty()) {
    answer["tenant"] = apiTenant(registered.value("tenant").toObject());
    QJsonArray branches;
    QJsonValue active;
    for (const auto& b : registered.value("branches").toArray()) {
      branches.append(apiBranch(b.toObject()));
      if (b.toObject().value("id").toString() == branchId) active = apiBranch(b.toObject());
    }
    // active_branch stays null when the user's branch is not among the registered business's
    // branches.
    answer["active_branch"] = active;
    answer["branches"] = branches;
    return answer;
  }
  answer["tenant"] = apiTenant(d.value("tenant").toObject());
  const QJsonObject branch = findBranch(d, branchId);
  answer["active_branch"] = branch.isEmpty() ? QJsonValue() : QJsonValue(apiBranch(branch));
  answer["branches"] = apiBranches(d);
  return answer;
}

ZORVEK_DEMO_ROUTES(auth) {
  // Runs once, before any route is served, so findUser and apiUser see "name" and "phone_number"
  // on every seeded user.
  store.with([](QJsonObject& d) { normaliseUsers(d); });

  server.on("POST", "/api/v1/auth/login", [&store](const RecordedRequest& r) {
    const QJsonObject body = r.json().toObject();
    if (!body.value("identifier").isString()) return invalid("identifier", "Field required");
    if (!body.value("password").isString()) return invalid("password", "Field required");
    return store.with([&](QJsonObject& d) {
      const QJsonArray users = d.value("users").toArray();
      const int i = findUser(users, body.value("identifier").toString());
      if (i < 0 || users[i].toObject().value("password").toString() != body.value("password").toString())
        return error(401, "Incorrect identifier or password");
      const QJsonObject user = users[i].toObject();
      // The deactivation answer is only reached with a correct password.
      if (!user.value("is_active").toBool(true)) return error(403, "This account has been deactivated");
      return FakeResponse::json(signInAnswer(d, user));
    });
  });

  server.on("POST", "/api/v1/auth/refresh", [&store](const RecordedRequest& r) {
    const QString refresh = r.json().toObject().value("refresh_token").toString();
    return store.with([&](QJsonObject& d) {
      const QJsonObject session = d.value("refresh_tokens").toObject().value(refresh).toObject();
      if (refresh.isEmpty() || session.isEmpty()) return error(401, "Invalid refresh token");
      // Only a new access token is issued, for the same user and branch; the refresh token itself
      // stays valid.
      return FakeResponse::json(
          issueTokens(d, session.value("user_id").toString(), session.value("branch_id").toString(), false));
    });
  });

  server.on("GET", "/api/v1/auth/me", authed(store, [](const RecordedRequest&, const Caller& caller) {
              // The user is the copy read during authentication, so it is as current as that read.
              return FakeResponse::json(apiUser(caller.user));
            }));

  server.on("PUT", "/api/v1/auth/me", authed(store, [&store](const RecordedRequest& r, const Caller& caller) {
              const QJsonObject body = r.json().toObject();
              const QString name = body.value("name").toString().trimmed();
              if (name.isEmpty()) return invalid("name", "Name is required");
              return store.with([&](QJsonObject& d) {
                QJsonObject updated;
                updateById(d, "users", caller.userId(), [&](QJsonObject& u) {
                  // Both spellings of name and phone are written so that every reader of either
                  // key sees the change.
                  u["name"] = u["full_name"] = name;
                  // An email is stored exactly as sent, null included; apiUser then reports an
                  // empty email as null.
                  if (body.contains("email")) u["email"] = body.value("email");
                  if (body.contains("phone_number")) u["phone_number"] = u["phone"] = body.value("phone_number");
                  updated = u;
                });
                return FakeResponse::json(apiUser(updated));
              });
            }));

  server.on("GET", "/api/v1/auth/my-business", authed(store, [&store](const RecordedRequest&, const Caller&) {
              // Reads only the seeded d["tenant"] record.
              return store.with([](QJsonObject& d) { return FakeResponse::json(apiTenant(d.value("tenant").toObject())); });
            }));

  server.on("PATCH", "/api/v1/auth/my-business", authed(store, [&store](const RecordedRequest& r, const Caller&) {
              const QJsonObject body = r.json().toObject();
              const QString name = body.value("name").toString().trimmed();
              if (name.isEmpty()) return invalid("name", "Business name is required");
              return store.with([&](QJsonObject& d) {
                QJsonObject tenant = d.value("tenant").toObject();
                tenant["name"] = name;
                // Keys outside this list are ignored, and a sent null replaces the stored value.
                for (const char* key : {"business_type", "business_type_other", "region", "daily_report_time"})
                  if (body.contains(key)) tenant[key] = body.value(key);
                d["tenant"] = tenant;
                return FakeResponse::json(apiTenant(tenant));
              });
            }));

  // caller.user is the record read at authentication, so the forced-change flag and current
  // password come from that moment.
  server.on("POST", "/api/v1/auth/change-password", authed(store, [&store](const RecordedRequest& r, const Caller& caller) {
              const QJsonObject body = r.json().toObject();
              // A forced change (first sign-in with a temporary password) needs no current password.
              if (!caller.user.value("must_change_password").toBool(false) &&
                  body.value("current_password").toString() != caller.user.value("password").toString())
                return error(400, "Current password is incorrect");
              // The new password is checked only after the current one, so a wrong current
              // password is reported first.
              if (auto rejected = checkNewPassword(body)) return *rejected;
              return store.with([&](QJsonObject& d) {
                updateById(d, "users", caller.userId(), [&](QJsonObject& u) {
                  u["password"] = body.value("new_password");
                  u["must_change_password"] = false;
                });
                return FakeResponse::json(QJsonObject{{"message", "Password changed successfully"}});
              });
            }));

  // The answer never tells whether the account exists.
  server.on("POST", "/api/v1/auth/forgot-password", [&store](const RecordedRequest& r) {
    const QJsonObject body = r.json().toObject();
    if (body.value("identifier").toString().trimmed().isEmpty()) return invalid("identifier", "Field required");
    store.with([&](QJsonObject& d) {
      const QJsonArray users = d.value("users").toArray();
      const int i = findUser(users, body.value("identifier").toString());
      if (i < 0) return;
      // A new request replaces any pending code for the user and resets its attempt count to 0.
      QJsonObject codes = d.value("reset_codes").toObject();
      codes[users[i].toObject().value("id").toString()] =
          QJsonObject{{"code", DemoStore::resetCode},
                      {"expires_at", double(QDateTime::currentMSecsSinceEpoch() + resetCodeLifetimeMs)},
                      {"attempts", 0}};
      d["reset_codes"] = codes;
    });
    return FakeResponse::json(QJsonObject{{"message", "If the account exists, a reset code has been sent."}});
  });

  server.on("POST", "/api/v1/auth/reset-password", [&store](const RecordedRequest& r) {
    const QJsonObject body = r.json().toObject();
    if (body.value("otp").toString().isEmpty()) return invalid("otp", "Field required");
    // Password rules are checked before the code, so a weak password is refused without using up
    // an attempt.
    if (auto rejected = checkNewPassword(body)) return *rejected;
    return store.with([&](QJsonObject& d) {
      const QJsonArray users = d.value("users").toArray();
      // An unknown identifier finds no pending code and gets the same answer as a wrong or expired
      // one.
      const int i = findUser(users, body.value("identifier").toString());
      const QString userId = i < 0 ? QString() : users[i].toObject().value("id").toString();
      QJsonObject codes = d.value("reset_codes").toObject();
      QJsonObject pending = codes.value(userId).toObject();
      if (pending.isEmpty() || QDateTime::currentMSecsSinceEpoch() > qint64(pending.value("expires_at").toDouble()))
        return error(400, "Invalid or expired reset code");
      if (pending.value("code").toString() != body.value("otp").toString()) {
        // A code survives a few wrong guesses only.
        const int attempts = pending.value("attempts").toInt() + 1;
        // Example: with 4 wrong guesses stored, the fifth wrong guess makes attempts 5 and deletes
        // the code, so even the right code then fails.
        if (attempts >= resetCodeAttempts) {
          codes.remove(userId);
        } else {
          pending["attempts"] = attempts;
          codes[userId] = pending;
        }
        d["reset_codes"] = codes;
        return error(400, "Invalid or expired reset code");
      }
      // The code is spent before the password changes, so it works only once.
      codes.remove(userId);
      d["reset_codes"] = codes;
      updateById(d, "users", userId, [&](QJsonObject& u) {
        u["password"] = body.value("new_password");
        u["must_change_password"] = false;
      });
      // Every earlier token of the user stops working, and those requests then get "Could not
      // validate credentials".
      revokeSessions(d, userId);
      return FakeResponse::json(QJsonObject{{"message", "Password has been reset"}});
    });
  });

  server.on("POST", "/api/v1/auth/switch-branch", authed(store, [&store](const RecordedRequest& r, const Caller& caller) {
              const QString branchId = r.json().toObject().value("branch_id").toString();
              if (branchId.isEmpty()) return invalid("branch_id", "Field required");
              return store.with([&](QJsonObject& d) {
                // Only branches in d["branches"] can be chosen.
                const QJsonObject branch = findBranch(d, branchId);
                if (branch.isEmpty()) return error(404, "Branch not found");
                // New access and refresh tokens carry the chosen branch; the caller's old tokens
                // keep their old branch and stay valid.
                QJsonObject answer = issueTokens(d, caller.userId(), branchId, true);
                answer["branch"] = apiBranch(branch);
                return FakeResponse::json(answer);
              });
            }));

  // Every build is current for the demo: the policy names the caller's own build as the latest.
  server.on("GET", "/api/v1/mobile/version-policy", [](const RecordedRequest& r) {
    bool ok = false;
    // A missing or non-numeric build is reported as 0 for both the installed and the latest build.
    const int build = r.queryValue("build").toInt(&ok);
    const QString platform = r.queryValue("platform");
    // With no platform given, "windows" is assumed; latest_version_name echoes the caller's own
    // "version" value.
    return FakeResponse::json(QJsonObject{{"platform", platform.isEmpty() ? "windows" : platform},
                                          {"status", "current"},
                                          {"installed_build", ok ? build : 0},
                                          {"latest_version_name", r.queryValue("version")},
                                          {"latest_build", ok ? build : 0},
                                          {"minimum_supported_build", 1},
                                          {"title", "Zorvek is up to date"},
                                          {"message", "You are using the latest version."},
                                          {"store_url", ""}});
  });
}
