#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "models/app_update.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"

class ApiClient;

// The installed build as the release check reports it.
struct AppVersionInfo {
  QString versionName;
  QString buildNumber;

  // The version of this executable (build settings).
  static AppVersionInfo current();
  // The build number as an integer; 0 when it does not read as one.
  qint64 build() const;
  // "Zorvek v1.4.2+37".
  QString label() const;
};

// Hands an address to the system to be opened in an outside application; answers whether
// the system took it.
using UrlLauncher = std::function<bool(const QUrl&)>;
UrlLauncher systemUrlLauncher();

// Whether an update's store address may be handed to the system: an absolute http or https
// address with a host. Anything else (a file path, another scheme, a relative text) is refused.
bool isOpenableStoreUrl(const QString& address);

// The server's release policy for the installed build, with the last required one cached in
// the preferences store so that a block survives a restart without a connection.
//
//   auto& updates = container.read(appUpdateProvider);
//   co_await updates.check();            // shared by every caller while it runs
//   if (updates.isRequired()) ...        // the gate shows the blocking screen
//
// State: none until the first answer, then the latest policy (from a check or a 426 answer).
class AppUpdateNotifier : public StateNotifier<std::optional<AppUpdatePolicy>> {
  Q_OBJECT
 public:
  static constexpr const char* kDismissedBuildKey = "dismissed_update_build";

  AppUpdateNotifier(ApiClient& api, AppVersionInfo version, UrlLauncher launcher, QObject* parent = nullptr);
  ~AppUpdateNotifier() override;

  // Runs one release check, or joins the one already running, and answers the resulting state.
  // A failed check answers normally: it falls back to a cached required policy while the
  // installed build is below its minimum, and otherwise lifts a block the state held.
  QCoro::Task<std::optional<AppUpdatePolicy>> check();
  bool isCheckRunning() const { return inFlight_ != nullptr; }
  // Runs (or joins) a check and answers whether the policy now requires an update. Never
  // fails: a failed check is logged and answered from the state it left.
  QCoro::Task<bool> checkRequired();

  bool isRequired() const;
  // True for an optional policy whose latest build the user has not put off.
  bool shouldShowOptional(const AppUpdatePolicy& policy) const;
  // Remembers the policy's latest build as put off.
  void dismissOptional(const AppUpdatePolicy& policy);
  // Opens the store address outside the application when it is an openable web address;
  // otherwise refuses (logged) and answers false.
  bool openStore(const AppUpdatePolicy& policy);
  // A required policy carried by a 426 answer becomes the state and is cached; others are ignored.
  void requireFromApi(const AppUpdatePolicy& policy);

  const AppVersionInfo& version() const { return version_; }

 private:
  class InFlight;

  QCoro::Task<> runCheck(std::shared_ptr<InFlight> flight);
  QCoro::Task<std::optional<AppUpdatePolicy>> performCheck();
  std::optional<AppUpdatePolicy> fallBackAfterFailure(qint64 installedBuild);

  ApiClient& api_;
  AppVersionInfo version_;
  UrlLauncher launcher_;
  std::shared_ptr<InFlight> inFlight_;
};

// The cached release policy in the preferences store ("cached_update_*" keys).
namespace AppUpdateCache {
// Writes every field; throws std::runtime_error when the store cannot be written.
void write(const AppUpdatePolicy& policy);
// The cached policy when its status is exactly "required"; otherwise none.
std::optional<AppUpdatePolicy> readRequired();
}  // namespace AppUpdateCache

inline const Provider<AppVersionInfo> appVersionInfoProvider{
    "appVersionInfoProvider",
    [](ProviderContainer&) { return std::make_shared<AppVersionInfo>(AppVersionInfo::current()); }};

inline const Provider<UrlLauncher> urlLauncherProvider{
    "urlLauncherProvider", [](ProviderContainer&) { return std::make_shared<UrlLauncher>(systemUrlLauncher()); }};

std::shared_ptr<AppUpdateNotifier> makeAppUpdateNotifier(ProviderContainer& c);

inline const Provider<AppUpdateNotifier> appUpdateProvider{"appUpdateProvider", &makeAppUpdateNotifier};

// "Zorvek v" + version name + "+" + build number, for the settings and help screens.
inline const Provider<QString> appVersionLabelProvider{
    "appVersionLabelProvider",
    [](ProviderContainer& c) { return std::make_shared<QString>(c.read(appVersionInfoProvider).label()); }};
