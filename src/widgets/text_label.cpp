#include "widgets/text_label.h"

#include <QLabel>

#include "theme/style_sheet_builder.h"

QLabel* makeLabel(QWidget* parent, const char* textStyle, const QString& text, const char* tone) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  setTextStyle(label, textStyle);
  if (tone) setTextTone(label, tone);
  return label;
}
