#pragma once

#include <QJsonObject>
#include <QString>

// The kind of a release policy; each value's text form is its name.
enum class AppUpdateStatus { current, optional, required };

QString appUpdateStatusName(AppUpdateStatus status);

// The server's release policy for this build, read from "/mobile/version-policy" and from the
// "detail" of a 426 answer.
struct AppUpdatePolicy {
  QString platform;
  AppUpdateStatus status = AppUpdateStatus::current;
  qint64 installedBuild = 0;
  QString latestVersionName;
  qint64 latestBuild = 0;
  qint64 minimumSupportedBuild = 0;
  QString title;
  QString message;
  QString storeUrl;

  // Lenient: absent or null keys take their defaults, integers that do not read give 0.
  static AppUpdatePolicy fromJson(const QJsonObject& json);
};
