#pragma once

#include <QAbstractButton>
#include <QString>

#include "widgets/model_checked_button.h"

// A push button in the theme's success colour: filled (the balance card's Pay, the payment
// sheet's submit) or as text (the title bar's Pay), with an optional leading icon.
class SuccessButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { filled, text };
  SuccessButton(Kind kind, QString icon, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Kind kind_;
  QString icon_;
};

// One choice of the payment sheet's method row: outlined; the chosen one drawn in the success
// colour with a thicker border. Asks for its method (`requested`) whatever pressed or toggled
// it; the sheet marks the chosen one with `showChecked`.
class MethodChip : public ModelCheckedButton {
  Q_OBJECT
 public:
  explicit MethodChip(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
};
