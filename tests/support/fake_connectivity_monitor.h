#pragma once

#include <qcoro/qcorosignal.h>

#include <stdexcept>

#include "platform/connectivity_monitor.h"

// A connectivity monitor driven by the test: `kinds` answers checks, `change` reports a
// change, `holdChecks` keeps checks waiting until `releaseChecks`, `failChecks` makes them throw.
class FakeConnectivityMonitor : public ConnectivityMonitor {
  Q_OBJECT
 public:
  QList<ConnectionKind> kinds{ConnectionKind::wifi};
  bool holdChecks = false;
  bool failChecks = false;
  int checks = 0;

  QCoro::Task<QList<ConnectionKind>> checkConnectivity() override {
    ++checks;
    if (holdChecks) co_await qCoro(this, &FakeConnectivityMonitor::released);
    if (failChecks) throw std::runtime_error("monitor failed");
    co_return kinds;
  }
  void change(QList<ConnectionKind> next) {
    kinds = next;
    report(next);
  }
  void releaseChecks() {
    holdChecks = false;
    emit released();
  }

 signals:
  void released();
};
