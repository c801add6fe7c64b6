#pragma once

#include <QVBoxLayout>
#include <QWidget>

// Wraps a form. On a touch screen a tap beside the fields closes the on-screen keyboard; a
// desktop has none, so here it only holds its child (kept so forms read the same everywhere).
class DismissKeyboardOnTap : public QWidget {
  Q_OBJECT
 public:
  explicit DismissKeyboardOnTap(QWidget* child, QWidget* parent = nullptr) : QWidget(parent), child_(child) {
    setObjectName("dismissKeyboardOnTap");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
  }
  QWidget* child() const { return child_; }

 private:
  QWidget* child_;
};
