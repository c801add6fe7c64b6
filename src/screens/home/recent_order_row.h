#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "models/sales_models.h"

class QLabel;

// One recent order: status dot, customer and total, number and time, status icon.
class RecentOrderRow : public QWidget {
  Q_OBJECT
 public:
  RecentOrderRow(const SaleOrder& order, bool swahili, std::function<void()> onTap, QWidget* parent = nullptr);
  QString titleText() const;
  QString subtitleText() const;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> onTap_;
  QLabel* title_;
  QLabel* subtitle_;
};
