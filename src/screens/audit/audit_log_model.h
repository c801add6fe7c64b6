#pragma once

#include <QList>

#include "models/audit_log.h"
#include "widgets/paged_list_model.h"

// The audit list's rows: one per entry and, while a further page loads, a last row for its
// progress ring. A list that continues the shown one only inserts its new rows, so appending a
// page costs that page; any other list starts the view over from its top.
class AuditLogModel : public PagedListModel<AuditLog> {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, ProgressRole };

  explicit AuditLogModel(QObject* parent = nullptr);

  void setEntries(const QList<AuditLog>& entries);
  void setLoadingMore(bool loadingMore) { setProgressRow(loadingMore); }

  int entryCount() const { return int(rows().size()); }
  const AuditLog& entryAt(int row) const { return rows()[row]; }

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  bool continues(const QList<AuditLog>& entries) const;
};
