/*
 * Builds the permission check boxes from permissionGroups() and keeps them in step with a list of
 * keys held by the owner. The constructor makes one outlined card per group and one box per
 * option, and records each box by key in boxes_ and in display order in order_. A toggle reports
 * the key and its state through onChanged. setTicked pushes a new list back in with updating_
 * raised. toggled derives the next list from one change.
 */
#include "screens/staff/permission_picker.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "constants/permissions.h"
#include "theme/style_sheet_builder.h"
#include "widgets/text_label.h"

PermissionPicker::PermissionPicker(QStringList ticked, std::function<void(const QString&, bool)> onChanged,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("permissionPicker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (const PermissionGroup& group : permissionGroups()) {
    auto* card = new QFrame(this);
    setVariant(card, Variant::outlinedBox);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(6);
    rows->addWidget(makeLabel(card, "labelLarge", group.title));
    for (const PermissionOption& option : group.options) {
      // "&" would mark a shortcut letter in a button's text: shown as itself.
      auto* box = new QCheckBox(QString(option.label).replace(QLatin1Char('&'), QStringLiteral("&&")), card);
      box->setObjectName(QStringLiteral("permission:") + option.key);
      box->setAccessibleName(option.label);
      box->setChecked(ticked.contains(option.key));
      // `toggled`, not `clicked`: assistive technology toggles without a click.
      connect(box, &QCheckBox::toggled, this, [this, key = option.key, onChanged](bool on) {
        // updating_ stops echoes: the setChecked calls in setTicked fire toggled too, and without
        // the flag each would be reported back to the owner as a change.
        if (!updating_ && onChanged) onChanged(key, on);
      });
      rows->addWidget(box);
      // boxes_ is a hash with no order, so order_ keeps the display order that boxes() walks.
      boxes_.insert(option.key, box);
      order_ << option.key;
    }
    column->addWidget(card);
  }
}

void PermissionPicker::setTicked(const QStringList& ticked) {
  updating_ = true;
  // Each box is set from membership alone, so a box whose key is missing from `ticked` is
  // unticked, and listed keys with no box are ignored.
  for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it) it.value()->setChecked(ticked.contains(it.key()));
  updating_ = false;
}

QList<QCheckBox*> PermissionPicker::boxes() const {
  QList<QCheckBox*> list;
  for (const QString& key : order_) list << boxes_.value(key);
  return list;
}

QStringList PermissionPicker::toggled(QStringList selected, const QString& key, bool ticked) {
  // Example: (a, b, c) with b ticked gives (a, c, b). removeAll first drops every copy of the key,
  // so it appears at most once, then a tick appends it. An untick just leaves it removed.
  selected.removeAll(key);
  if (ticked) selected << key;
  return selected;
}
