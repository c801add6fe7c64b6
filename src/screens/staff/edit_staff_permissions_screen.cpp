/*
 * Builds the permission editor from a member record. memberKeys splits the member's keys into the
 * catalogue ones, which seed the picker and selected_, and the others, which are shown read-only
 * in a card. Each tick goes through PermissionPicker::toggled into selected_. save sends
 * keysToSave through the staff notifier under runAction, and on success pops the route with true
 * when this page is on top, or else leaves.
 */
#include "screens/staff/edit_staff_permissions_screen.h"

#include <QCheckBox>
#include <QFrame>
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

// The member's keys, each once, in the member's order: those the catalogue offers (`offered`),
// which the boxes show, or the others, which the editor cannot grant or take away.
QStringList memberKeys(const QStringList& keys, bool offered) {
  const QStringList catalogue = permissionKeys();
  QStringList kept;
  for (const QString& key : keys)
    if (catalogue.contains(key) == offered && !key.isEmpty() && !kept.contains(key)) kept << key;
  return kept;
}

// A key as a line: a server's text may be any length.
QString shownKey(const QString& key) {
  constexpr int kLongest = 120;
  // Keys over 120 characters are cut to 120 and end with an ellipsis; the full key stays as the
  // accessible name.
  return key.size() <= kLongest ? key : key.left(kLongest) + QChar(0x2026);
}

// The keys outside the catalogue, in a card like the picker's groups, as plain lines.
QWidget* otherKeysCard(const QStringList& keys, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("staffOtherPermissions"));
  setVariant(card, Variant::outlinedBox);
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(16, 12, 16, 12);
  rows->setSpacing(6);
  rows->addWidget(makeLabel(card, "labelLarge", QStringLiteral("Other permissions")));
  QLabel* note = makeLabel(card, "bodySmall", QStringLiteral("Granted elsewhere. Saving keeps them as they are."),
                           "muted");
  note->setWordWrap(true);
  rows->addWidget(note);
  for (const QString& key : keys) {
    QLabel* line = makeLabel(card, "bodyMedium", shownKey(key));
    line->setObjectName(QStringLiteral("otherPermission"));
    line->setAccessibleName(key);
    rows->addWidget(line);
  }
  return card;
}

}  // namespace

EditStaffPermissionsScreen::EditStaffPermissionsScreen(ProviderContainer& container, StaffUser member,
                                                       QWidget* parent)
    : Page(container, {.name = QStringLiteral("staffPermissions"), .maxWidth = 900}, parent),
      staff_(container.read(staffProvider)),
      member_(std::move(member)),
      selected_(memberKeys(member_.permissions, true)),
      otherKeys_(memberKeys(member_.permissions, false)) {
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
  if (!otherKeys_.isEmpty()) body()->addWidget(otherKeysCard(otherKeys_, body()->parentWidget()));
  body()->addStretch(1);
  const QList<QCheckBox*> boxes = picker_->boxes();
  // The page's focus goes to the first box; with no boxes the page keeps its own focus.
  if (!boxes.isEmpty()) setFocusProxy(boxes.first());
}

void EditStaffPermissionsScreen::save() {
  // The request lambda gets its own copies rather than reading from the page.
  std::shared_ptr<StaffNotifier> staff = staff_;
  const QString id = member_.id;
  const QStringList keys = keysToSave();
  runAction(
      this, ActionBusy::hiding(save_).and_(ActionBusy::of(this)),
      [staff, id, keys] { return staff->updatePermissions(id, keys); },
      [this] {
        ProviderContainer& c = container();
        // The router is popped only when this page is its top, so no other page gets closed;
        // otherwise the page leaves by itself.
        if (RoutedPage::isTop(c, this))
          c.read(routerProvider).pop(true);
        else
          leave();
      });
}
