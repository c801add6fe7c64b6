#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

// One choice of a small group (the sale type, the payment method): a rounded box with an
// optional icon and a label. The chosen one is tinted and outlined in its accent colour, with
// a thicker line and a bolder label. Checkable; Space, Return and Enter choose it.
class ChoiceChip : public QAbstractButton {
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
