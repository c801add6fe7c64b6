#pragma once

#include <QWidget>

#include <functional>

#include "models/service_models.h"

class ElidedLabel;
class QLabel;

// One service of the services list: a green dot, the name on one line and the default price.
// `card` draws it as a bordered card (the wide grid), otherwise as a row with a thin line under
// it. With a tap action it takes clicks, Tab focus, Enter and Space; without one it only shows.
class ServiceTile : public QWidget {
  Q_OBJECT
 public:
  ServiceTile(Service service, bool card, std::function<void()> onTap, QWidget* parent = nullptr);

  const Service& service() const { return service_; }
  bool isTappable() const { return bool(onTap_); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Service service_;
  bool card_;
  std::function<void()> onTap_;
  ElidedLabel* name_;
  QLabel* price_;
};
