/*
 * Holds the members behind the staff cards and answers per-row roles. setMembers swaps the members
 * and the set of ids that have server keys in one model reset. data answers the name, a spoken
 * summary of the card, whether the row has a menu, and whether its permissions may be edited.
 * contactLine and avatarText are static, so the card delegate draws the same text that the summary
 * reads.
 */
#include "screens/staff/staff_list_model.h"

#include <QTextBoundaryFinder>

StaffListModel::StaffListModel(QObject* parent) : QAbstractListModel(parent) {}

void StaffListModel::setMembers(QList<StaffUser> members, QSet<QString> withKeys) {
  beginResetModel();
  members_ = std::move(members);
  withKeys_ = std::move(withKeys);
  endResetModel();
}

int StaffListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(members_.size()); }

QVariant StaffListModel::data(const QModelIndex& index, int role) const {
  // Rows past the list answer an empty QVariant instead of indexing out of range.
  if (!index.isValid() || index.row() >= members_.size()) return {};
  const StaffUser& member = members_.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case NameRole:
      return member.name;
    case Qt::AccessibleTextRole: {
      QStringList parts{member.name};
      if (!member.isActive) parts << QStringLiteral("Inactive");
      if (member.staffId) parts << *member.staffId;
      const QString contact = contactLine(member);
      if (!contact.isEmpty()) parts << contact;
      parts << member.roleLabel();
      if (member.mustChangePassword) parts << QStringLiteral("Pending login");
      // Example: an inactive member with a staff ID and no e-mail or phone reads "name, Inactive,
      // staff ID, role". Their contact line is empty, so it adds nothing.
      return parts.join(QStringLiteral(", "));
    }
    case HasMenuRole:
      return hasMenu(member);
    case CanEditRole:
      return canEditPermissions(index.row());
    default:
      return {};
  }
}

QString StaffListModel::contactLine(const StaffUser& member) {
  const auto present = [](const std::optional<QString>& v) { return v && !v->isEmpty(); };
  if (present(member.email)) return *member.email;
  if (present(member.phoneNumber)) return *member.phoneNumber;
  // The dash appears only when the line would otherwise be blank; when a staff ID is present, the
  // ID fills that line on the card.
  if (!present(member.staffId)) return QStringLiteral("—");
  return {};
}

QString StaffListModel::avatarText(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  // Searching from the start gives the end of the first grapheme, so a letter with combining marks
  // or a surrogate pair stays whole. A result of 0 or less falls back to one code unit.
  const qsizetype end = graphemes.toNextBoundary();
  return name.left(end > 0 ? end : 1).toUpper();
}
