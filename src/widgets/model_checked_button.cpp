#include "widgets/model_checked_button.h"

#include <QAccessibleWidget>
#include <QSignalBlocker>

namespace {

// The button as assistive tools see it: its role (asked each time, since an interface is made and
// kept as soon as the button is named, before a subclass sets the role), its checked state, and
// the actions of a button (a page tab is pressed; a toggle is pressed or toggled, both of which
// only ask, as a click does).
class RoleButtonAccessible : public QAccessibleWidget {
 public:
  explicit RoleButtonAccessible(ModelCheckedButton* button)
      : QAccessibleWidget(button, QAccessible::CheckBox), button_(button) {
    addControllingSignal(QStringLiteral("toggled(bool)"));
  }

  QAccessible::Role role() const override { return button_->accessibleRole().value_or(QAccessible::CheckBox); }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const bool tab = role() == QAccessible::PageTab;
    s.checkable = !tab;
    s.checked = !tab && button_->isChecked();
    s.selectable = tab;
    s.selected = tab && button_->isChecked();
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && button_->accessibleName().isEmpty()) return QString(button_->text()).remove(u'&');
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names;
    if (button_->isEnabled()) {
      if (role() != QAccessible::PageTab) names << toggleAction();
      names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!button_->isEnabled()) return;
    if (action == pressAction())
      button_->click();
    else if (action == toggleAction() && role() != QAccessible::PageTab)
      button_->toggle();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  ModelCheckedButton* button_;
};

QAccessibleInterface* roleButtonFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("ModelCheckedButton")) return nullptr;
  auto* button = qobject_cast<ModelCheckedButton*>(object);
  return button ? new RoleButtonAccessible(button) : nullptr;
}

}  // namespace

ModelCheckedButton::ModelCheckedButton(QWidget* parent) : QAbstractButton(parent) {
  static const bool installed = (QAccessible::installFactory(&roleButtonFactory), true);
  Q_UNUSED(installed);
  setCheckable(true);
  setAutoExclusive(false);
  connect(this, &QAbstractButton::clicked, this, &ModelCheckedButton::requested);
  connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
    if (showing_) return;
    {
      // Flipped from outside (QAbstractButton::toggle): put the model's mark back, then ask.
      const QSignalBlocker quiet(this);
      setChecked(!checked);
    }
    emit requested();
  });
}

void ModelCheckedButton::showChecked(bool checked) {
  const bool changed = checked != isChecked();
  showing_ = true;
  setChecked(checked);
  showing_ = false;
  if (changed && accessibleRole() && QAccessible::isActive()) {
    QAccessible::State state;
    state.checked = true;
    state.selected = true;
    QAccessibleStateChangeEvent event(this, state);
    QAccessible::updateAccessibility(&event);
  }
}
