#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

#include "platform/server_call.h"
#include "platform/connectivity_monitor.h"
#include "platform/notifier.h"
#include "platform/platform_connectivity_monitor.h"
#include "platform/provider_container.h"

// Keeps one online flag from the platform's connection reports (no server is contacted) and
// raises `onReconnected` on every move from offline to online. The flag starts offline, so the
// first report of a connection after start counts as a reconnect.
class ConnectivityService : public QObject {
  Q_OBJECT
 public:
  // The monitor must outlive the service (the provider container guarantees it).
  explicit ConnectivityService(ConnectivityMonitor& monitor, QObject* parent = nullptr);
  ~ConnectivityService() override;

  // Asks the monitor now, applies the answer and answers the resulting flag.
  ServerCall<bool> checkNow();
  bool isOnline() const { return isOnline_; }

  // A value that starts with the current flag and then follows the monitor's reports on its
  // own subscription (it never changes the service's flag). Made before the first answer, it
  // starts as online and also takes that answer.
  std::shared_ptr<ValueNotifier<bool>> watchOnline();

  // Stops following the monitor; no event is raised after it.
  void dispose();

  static bool resultsAreOnline(const QList<ConnectionKind>& kinds);

 signals:
  void onReconnected();
  // After every applied report or check, with the resulting flag.
  void resultsApplied(bool online);

 private:
  void applyResults(const QList<ConnectionKind>& kinds);
  QCoro::Task<> startCheck();

  QPointer<ConnectivityMonitor> monitor_;
  QMetaObject::Connection subscription_;
  bool isOnline_ = false;
  bool hasResults_ = false;
  bool disposed_ = false;
};

// The platform's monitor; tests override it with a fake.
inline const Provider<ConnectivityMonitor> connectivityMonitorProvider{
    "connectivityMonitorProvider", [](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> {
      return std::make_shared<PlatformConnectivityMonitor>();
    }};

inline const Provider<ConnectivityService> connectivityServiceProvider{
    "connectivityServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<ConnectivityService>(c.read(connectivityMonitorProvider)); }};

// The online value for views; see `ConnectivityService::watchOnline`.
inline const Provider<ValueNotifier<bool>> isOnlineProvider{
    "isOnlineProvider", [](ProviderContainer& c) { return c.read(connectivityServiceProvider).watchOnline(); }};
