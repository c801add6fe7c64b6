/*
 * Checks the server's release policy for the installed build, keeps it as the notifier's state and
 * caches it in QSettings so a required update still blocks after a restart without a connection.
 * check() shares one InFlight per run: the first caller starts runCheck detached, later callers
 * wait for its finished signal, and each reads the same result or failure. When the request fails,
 * fallBackAfterFailure brings back a cached required policy only while the installed build is
 * below its minimum. Optional updates can be put off per latest build, store addresses are vetted
 * before the system opens them, and a 426 answer's required policy goes straight into the state.
 */
#include "providers/app_update_provider.h"

#include "platform/owned.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>

#include <exception>
#include <stdexcept>

#include "config/build_settings.h"
#include "services/api_client.h"
#include "utils/sync_log.h"
#include "platform/detach.h"

namespace {

const QString kStatus = QStringLiteral("cached_update_status");
const QString kInstalledBuild = QStringLiteral("cached_update_installed_build");
const QString kPlatform = QStringLiteral("cached_update_platform");
const QString kLatestVersion = QStringLiteral("cached_update_latest_version");
const QString kLatestBuild = QStringLiteral("cached_update_latest_build");
const QString kMinimumBuild = QStringLiteral("cached_update_minimum_build");
const QString kTitle = QStringLiteral("cached_update_title");
const QString kMessage = QStringLiteral("cached_update_message");
const QString kStoreUrl = QStringLiteral("cached_update_store_url");

// A missing or non-numeric value reads as 0, so a stored "abc" gives 0.
qint64 readInt(const QSettings& settings, const QString& key) {
  bool ok = false;
  const qint64 value = settings.value(key).toLongLong(&ok);
  return ok ? value : 0;
}

// The fallback applies only when the key is absent; a stored empty string stays empty.
QString readText(const QSettings& settings, const QString& key, const QString& fallback) {
  const QVariant value = settings.value(key);
  return value.isValid() ? value.toString() : fallback;
}

}  // namespace

AppVersionInfo AppVersionInfo::current() {
  return {QString::fromUtf8(BuildSettings::versionName), QString::fromUtf8(BuildSettings::buildNumber)};
}

