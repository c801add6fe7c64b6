#pragma once

#include <QColor>
#include <QString>

#include <functional>

#include "widgets/model_checked_button.h"

// One choice of a small group (the sale type, the payment method): a rounded box with an
// optional icon and a label. The chosen one is drawn as the theme draws a chosen option in its
// accent (ChosenLook: tint, line, and a label that reads on the tint), in a bolder weight. A
// click, Space, Return, Enter or an assistive tool's press or toggle asks for it (`requested`);
// the owner shows what is chosen with `showChecked`, so the mark never differs from the choice
// that will be saved.
class ChoiceChip : public ModelCheckedButton {
  Q_OBJECT
 public:
  // `accent` is asked at every paint, so it follows the theme.
  ChoiceChip(QString icon, std::function<QColor(const QWidget*)> accent, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFont labelFont() const;

  QString icon_;
  std::function<QColor(const QWidget*)> accent_;
};
