#include "theme/app_style.h"

#include <QPen>
#include <QStyleOption>
#include <QTextCharFormat>

#include "theme/theme_controller.h"

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  if (hint == SH_TextControl_FocusIndicatorTextCharFormat) {
    if (auto* answer = qstyleoption_cast<QStyleHintReturnVariant*>(returnData)) {
      QTextCharFormat format;
      format.setProperty(QTextFormat::OutlinePen, QPen(currentAppTheme().colors.onSurface, 2));
      answer->variant = QVariant::fromValue(QTextFormat(format));
      return 1;
    }
  }
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}
