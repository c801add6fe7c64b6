#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include "services/user_service.h"

// The members of the staff list, one row each, in the order given.
class StaffListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { NameRole = Qt::UserRole + 1, HasMenuRole, CanEditRole };

  explicit StaffListModel(QObject* parent = nullptr);

  // `withKeys`: the members whose permission keys came from the server's latest list.
  void setMembers(QList<StaffUser> members, QSet<QString> withKeys);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  const StaffUser& memberAt(int row) const { return members_.at(row); }
  bool canEditPermissions(int row) const { return withKeys_.contains(members_.at(row).id); }
  static bool hasMenu(const StaffUser& member) { return member.role != QLatin1String("owner"); }

  // What the card shows under the name: the e-mail, else the phone number; "—" when neither
  // they nor a staff ID is there; empty when only the staff ID is.
  static QString contactLine(const StaffUser& member);
  // The first character of the name (a whole grapheme) upper-cased, or "?".
  static QString avatarText(const QString& name);

 private:
  QList<StaffUser> members_;
  QSet<QString> withKeys_;
};
