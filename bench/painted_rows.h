#pragma once

// How many rows a list lays out in its visible area, for the benches' checks that a screen or its
// floor showed what it read: a model that holds rows while the view lays none out painted nothing.
//
//   requireWork(state, paintedRows(*view) >= 10, "the list shows its rows");

#include <QAbstractItemModel>
#include <QAbstractItemView>

inline int paintedRows(const QAbstractItemView& view) {
  const QAbstractItemModel* model = view.model();
  if (!model || !view.isVisible()) return 0;
  const QRect area = view.viewport()->rect();
  int shown = 0;
  for (int row = 0; row < model->rowCount(); ++row) {
    const QRect rect = view.visualRect(model->index(row, 0));
    if (rect.top() > area.bottom()) break;
    if (rect.isValid() && rect.intersects(area)) ++shown;
  }
  return shown;
}
