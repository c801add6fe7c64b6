#pragma once

#include "platform/connectivity_monitor.h"

// The connectivity monitor on QNetworkInformation. When no backend can be loaded on this
// machine it says so once in the sync log and reports the machine as connected: requests
// then simply fail and are retried as usual.
class PlatformConnectivityMonitor : public ConnectivityMonitor {
  Q_OBJECT
 public:
  explicit PlatformConnectivityMonitor(QObject* parent = nullptr);

  QCoro::Task<QList<ConnectionKind>> checkConnectivity() override;

 private:
  QList<ConnectionKind> current() const;

  bool hasBackend_ = false;
};
