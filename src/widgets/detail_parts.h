#pragma once

// Small parts the detail pages (order, invoice) stack their cards from.

#include <QFrame>
#include <QVBoxLayout>
#include <QWidget>

#include "theme/style_sheet_builder.h"

// A one-pixel rule between rows, in the theme's divider colour.
inline QFrame* detailDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  setVariant(line, Variant::divider);
  line->setFixedHeight(1);
  return line;
}

// A widget holding a column without margins or spacing; `layout` receives the column.
inline QWidget* detailColumn(QWidget* parent, QVBoxLayout** layout) {
  auto* box = new QWidget(parent);
  *layout = new QVBoxLayout(box);
  (*layout)->setContentsMargins(0, 0, 0, 0);
  (*layout)->setSpacing(0);
  return box;
}
