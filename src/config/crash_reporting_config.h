#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "models/auth_models.h"

// Sets up crash reporting for the run and tells it who is signed in.
class CrashReportingConfig {
 public:
  CrashReportingConfig() = delete;

  // Initialises the crash reporter (endpoint from the build settings, release, environment,
  // sample rate 0.2, no debug output), sends a report the last run left behind, then runs
  // `appRunner` with its errors reported. Answers false when an error escaped `appRunner`.
  static bool init(const std::function<void()>& appRunner);
  // "<package>@<version>+<build>", e.g. zorvek_mobile@1.4.2+37.
  static QString resolveRelease();
  static QString environment() { return QStringLiteral("production"); }

  // The scope's user (id, e-mail, name, and the role, tenant id and tenant name as extra data)
  // and the tags "user_role" and, with a tenant, "tenant_id". Without a user the scope's user
  // and the account tags are removed.
  static void setUser(const std::optional<User>& user, const std::optional<Tenant>& tenant = std::nullopt);
  static void clearUser() { setUser(std::nullopt); }
};
