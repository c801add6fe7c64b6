/*
 * Reports the machine's connectivity through Qt's QNetworkInformation. The constructor loads a
 * backend once and then forwards every reachability or transport change through report(). It sends
 * the same list that checkConnectivity returns, and current() is the single place that turns
 * reachability, then transport medium, into that list. Without a backend the monitor never reports
 * on its own and always answers other, so callers treat the machine as online.
 */
#include "platform/platform_connectivity_monitor.h"

#include <QNetworkInformation>

#include <atomic>

#include "utils/sync_log.h"

namespace {

ConnectionKind kindOf(QNetworkInformation::TransportMedium medium) {
  switch (medium) {
    case QNetworkInformation::TransportMedium::WiFi:
      return ConnectionKind::wifi;
    case QNetworkInformation::TransportMedium::Ethernet:
      return ConnectionKind::ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
      return ConnectionKind::mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
      return ConnectionKind::bluetooth;
    default:
      return ConnectionKind::other;
  }
}

}  // namespace

PlatformConnectivityMonitor::PlatformConnectivityMonitor(QObject* parent) : ConnectivityMonitor(parent) {
  // Reuses an instance already loaded elsewhere before trying the default backend; the monitor
  // counts as backend-less only when both fail.
  hasBackend_ = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
  if (!hasBackend_) {
    // A function-local static shared by every monitor, so the log line appears at most once per
    // process however many monitors are built.
    static std::atomic_bool told{false};
    if (!told.exchange(true))
      syncLog(QStringLiteral("no network monitor available on this machine (backends: [%1]); treating it as online")
                  .arg(QNetworkInformation::availableBackends().join(QStringLiteral(", "))));
    return;
  }
  auto* info = QNetworkInformation::instance();
  connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { report(current()); });
  connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { report(current()); });
}

QCoro::Task<QList<ConnectionKind>> PlatformConnectivityMonitor::checkConnectivity() { co_return current(); }

QList<ConnectionKind> PlatformConnectivityMonitor::current() const {
  if (!hasBackend_) return {ConnectionKind::other};
  const auto* info = QNetworkInformation::instance();
  switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
      return {ConnectionKind::none};
    case QNetworkInformation::Reachability::Unknown:
      // The backend cannot tell: like a missing backend, count it as connected.
      return {ConnectionKind::other};
    default:
      return {kindOf(info->transportMedium())};
  }
}
