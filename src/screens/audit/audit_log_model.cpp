/*
 * Feeds the audit list view: it decides whether a new list from the notifier extends the shown
 * rows or replaces them, and answers the id, progress and text roles for each row, with the
 * progress row handled separately.
 */
#include "screens/audit/audit_log_model.h"

#include "screens/audit/audit_widgets.h"
#include "utils/formatters.h"
#include "widgets/long_text.h"

AuditLogModel::AuditLogModel(QObject* parent) : PagedListModel<AuditLog>(parent) {}

// Example: 50 rows shown, and a new list of 100 whose first id and whose item 49 match the shown
// first and last ids. That continues, so only rows 50 to 99 are inserted. An empty model or a
// shorter list always resets.
bool AuditLogModel::continues(const QList<AuditLog>& entries) const {
  const QList<AuditLog>& shown = rows();
  if (shown.isEmpty() || entries.size() < shown.size()) return false;
  // The notifier only ever appends to a list or replaces it, and entries are never edited on the
  // server: the two ends of the shown rows tell which.
  return entries.constFirst().id == shown.constFirst().id && entries[shown.size() - 1].id == shown.constLast().id;
}

void AuditLogModel::setEntries(const QList<AuditLog>& entries) {
  // Two QLists that share the same data and size are the list already shown, so a notifier change
  // that left the items alone neither appends nor resets.
  if (entries.constData() == rows().constData() && entries.size() == rows().size()) return;
  if (continues(entries))
    appendRows(entries);
  else
    resetRows(entries);
}

QVariant AuditLogModel::data(const QModelIndex& index, int role) const {
  // Indexes past rowCount() are rejected before rowAt() is reached.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (isProgressRow(index.row())) {
    if (role == ProgressRole) return true;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return QStringLiteral("Loading more");
    return {};
  }
  const AuditLog& entry = rowAt(index.row());
  switch (role) {
    case IdRole: return entry.id;
    case ProgressRole: return false;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return LongText::shown(audit::nameOf(entry.userName)) + QStringLiteral(", ") + LongText::shown(entry.summary) +
             QStringLiteral(", ") + entry.action + QStringLiteral(", ") + relativeTime(entry.createdAt);
    default: return {};
  }
}
