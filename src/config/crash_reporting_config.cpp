/*
 * Configures the process-wide crash reporter once at start-up and then runs the application inside
 * its guard. Later calls keep the reporter's user and account tags in step with whoever is signed
 * in.
 */
#include "config/crash_reporting_config.h"

#include <QDir>
#include <QJsonObject>
#include <QStandardPaths>

#include "config/build_settings.h"
#include "platform/crash_reporter.h"
#include "platform/detach.h"

QString CrashReportingConfig::resolveRelease() {
  return QStringLiteral("%1@%2+%3")
      .arg(QString::fromUtf8(BuildSettings::packageName), QString::fromUtf8(BuildSettings::versionName),
           QString::fromUtf8(BuildSettings::buildNumber));
}

bool CrashReportingConfig::init(const std::function<void()>& appRunner) {
  const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // The data folder is created first, so the pending report path set below lies in an existing
  // folder.
  QDir().mkpath(dataDir);
  CrashReporter::Options options;
  options.endpoint = QString::fromUtf8(BuildSettings::crashReportEndpoint);
  options.environment = environment();
  options.release = resolveRelease();
  options.traceSampleRate = 0.2;
  options.debug = false;
  options.pendingReportPath = QDir(dataDir).filePath(QStringLiteral("pending_crash_report.json"));
  auto& reporter = CrashReporter::instance();
  reporter.init(options);
  reporter.installFatalHandlers();
  // The upload is handed to detach and not awaited, so start-up goes on at once.
  detach(reporter.sendPendingReport(), QStringLiteral("crash report upload"));
  // The lambda answers true after appRunner returns; any false result comes from notifyGuarded
  // itself.
  return reporter.notifyGuarded(
      [&] {
        appRunner();
        return true;
      },
      QStringLiteral("start-up"));
}

void CrashReportingConfig::setUser(const std::optional<User>& user, const std::optional<Tenant>& tenant) {
  auto& reporter = CrashReporter::instance();
  if (!user) {
    // The account tags describe whoever was signed in: a report after sign-out must not be
    // filed under that business.
    reporter.setUser(std::nullopt);
    reporter.removeTag(QStringLiteral("tenant_id"));
    reporter.removeTag(QStringLiteral("user_role"));
    return;
  }
  // Role and tenant id always go into the extra data, and the tenant's name is added only when a
  // tenant is given; for example, a user without a tenant carries just role and tenant_id.
  QJsonObject data{{QStringLiteral("role"), user->role}, {QStringLiteral("tenant_id"), user->tenantId}};
  if (tenant) data.insert(QStringLiteral("tenant_name"), tenant->name);
  reporter.setUser(CrashReporter::User{user->id, user->email, user->name, data});
  if (tenant) reporter.setTag(QStringLiteral("tenant_id"), tenant->id);
  reporter.setTag(QStringLiteral("user_role"), user->role);
}
