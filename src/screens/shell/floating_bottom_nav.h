#pragma once

#include <QList>
#include <QWidget>

#include <functional>

#include "screens/shell/floating_nav_destination.h"

class FloatingNavItem;
class QHBoxLayout;

// The rounded, translucent dock that floats over the bottom of the content: one item per
// destination, each an equal share of the width. Holds no navigation state of its own.
// Its shadow is a companion widget under it in the same parent, transparent to the mouse, so
// the content just above the dock stays clickable.
class FloatingBottomNav : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBarHeight = 72;

  explicit FloatingBottomNav(QWidget* parent = nullptr);

  void setModel(int selectedIndex, QList<FloatingNavDestination> destinations, std::function<void(int)> onSelect);
  int selectedIndex() const { return selected_; }

  QSize sizeHint() const override { return {580, kBarHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // A tap on the item at `position`; the selected one does nothing.
  void select(int position);

  int selected_ = 0;
  QList<FloatingNavDestination> destinations_;
  std::function<void(int)> onSelect_;
  QHBoxLayout* row_;
  QList<FloatingNavItem*> items_;
  QWidget* shadow_ = nullptr;
};
