#pragma once

#include "widgets/model_checked_button.h"

// One choice of the catalog's filter strip: a rounded chip that shows whether its filter is in
// force. A click, a key or an assistive tool's press or toggle reports the choice (`requested`)
// and never turns the chip on or off by itself: the owner marks what is selected from its state.
// The label is shown as it is: "&" is a character, not a mnemonic.
class FilterChip : public ModelCheckedButton {
  Q_OBJECT
 public:
  explicit FilterChip(const QString& label, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  QString label() const { return label_; }
  void setSelected(bool selected);
  bool isSelected() const { return isChecked(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFont labelFont() const;

  QString label_;
};
