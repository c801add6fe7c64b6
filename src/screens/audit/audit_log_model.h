#pragma once

#include <QAbstractListModel>
#include <QList>

#include "models/audit_log.h"

// The audit list's rows: one per entry and, while a further page loads, a last row for its
// progress ring. A list that continues the shown one (the same first entry, the shown rows
// still in their places) only inserts its new rows, so appending a page costs that page alone.
class AuditLogModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, ProgressRole };

  explicit AuditLogModel(QObject* parent = nullptr);

  void setEntries(const QList<AuditLog>& entries);
  void setLoadingMore(bool loadingMore);

  int entryCount() const { return int(entries_.size()); }
  const AuditLog& entryAt(int row) const { return entries_[row]; }
  bool isProgressRow(int row) const { return row >= entries_.size(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  // The view asks for the index of every row each time it lays the list out: answered
  // without the base class's round of virtual calls.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 signals:
  // Entry rows were added at the end (not the progress row).
  void entriesAppended();

 private:
  bool continues(const QList<AuditLog>& entries) const;

  QList<AuditLog> entries_;
  bool loadingMore_ = false;
};
