/*
 * Adds a themed, click-through icon as a child of a field and keeps it placed: a placer owned by
 * the field watches its resizes and moves the icon to the shared inset, centred vertically.
 */
#include "widgets/field_leading_icon.h"

#include <QEvent>
#include <QWidget>

#include "theme/field_metrics.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"

namespace {

// Keeps the icon in the icon column, centred on the field's height, as the field is resized.
class LeadingIconPlacer : public QObject {
 public:
  LeadingIconPlacer(QWidget* field, AppIcon* icon) : QObject(field), icon_(icon) {
    field->installEventFilter(this);
    place(field);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) place(static_cast<QWidget*>(watched));
    // The base filter answers false, so the field still handles its own resize.
    return QObject::eventFilter(watched, event);
  }

 private:
  void place(const QWidget* field) {
    // A field 48 high with an icon 24 high puts the icon's top at 12.
    icon_->move(FieldMetrics::iconInset, (field->height() - icon_->height()) / 2);
  }

  AppIcon* icon_;
};

}  // namespace

AppIcon* addFieldLeadingIcon(QWidget* field, const QString& name) {
  auto* icon = new AppIcon(name, FieldMetrics::iconSize, field);
  icon->setObjectName(QStringLiteral("fieldLeadingIcon"));
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  followTheme(icon, [icon] { icon->setColor(colors(icon).onSurfaceVariant); });
  new LeadingIconPlacer(field, icon);
  setLeadingIconRoom(field, true);
  return icon;
}
