#pragma once

#include <QAbstractButton>

// One choice of the catalog's filter strip: a rounded chip that shows whether its filter is in
// force. A click reports the choice and never turns the chip off (the owner sets what is
// selected from its state). The label is shown as it is: "&" is a character, not a mnemonic.
class FilterChip : public QAbstractButton {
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
  void nextCheckState() override {}

 private:
  QFont labelFont() const;

  QString label_;
};
