/*
 * Builds the service form's on/off row. A title and a wrapping subtitle are stacked on the left
 * and take the spare width, with a ToggleSwitch on the right, all over a rounded box in the
 * highest surface-container colour. The switch holds the value, which value() reads. Its toggled
 * signal passes each change to the callback given at construction. The texts stay empty until
 * setTexts is called.
 */
#include "screens/services/service_active_toggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

ServiceActiveToggle::ServiceActiveToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("serviceActiveToggle"));
  title_ = makeLabel(this, "labelLarge");
  title_->setObjectName(QStringLiteral("serviceActiveTitle"));
  subtitle_ = makeLabel(this, "bodySmall", {}, "muted");
  subtitle_->setObjectName(QStringLiteral("serviceActiveSubtitle"));
  subtitle_->setWordWrap(true);
  switch_ = new ToggleSwitch(this);
  switch_->setObjectName(QStringLiteral("serviceActiveSwitch"));
  // Set before the connect, so the starting value never reaches onChanged.
  switch_->setChecked(value);
  // The callback moves into the lambda, and an empty std::function is skipped.
  connect(switch_, &ToggleSwitch::toggled, this, [onChanged = std::move(onChanged)](bool on) {
    if (onChanged) onChanged(on);
  });

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  row->addLayout(texts, 1);
  row->addWidget(switch_);
}

void ServiceActiveToggle::setTexts(const QString& title, const QString& subtitle) {
  title_->setText(title);
  subtitle_->setText(subtitle);
  // Screen readers get the title and subtitle through the switch, which is the control that takes
  // focus.
  switch_->setAccessibleName(title);
  switch_->setAccessibleDescription(subtitle);
}

bool ServiceActiveToggle::value() const { return switch_->isChecked(); }

void ServiceActiveToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colors(this).surfaceContainerHighest);
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}
