/*
 * Names connection kinds for diagnostics and filters out repeated connectivity reports before they
 * reach listeners.
 */
#include "platform/connectivity_monitor.h"

#include <QStringList>

QString connectionKindName(ConnectionKind kind) {
  switch (kind) {
    case ConnectionKind::none:
      return QStringLiteral("none");
    case ConnectionKind::wifi:
      return QStringLiteral("wifi");
    case ConnectionKind::ethernet:
      return QStringLiteral("ethernet");
    case ConnectionKind::mobile:
      return QStringLiteral("mobile");
    case ConnectionKind::bluetooth:
      return QStringLiteral("bluetooth");
    case ConnectionKind::other:
      return QStringLiteral("other");
  }
  // Reached only for a value outside the enumerators, such as an integer cast to the enum.
  return QStringLiteral("other");
}

QString connectionKindsText(const QList<ConnectionKind>& kinds) {
  QStringList names;
  for (ConnectionKind kind : kinds) names << connectionKindName(kind);
  return u'[' + names.join(QStringLiteral(", ")) + u']';
}

void ConnectivityMonitor::report(const QList<ConnectionKind>& kinds) {
  // The first report always goes out, even an empty list; after that, only a list differing in
  // content or order is emitted.
  if (reportedAny_ && kinds == lastReported_) return;
  reportedAny_ = true;
  lastReported_ = kinds;
  emit connectivityChanged(kinds);
}
