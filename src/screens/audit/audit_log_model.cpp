#include "screens/audit/audit_log_model.h"

#include "screens/audit/audit_widgets.h"
#include "utils/formatters.h"

AuditLogModel::AuditLogModel(QObject* parent) : QAbstractListModel(parent) {}

bool AuditLogModel::continues(const QList<AuditLog>& entries) const {
  if (entries_.isEmpty() || entries.size() < entries_.size()) return false;
  // The notifier only ever appends to a list or replaces it: the two ends of the shown rows
  // tell which (entries are never edited on the server).
  return entries.constFirst().id == entries_.constFirst().id &&
         entries[entries_.size() - 1].id == entries_.constLast().id;
}

void AuditLogModel::setEntries(const QList<AuditLog>& entries) {
  if (entries.constData() == entries_.constData() && entries.size() == entries_.size()) return;
  if (!continues(entries)) {
    beginResetModel();
    entries_ = entries;
    endResetModel();
    if (!entries_.isEmpty()) emit entriesAppended();
    return;
  }
  const int first = int(entries_.size());
  const int last = int(entries.size()) - 1;
  if (last < first) {
    entries_ = entries;
    return;
  }
  beginInsertRows({}, first, last);
  entries_ = entries;
  endInsertRows();
  emit entriesAppended();
}

void AuditLogModel::setLoadingMore(bool loadingMore) {
  if (loadingMore == loadingMore_) return;
  const int row = int(entries_.size());
  if (loadingMore) {
    beginInsertRows({}, row, row);
    loadingMore_ = true;
    endInsertRows();
  } else {
    beginRemoveRows({}, row, row);
    loadingMore_ = false;
    endRemoveRows();
  }
}

int AuditLogModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(entries_.size()) + (loadingMore_ ? 1 : 0);
}

QModelIndex AuditLogModel::index(int row, int column, const QModelIndex& parent) const {
  const int rows = int(entries_.size()) + (loadingMore_ ? 1 : 0);
  if (parent.isValid() || column != 0 || row < 0 || row >= rows) return {};
  return createIndex(row, column);
}

QVariant AuditLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (isProgressRow(index.row())) {
    if (role == ProgressRole) return true;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return QStringLiteral("Loading more");
    return {};
  }
  const AuditLog& entry = entries_[index.row()];
  switch (role) {
    case IdRole: return entry.id;
    case ProgressRole: return false;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return audit::nameOf(entry.userName) + QStringLiteral(", ") + entry.summary + QStringLiteral(", ") +
             entry.action + QStringLiteral(", ") + relativeTime(entry.createdAt);
    default: return {};
  }
}