qint64 AppVersionInfo::build() const {
  bool ok = false;
  // Surrounding spaces are trimmed, so " 37 " gives 37, while "37a" or an empty number gives 0.
  const qint64 value = buildNumber.trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

QString AppVersionInfo::label() const { return QStringLiteral("Zorvek v%1+%2").arg(versionName, buildNumber); }

UrlLauncher systemUrlLauncher() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool isOpenableStoreUrl(const QString& address) {
  // StrictMode refuses malformed text outright; after that, a relative text such as "store/app", a
  // scheme other than http or https, or an address without a host is refused.
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void AppUpdateCache::write(const AppUpdatePolicy& policy) {
  QSettings settings;
  // status() after sync() is not trustworthy here (some file systems report an access error
  // for a file that was written), so only a store that refuses writes counts as a failure.
  if (!settings.isWritable()) throw std::runtime_error("the release policy could not be cached");
  // The status is stored by its name; readRequired restores only an entry whose stored name is
  // exactly "required".
  settings.setValue(kStatus, appUpdateStatusName(policy.status));
  settings.setValue(kInstalledBuild, policy.installedBuild);
  settings.setValue(kPlatform, policy.platform);
  settings.setValue(kLatestVersion, policy.latestVersionName);
  settings.setValue(kLatestBuild, policy.latestBuild);
  settings.setValue(kMinimumBuild, policy.minimumSupportedBuild);
  settings.setValue(kTitle, policy.title);
  settings.setValue(kMessage, policy.message);
  settings.setValue(kStoreUrl, policy.storeUrl);
}

std::optional<AppUpdatePolicy> AppUpdateCache::readRequired() {
  const QSettings settings;
  if (settings.value(kStatus).toString() != QLatin1String("required")) return std::nullopt;
  AppUpdatePolicy policy;
  policy.status = AppUpdateStatus::required;
  // Each fallback applies only to an absent key; the platform default matches the one performCheck
  // sends.
  policy.platform = readText(settings, kPlatform, QStringLiteral("windows"));
  policy.installedBuild = readInt(settings, kInstalledBuild);
  policy.latestVersionName = readText(settings, kLatestVersion, {});
  policy.latestBuild = readInt(settings, kLatestBuild);
  policy.minimumSupportedBuild = readInt(settings, kMinimumBuild);
  policy.title = readText(settings, kTitle, QStringLiteral("Update required"));
  policy.message = readText(settings, kMessage, QStringLiteral("Update Zorvek to continue."));
  policy.storeUrl = readText(settings, kStoreUrl, {});
  return policy;
}

// The check in progress: every caller waits for `finished` and reads the same outcome.
class AppUpdateNotifier::InFlight : public QObject {
  Q_OBJECT
 public:
  // done_ is set before the signal, so a caller that checks isDone afterwards reads the result
  // instead of waiting for a signal that will not come again.
  void finish(std::optional<AppUpdatePolicy> result, std::exception_ptr error) {
    result_ = std::move(result);
    error_ = std::move(error);
    done_ = true;
    emit finished();
  }
  bool isDone() const { return done_; }
  // Each joined caller gets the stored failure rethrown, not just the first one.
  std::optional<AppUpdatePolicy> result() const {
    if (error_) std::rethrow_exception(error_);
    return result_;
  }

 signals:
  void finished();

 private:
  bool done_ = false;
  std::optional<AppUpdatePolicy> result_;
  std::exception_ptr error_;
};

AppUpdateNotifier::AppUpdateNotifier(ApiClient& api, AppVersionInfo version, UrlLauncher launcher, QObject* parent)
    : StateNotifier(std::nullopt, parent), api_(api), version_(std::move(version)), launcher_(std::move(launcher)) {}

AppUpdateNotifier::~AppUpdateNotifier() = default;

// The QPointer makes the answer false instead of touching a destroyed notifier when it is deleted
// during the check; only std::exception failures are caught and logged here.
QCoro::Task<bool> AppUpdateNotifier::checkRequired() {
  QPointer self(this);
  try {
    auto checking = check();
    co_await std::move(checking);
  } catch (const std::exception& e) {
    syncLog(QStringLiteral("Release check failed"), QString::fromUtf8(e.what()));
  }
  co_return self && self->isRequired();
}

QCoro::Task<std::optional<AppUpdatePolicy>> AppUpdateNotifier::check() {
  // Held by value: the flight must outlive this notifier's reference to it.
  std::shared_ptr<InFlight> flight = inFlight_;
  // No run in progress: this caller starts one and records it, so callers arriving before it ends
  // join it.
  if (!flight) {
    flight = std::make_shared<InFlight>();
    inFlight_ = flight;
    // Not awaited here: it finishes the flight, which every caller awaits.
    detach(runCheck(flight), QStringLiteral("release check"));
  }
  // The finished signal fires once, so a flight already done is read straight away; waiting on it
  // would never resume.
  if (!flight->isDone()) {
    auto finished = qCoro(flight.get(), &InFlight::finished);
    co_await std::move(finished);
  }
  // Answers the shared policy, or rethrows the run's failure to this caller.
  co_return flight->result();
}

// Every exception is caught so the flight always finishes and no waiting caller is left suspended.
QCoro::Task<> AppUpdateNotifier::runCheck(std::shared_ptr<InFlight> flight) {
  QPointer<AppUpdateNotifier> self(this);
  std::optional<AppUpdatePolicy> result;
  std::exception_ptr error;
  try {
    auto checking = performCheck();
    result = co_await std::move(checking);
  } catch (...) {
    error = std::current_exception();
  }
  // Forgotten before the callers resume, so that any of them may start the next check.
  if (self && self->inFlight_ == flight) self->inFlight_.reset();
  // Finished even when the notifier is gone, since the callers hold the flight themselves.
  flight->finish(std::move(result), std::move(error));
}

// The query names the platform, the installed build as read by build(), and the version name.
QCoro::Task<std::optional<AppUpdatePolicy>> AppUpdateNotifier::performCheck() {
  QPointer<AppUpdateNotifier> self(this);
  const qint64 installedBuild = version_.build();
  try {
    const QueryParams query{{QStringLiteral("platform"), QStringLiteral("windows")},
                            {QStringLiteral("build"), QString::number(installedBuild)},
                            {QStringLiteral("version"), version_.versionName}};
    auto request = api_.get(QStringLiteral("/mobile/version-policy"), query);
    const ApiResponse response = co_await owned(this, std::move(request));
    // Gone during the request: nothing is set or cached, and the caller gets no policy.
    if (!self) co_return std::nullopt;
    // Thrown into the catch below, so a malformed answer ends in the same fallback as a failed
    // request.
    if (!response.data.isObject()) throw std::runtime_error("the release policy is not a JSON object");
    const AppUpdatePolicy policy = AppUpdatePolicy::fromJson(response.data.toObject());
    setState(policy);
    // The state is set first; a cache write that throws is then handled like a failed check, and
    // the fallback decides the final state.
    AppUpdateCache::write(policy);
    syncLog(QStringLiteral("Release check: %1 (latest build %2, minimum %3)")
                .arg(appUpdateStatusName(policy.status))
                .arg(policy.latestBuild)
                .arg(policy.minimumSupportedBuild));
    co_return policy;
  } catch (const std::exception& e) {
    if (!self) co_return std::nullopt;
    syncLog(QStringLiteral("Release check failed"), QString::fromUtf8(e.what()));
  }
  // Reached only after a caught failure.
  co_return fallBackAfterFailure(installedBuild);
}

// With a cached required policy whose minimum is 40, installed build 37 blocks again; at build 40
// it does not, and a required state from earlier is cleared. Otherwise the state is left as it was
// and returned.
std::optional<AppUpdatePolicy> AppUpdateNotifier::fallBackAfterFailure(qint64 installedBuild) {
  const std::optional<AppUpdatePolicy> cached = AppUpdateCache::readRequired();
  if (cached && installedBuild < cached->minimumSupportedBuild) {
    setState(cached);
  } else if (isRequired()) {
    setState(std::nullopt);
  }
  return state();
}

// No state at all counts as not required.
bool AppUpdateNotifier::isRequired() const { return state() && state()->status == AppUpdateStatus::required; }

// With latest build 38 and a put-off build of 37 the update shows again; a put-off 38 hides it.
bool AppUpdateNotifier::shouldShowOptional(const AppUpdatePolicy& policy) const {
  if (policy.status != AppUpdateStatus::optional) return false;
  const QSettings settings;
  const QVariant dismissed = settings.value(QLatin1String(kDismissedBuildKey));
  bool ok = false;
  const qint64 build = dismissed.toLongLong(&ok);
  // An absent or non-numeric stored value counts as nothing put off.
  return !(dismissed.isValid() && ok && build == policy.latestBuild);
}

void AppUpdateNotifier::dismissOptional(const AppUpdatePolicy& policy) {
  QSettings settings;
  settings.setValue(QLatin1String(kDismissedBuildKey), policy.latestBuild);
}

bool AppUpdateNotifier::openStore(const AppUpdatePolicy& policy) {
  if (!isOpenableStoreUrl(policy.storeUrl)) {
    // Only the scheme of the refused address goes to the log.
    const QUrl url(policy.storeUrl);
    syncLog(QStringLiteral("Refused to open the update store address: not an absolute http(s) address with a host"),
            QStringLiteral("scheme \"%1\"").arg(url.scheme()));
    return false;
  }
  // Parsed in StrictMode as in the check above; without a launcher nothing is opened and the
  // answer is false.
  return launcher_ ? launcher_(QUrl(policy.storeUrl, QUrl::StrictMode)) : false;
}

// Only a required policy changes anything here.
void AppUpdateNotifier::requireFromApi(const AppUpdatePolicy& policy) {
  if (policy.status != AppUpdateStatus::required) return;
  setState(policy);
  // The state is set even when caching fails; the failure is only logged, so an unwritable store
  // does not make this throw.
  try {
    AppUpdateCache::write(policy);
  } catch (const std::exception& e) {
    syncLog(QStringLiteral("Could not cache the required release policy"), QString::fromUtf8(e.what()));
  }
}

// The notifier holds the container's ApiClient by reference, so that client must outlive it.
std::shared_ptr<AppUpdateNotifier> makeAppUpdateNotifier(ProviderContainer& c) {
  return std::make_shared<AppUpdateNotifier>(c.read(apiClientProvider), c.read(appVersionInfoProvider),
                                             c.read(urlLauncherProvider));
}

#include "app_update_provider.moc"
