#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "models/sales_models.h"

class QLabel;
class QVariantAnimation;
class StatusBadge;

// One customer of the book: avatar letter, name, a contact line and the active badge. When the
// tile may change the customer it opens on a click, and a drag from its end towards its start
// reveals a delete background and asks to delete (the tile springs back; the swipe removes
// nothing itself); the Delete key and the context menu ask the same.
class CustomerTile : public QWidget {
  Q_OBJECT
 public:
  CustomerTile(Customer customer, bool canManage, std::function<void()> onTap, std::function<void()> onDelete,
               QWidget* parent = nullptr);

  const Customer& customer() const { return customer_; }
  // The contact line: the phone, else the e-mail, else "No contact info".
  static QString contactLine(const Customer& customer, const QString& none);
  // How far the drag takes the tile before it asks to delete.
  static constexpr int kSwipeThreshold = 96;
  double swipeOffset() const { return offset_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void relabel();
  void placeContent();
  void springBack();

  Customer customer_;
  bool canManage_;
  std::function<void()> onTap_;
  std::function<void()> onDelete_;
  QWidget* content_;
  QLabel* avatar_;
  QLabel* name_;
  QLabel* contact_;
  StatusBadge* badge_;
  std::optional<QPoint> pressAt_;
  bool dragging_ = false;
  double offset_ = 0.0;  // 0 at rest, negative while dragged towards the start
  QVariantAnimation* spring_ = nullptr;
};
