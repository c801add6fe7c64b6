#include "services/connectivity_service.h"

#include <QTimer>

#include <exception>

#include "utils/sync_log.h"
#include "platform/detach.h"

ConnectivityService::ConnectivityService(ConnectivityMonitor& monitor, QObject* parent)
    : QObject(parent), monitor_(&monitor) {
  syncLog(QStringLiteral("ConnectivityService init on windows"));
  subscription_ = connect(&monitor, &ConnectivityMonitor::connectivityChanged, this,
                          [this](const QList<ConnectionKind>& kinds) { applyResults(kinds); });
  // Queued, so whoever created the service can connect to onReconnected before the first
  // check answers, even when the monitor answers at once.
  QTimer::singleShot(0, this, [this] { detach(startCheck(), QStringLiteral("connectivity check")); });
}

ConnectivityService::~ConnectivityService() { dispose(); }

void ConnectivityService::dispose() {
  if (disposed_) return;
  disposed_ = true;
  disconnect(subscription_);
}

bool ConnectivityService::resultsAreOnline(const QList<ConnectionKind>& kinds) {
  for (ConnectionKind kind : kinds) {
    if (kind != ConnectionKind::none) return true;
  }
  return false;
}

QCoro::Task<> ConnectivityService::startCheck() {
  try {
    co_await checkNow().unguarded();  // unowned: the service's own call, it lives as long as the service
  } catch (const std::exception& e) {
    // The flag keeps its value; the monitor's next change will correct it.
    syncLog(QStringLiteral("checkNow failed"), QString::fromUtf8(e.what()));
  } catch (...) {
    syncLog(QStringLiteral("checkNow failed"), QStringLiteral("unknown error"));
  }
}

ServerCall<bool> ConnectivityService::checkNow() {
  QPointer<ConnectivityService> self(this);
  if (!monitor_) co_return isOnline_;
  const QList<ConnectionKind> kinds = co_await monitor_->checkConnectivity();
  if (!self) co_return false;
  syncLog(QStringLiteral("checkNow results=") + connectionKindsText(kinds));
  if (!disposed_) applyResults(kinds);
  co_return isOnline_;
}

void ConnectivityService::applyResults(const QList<ConnectionKind>& kinds) {
  const bool online = resultsAreOnline(kinds);
  const bool wasOnline = isOnline_;
  syncLog(QStringLiteral("connectivity changed results=%1 online=%2 wasOnline=%3")
              .arg(connectionKindsText(kinds), online ? "true" : "false", wasOnline ? "true" : "false"));
  isOnline_ = online;
  hasResults_ = true;
  if (online && !wasOnline) {
    syncLog(QStringLiteral("emitting onReconnected"));
    emit onReconnected();
  }
  emit resultsApplied(online);
}

std::shared_ptr<ValueNotifier<bool>> ConnectivityService::watchOnline() {
  // Before the first answer the flag's "offline" only means "not known yet": a view that starts
  // watching then counts as online and takes the first answer, so it never shows a machine
  // that is online as offline.
  auto watch = std::make_shared<ValueNotifier<bool>>(hasResults_ ? isOnline_ : true);
  ValueNotifier<bool>* raw = watch.get();
  if (!hasResults_) {
    connect(
        this, &ConnectivityService::resultsApplied, raw, [raw](bool online) { raw->setValue(online); },
        Qt::SingleShotConnection);
  }
  if (monitor_) {
    connect(monitor_, &ConnectivityMonitor::connectivityChanged, raw,
            [raw](const QList<ConnectionKind>& kinds) { raw->setValue(resultsAreOnline(kinds)); });
  }
  return watch;
}
