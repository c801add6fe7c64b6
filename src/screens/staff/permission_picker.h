#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;

// The permission catalogue as check boxes: a bordered card per group with its title, one row per
// option, ticked when its key is in the set. A change reports the key and whether it is now
// ticked; the owner of the set updates it and calls setTicked back.
class PermissionPicker : public QWidget {
  Q_OBJECT
 public:
  PermissionPicker(QStringList ticked, std::function<void(const QString&, bool)> onChanged, QWidget* parent = nullptr);

  void setTicked(const QStringList& ticked);
  QCheckBox* checkBox(const QString& key) const { return boxes_.value(key); }
  // The boxes in display order (for a tab order).
  QList<QCheckBox*> boxes() const;

  // `selected` with `key` ticked or unticked: a key ticked again goes to the end.
  static QStringList toggled(QStringList selected, const QString& key, bool ticked);

 private:
  QHash<QString, QCheckBox*> boxes_;
  QStringList order_;
  bool updating_ = false;
};
