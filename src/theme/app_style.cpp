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
      // The outline is stroked on the link's own box and its outer half falls outside the
      // painted line: 4 px shows as the 2 px ring (2 px showed as a 1 px box).
      format.setProperty(QTextFormat::OutlinePen, QPen(currentAppTheme().colors.onSurface, 4));
      answer->variant = QVariant::fromValue(QTextFormat(format));
      return 1;
    }
  }
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}
