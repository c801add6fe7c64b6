#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// The kinds of the machine's current connections; `none` stands for no connection at all.
enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, other };

QString connectionKindName(ConnectionKind kind);
// "[wifi, ethernet]": the text form used in diagnostics.
QString connectionKindsText(const QList<ConnectionKind>& kinds);

// The platform's view of the network: the current connection kinds on request, and every
// change as it happens. A change equal to the one reported before it is not reported again.
class ConnectivityMonitor : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual QCoro::Task<QList<ConnectionKind>> checkConnectivity() = 0;

 signals:
  void connectivityChanged(const QList<ConnectionKind>& kinds);

 protected:
  // Implementations report through here; repeats of the last report are dropped.
  void report(const QList<ConnectionKind>& kinds);

 private:
  QList<ConnectionKind> lastReported_;
  bool reportedAny_ = false;
};
