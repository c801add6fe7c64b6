/*
 * Builds QLabels that show plain text in one of the theme's text styles, with a tone if one is
 * given. makeLabel creates the label and hands the styling to asPlainTextLabel.
 */
#include "widgets/text_label.h"

#include <QLabel>

#include "theme/style_sheet_builder.h"

QLabel* makeLabel(QWidget* parent, const char* textStyle, const QString& text, const char* tone) {
  auto* label = asPlainTextLabel(new QLabel(parent), textStyle, tone);
  label->setText(text);
  return label;
}

QLabel* asPlainTextLabel(QLabel* label, const char* textStyle, const char* tone) {
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, textStyle);
  if (tone) setTextTone(label, tone);
  return label;
}
