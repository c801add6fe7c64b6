#include "screens/expenses/expenses_tab.h"

#include <QVBoxLayout>

#include "screens/placeholder_page.h"

namespace {
// The expense list screen; a named page until that screen is part of the application.
QWidget* buildExpenseList(ProviderContainer&, QWidget* parent) {
  return new PlaceholderPage(QStringLiteral("ExpenseListScreen"), {}, parent);
}
}  // namespace

ExpensesTab::ExpensesTab(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("expensesTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = buildExpenseList(container, this);
  layout->addWidget(list_);
}
