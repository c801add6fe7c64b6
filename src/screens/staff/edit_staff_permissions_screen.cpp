#include "screens/staff/edit_staff_permissions_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "constants/permissions.h"
#include "platform/provider_container.h"
#include "providers/staff_provider.h"
#include "router/router_provider.h"
#include "screens/staff/permission_picker.h"
#include "theme/style_sheet_builder.h"
#include "widgets/routed_page.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"

namespace {
// The member's keys that the catalogue offers, in the member's order: the boxes show those, and
// saving sends exactly what the boxes show.
QStringList catalogueKeys(const QStringList& keys) {
  const QStringList offered = permissionKeys();
  QStringList kept;
  for (const QString& key : keys)
    if (offered.contains(key) && !kept.contains(key)) kept << key;
  return kept;
}
}  // namespace

EditStaffPermissionsScreen::EditStaffPermissionsScreen(ProviderContainer& container, StaffUser member,
                                                       QWidget* parent)
    : Page(container, {.name = QStringLiteral("staffPermissions"), .maxWidth = 900}, parent),
      staff_(makeStaffNotifier(container)),
      member_(std::move(member)),
      selected_(catalogueKeys(member_.permissions)) {
  setTitle(member_.name + QStringLiteral(" — Permissions"));
  save_ = new QPushButton(QStringLiteral("Save"));
  save_->setObjectName(QStringLiteral("staffPermissionsSave"));
  save_->setAccessibleName(save_->text());
  save_->setCursor(Qt::PointingHandCursor);
  setVariant(save_, Variant::toneTextPrimary);
  connect(save_, &QPushButton::clicked, this, &EditStaffPermissionsScreen::save);
  addAction(save_);

  QLabel* intro = makeLabel(body()->parentWidget(), "bodyMedium",
                            QStringLiteral("Toggle which features this staff member can access."), "muted");
  intro->setWordWrap(true);
  body()->addWidget(intro);
  picker_ = new PermissionPicker(
      selected_,
      [this](const QString& key, bool on) { selected_ = PermissionPicker::toggled(selected_, key, on); },
      body()->parentWidget());
  body()->addWidget(picker_);
  body()->addStretch(1);
  const QList<QCheckBox*> boxes = picker_->boxes();
  if (!boxes.isEmpty()) setFocusProxy(boxes.first());
}

void EditStaffPermissionsScreen::save() {
  std::shared_ptr<StaffNotifier> staff = staff_;
  const QString id = member_.id;
  const QStringList keys = selected_;
  runAction(
      this, ActionBusy::hiding(save_).and_(ActionBusy::of(this)),
      [staff, id, keys] { return staff->updatePermissions(id, keys); },
      [this] {
        ProviderContainer& c = container();
        if (RoutedPage::isTop(c, this))
          c.read(routerProvider).pop(true);
        else
          leave();
      });
}
