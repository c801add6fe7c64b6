#pragma once

#include <QStringList>



#include <memory>

#include "platform/provider_container.h"
#include "services/connectivity_service.h"
#include "services/shell_services.h"
#include "support/fake_connectivity_monitor.h"

// Scripted session, release policy and sync for the start-up road, with a record of calls.
struct FakeShell {
  StoredSession stored{};
  bool updateRequired = false;
  RestoredSession restored{};
  QString recoveryFailure{};  // non-empty: recovery calls fail with it

  int releaseChecks = 0;
  int restores = 0;
  int forcedSyncs = 0;
  int syncPrepared = 0;
  QStringList recoveries;  // "forgot:<id>" / "reset:<id>|<otp>|<new>|<confirm>"
};

namespace fake_shell {
// Copies: co_return of a non-const lvalue moves from it.
inline QCoro::Task<StoredSession> read(std::shared_ptr<FakeShell> f) {
  StoredSession copy = f->stored;
  co_return copy;
}
inline QCoro::Task<bool> check(std::shared_ptr<FakeShell> f) {
  ++f->releaseChecks;
  co_return f->updateRequired;
}
inline QCoro::Task<RestoredSession> restore(std::shared_ptr<FakeShell> f) {
  ++f->restores;
  RestoredSession copy = f->restored;
  co_return copy;
}
inline QCoro::Task<void> forgot(std::shared_ptr<FakeShell> f, QString id) {
  f->recoveries << "forgot:" + id;
  if (!f->recoveryFailure.isEmpty()) throw RecoveryError(f->recoveryFailure.toStdString());
  co_return;
}
inline QCoro::Task<void> reset(std::shared_ptr<FakeShell> f, QString id, QString otp, QString pw, QString confirm) {
  f->recoveries << "reset:" + QStringList{id, otp, pw, confirm}.join('|');
  if (!f->recoveryFailure.isEmpty()) throw RecoveryError(f->recoveryFailure.toStdString());
  co_return;
}
}  // namespace fake_shell

// A container whose shell services and connectivity monitor are the fakes.
inline std::shared_ptr<FakeShell> installFakeShell(ProviderContainer& container,
                                                   std::shared_ptr<FakeConnectivityMonitor> monitor = nullptr) {
  auto f = std::make_shared<FakeShell>();
  auto services = std::make_shared<ShellServices>();
  services->readStoredSession = [f] { return fake_shell::read(f); };
  services->checkReleasePolicy = [f] { return fake_shell::check(f); };
  services->restoreSession = [f] { return fake_shell::restore(f); };
  services->prepareSync = [f] { ++f->syncPrepared; };
  services->forceSync = [f] { ++f->forcedSyncs; };
  services->forgotPassword = [f](QString id) { return fake_shell::forgot(f, std::move(id)); };
  services->resetPassword = [f](QString id, QString otp, QString pw, QString confirm) {
    return fake_shell::reset(f, std::move(id), std::move(otp), std::move(pw), std::move(confirm));
  };
  container.overrideWithValue(shellServicesProvider, services);
  if (!monitor) {
    monitor = std::make_shared<FakeConnectivityMonitor>();
    monitor->kinds = {ConnectionKind::none};
  }
  container.overrideProvider(connectivityMonitorProvider,
                             [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
  return f;
}
