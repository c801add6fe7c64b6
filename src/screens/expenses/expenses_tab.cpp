/*
 * Builds the expenses tab as a single margin-free column holding one ExpenseListScreen, made by
 * the local builder, and keeps a pointer to it so list() can return it.
 */
#include "screens/expenses/expenses_tab.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "screens/expenses/expense_list_screen.h"

namespace {
QWidget* buildExpenseList(ProviderContainer& container, QWidget* parent) {
  return new ExpenseListScreen(container, parent);
}
}  // namespace

ExpensesTab::ExpensesTab(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("expensesTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = buildExpenseList(container, this);
  layout->addWidget(list_);
}
