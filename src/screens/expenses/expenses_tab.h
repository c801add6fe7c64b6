#pragma once

#include <QWidget>

class ProviderContainer;

// The main layout's expenses tab: the expense list and nothing else (it brings its own loading
// and actions).
class ExpensesTab : public QWidget {
  Q_OBJECT
 public:
  explicit ExpensesTab(ProviderContainer& container, QWidget* parent = nullptr);

  QWidget* list() const { return list_; }

 private:
  QWidget* list_;
};
