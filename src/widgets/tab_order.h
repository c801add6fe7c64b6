#pragma once

#include <QList>
#include <QWidget>

// Puts `widgets` one right after the other in the Tab order, from where the first one stands.
// For controls built after their neighbours (chips made once their categories load): without it
// they join the end of the window's Tab order, behind the floating button and the dock.
inline void chainTabOrder(const QList<QWidget*>& widgets) {
  QWidget* previous = nullptr;
  for (QWidget* w : widgets) {
    if (!w) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

// The controls inside `area` that Tab stops on, in the order they were made.
inline QList<QWidget*> tabStopsIn(const QWidget* area) {
  QList<QWidget*> stops;
  for (QWidget* w : area->findChildren<QWidget*>())
    if (w->focusPolicy() & Qt::TabFocus) stops << w;
  return stops;
}
