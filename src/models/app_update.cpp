/*
 * Reads the release policy leniently. Missing or null texts take fixed defaults, and integers
 * accept whole numbers or integer text. The status text picks one of three kinds, with current for
 * anything unknown.
 */
#include "models/app_update.h"

#include <QRegularExpression>

#include "utils/json_helpers.h"

namespace {

QString textOr(const QJsonObject& json, const QString& key, const QString& fallback) {
  const QJsonValue v = json.value(key);
  // Any other kind, such as a number or a boolean, is kept as its text form rather than replaced
  // by the fallback.
  if (v.isNull() || v.isUndefined()) return fallback;
  return jsonTextForm(v);
}

// An integer is taken as it is; any other value's text form must read as an integer, so a
// number written with a fraction (12.0) or a boolean gives 0.
qint64 asInt(const QJsonValue& v) {
  if (isJsonInteger(v)) return v.toInteger();
  if (v.isString()) {
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d+$)"));
    // Trimmed first, so " 42 " reads 42.
    const QString trimmed = v.toString().trimmed();
    if (integer.match(trimmed).hasMatch()) {
      bool ok = false;
      // Digits that overflow qint64 match the pattern but fail here, so "99999999999999999999"
      // gives 0.
      const qint64 n = trimmed.toLongLong(&ok);
      if (ok) return n;
    }
  }
  return 0;
}

}  // namespace

QString appUpdateStatusName(AppUpdateStatus status) {
  switch (status) {
    case AppUpdateStatus::current:
      return QStringLiteral("current");
    case AppUpdateStatus::optional:
      return QStringLiteral("optional");
    case AppUpdateStatus::required:
      return QStringLiteral("required");
  }
  // Reached only for a value outside the three enumerators, which then names itself current.
  return QStringLiteral("current");
}

AppUpdatePolicy AppUpdatePolicy::fromJson(const QJsonObject& json) {
  AppUpdatePolicy p;
  const QString status = textOr(json, QStringLiteral("status"), QString());
  // Matched exactly and case-sensitively, so "Required" or "REQUIRED" reads as current.
  p.status = status == QLatin1String("required")   ? AppUpdateStatus::required
             : status == QLatin1String("optional") ? AppUpdateStatus::optional
                                                   : AppUpdateStatus::current;
  p.platform = textOr(json, QStringLiteral("platform"), QStringLiteral("android"));
  p.installedBuild = asInt(json.value(QStringLiteral("installed_build")));
  p.latestVersionName = textOr(json, QStringLiteral("latest_version_name"), QString());
  p.latestBuild = asInt(json.value(QStringLiteral("latest_build")));
  p.minimumSupportedBuild = asInt(json.value(QStringLiteral("minimum_supported_build")));
  p.title = textOr(json, QStringLiteral("title"), QStringLiteral("A Zorvek update is available"));
  p.message =
      textOr(json, QStringLiteral("message"), QStringLiteral("Update Zorvek to continue using the latest version."));
  p.storeUrl = textOr(json, QStringLiteral("store_url"), QString());
  return p;
}
