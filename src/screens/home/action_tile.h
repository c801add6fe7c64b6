#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// A quick action: a rounded square in its accent colour with the icon, the label under it.
// Pressing shrinks the square to 92 % and deepens its fill; the action runs on the click.
class ActionTile : public QWidget {
  Q_OBJECT
 public:
  struct Action {
    QString icon;
    QString label;
    QColor accent;
    std::function<void()> onTap;
  };
  explicit ActionTile(Action action, QWidget* parent = nullptr);
  const Action& action() const { return action_; }
  void setLabel(const QString& label);
  // The width the label takes written out whole.
  int labelWidth() const;
  bool isPressed() const { return pressed_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void setPressed(bool pressed);

  Action action_;
  bool pressed_ = false;
  double press_ = 0.0;  // 0 released .. 1 pressed, animated
  QVariantAnimation* anim_ = nullptr;
};
