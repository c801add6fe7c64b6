#pragma once

#include <QDateTime>
#include <QWidget>

#include "database/tables/tables.h"

// One failed or conflicting queued write on the sync errors list: a badge (the HTTP method, or
// "CONFLICT"), what kind of record it was for, its age, its endpoint, the stored error text, and
// "Discard" beside "Retry" (failed) or "Resolve" (conflict).
class SyncErrorCard : public QWidget {
  Q_OBJECT
 public:
  explicit SyncErrorCard(SyncQueueData row, QWidget* parent = nullptr);

  const SyncQueueData& row() const { return row_; }
  bool isConflict() const;

  // The age of a row made at `createdAt`, in whole units: "59m ago", "1h ago", "1d ago".
  static QString formatDate(const QDateTime& createdAt);
  // "sale_order" -> "sale order".
  static QString entityLabel(const QString& entityType);

 signals:
  void retryPressed();
  void resolvePressed();
  void discardPressed();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SyncQueueData row_;
};
