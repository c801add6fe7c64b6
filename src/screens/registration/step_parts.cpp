/*
 * Builds pieces the wizard's steps share: a field label, the prominent main button and its text
 * and icon, and reveal, which shows or hides a field either at once or by animating its
 * maximumHeight between 0 and its size hint.
 */
#include "screens/registration/step_parts.h"

#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>

#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/busy_button.h"
#include "widgets/motion/motion.h"
#include "widgets/text_label.h"

namespace StepParts {

namespace {
constexpr std::chrono::milliseconds kReveal{300};
}

QLabel* label(QWidget* parent, const QString& text) { return makeLabel(parent, "titleSmall", text); }

BusyButton* mainButton(QWidget* parent, const QString& objectName) {
  auto* button = new BusyButton(parent);
  button->setObjectName(objectName);
  setVariant(button, Variant::prominent);
  button->setMinimumHeight(52);
  return button;
}

void setMainButton(BusyButton* button, const QString& text, const QString& icon) {
  button->setLabel(text);
  button->setAccessibleName(text);
  followTheme(button, [button, icon] { button->setIcon(AppIcons::icon(icon, colors(button).onPrimary, 18)); });
}

void reveal(QWidget* field, bool shown, bool animate) {
  // A reveal still running on this field is found by its object name and stopped, so its finished
  // handler cannot later undo the newer choice.
  auto* running = field->findChild<QPropertyAnimation*>(QStringLiteral("revealAnimation"), Qt::FindDirectChildrenOnly);
  if (running) {
    running->stop();
    running->deleteLater();
  }
  if (!animate || Motion::instant()) {
    // The cap is lifted even on the instant path, so a height left by an earlier shrink does not
    // clip the field.
    field->setMaximumHeight(QWIDGETSIZE_MAX);
    field->setVisible(shown);
    return;
  }
  // Growing ends at the size hint; shrinking starts from the current height.
  const int full = field->sizeHint().height();
  auto* grow = new QPropertyAnimation(field, "maximumHeight", field);
  grow->setObjectName(QStringLiteral("revealAnimation"));
  grow->setDuration(Motion::ms(kReveal));
  grow->setEasingCurve(QEasingCurve::InOutCubic);
  grow->setStartValue(shown ? 0 : field->height());
  grow->setEndValue(shown ? full : 0);
  QPointer<QWidget> guard(field);
  QObject::connect(grow, &QPropertyAnimation::finished, field, [guard, shown] {
    if (!guard) return;
    // After the animation the cap is lifted again so the field can later resize freely, then the
    // field takes its final visibility.
    guard->setMaximumHeight(QWIDGETSIZE_MAX);
    guard->setVisible(shown);
  });
  // Visible even when hiding, so the shrink is seen before finished hides it.
  field->setVisible(true);
  grow->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace StepParts
