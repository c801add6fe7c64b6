#include "widgets/model_checked_button.h"

#include <QSignalBlocker>

ModelCheckedButton::ModelCheckedButton(QWidget* parent) : QAbstractButton(parent) {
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
  showing_ = true;
  setChecked(checked);
  showing_ = false;
}
