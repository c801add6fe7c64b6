#pragma once

#include <QProxyStyle>

// The platform's style under the style sheet, but for what a style sheet cannot reach: a link in a
// sentence (a label or a text view) reached with Tab is ringed as a focused button is, 2 px in the
// theme's text colour, instead of the style's faint dotted box.
class AppStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};
