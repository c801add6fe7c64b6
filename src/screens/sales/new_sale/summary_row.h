#pragma once

#include <QWidget>

class QLabel;

// A label and an amount on one line of the cart's summary; the emphasised row (the total)
// is larger and bold.
class SummaryRow : public QWidget {
  Q_OBJECT
 public:
  explicit SummaryRow(bool emphasised, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setAmount(double amount);
  QString amountText() const;

 private:
  QLabel* label_;
  QLabel* amount_;
};
