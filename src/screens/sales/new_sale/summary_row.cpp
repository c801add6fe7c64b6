/*
 * Lays out a label and an amount on one row, with the label taking the stretch and the amount
 * right-aligned; both use larger styles when emphasised.
 */
#include "screens/sales/new_sale/summary_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "theme/style_sheet_builder.h"
#include "utils/formatters.h"
#include "widgets/text_label.h"

SummaryRow::SummaryRow(bool emphasised, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  label_ = makeLabel(this, emphasised ? "titleMedium" : "bodyMedium");
  amount_ = makeLabel(this, emphasised ? "titleLarge" : "bodyMedium");
  amount_->setObjectName(QStringLiteral("summaryAmount"));
  amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (!emphasised) setTextTone(label_, "muted");
  row->addWidget(label_, 1);
  row->addWidget(amount_);
  // Starts with a formatted zero, so the amount label is never empty.
  setAmount(0);
}

void SummaryRow::setLabel(const QString& label) { label_->setText(label); }

void SummaryRow::setAmount(double amount) {
  amount_->setText(formatTzs(amount));
  // The accessible name uses the label text at the time of this call, so call setLabel before
  // setAmount.
  setAccessibleName(label_->text() + QStringLiteral(": ") + amount_->text());
}

QString SummaryRow::amountText() const { return amount_->text(); }
