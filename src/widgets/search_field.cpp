#include "widgets/search_field.h"

#include <QAction>
#include <QLineEdit>

#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

// Adds a leading magnifier and a trailing clear action to `edit`, gives both icons from the theme,
// and keeps the clear action visible only while there is text.
QAction* addSearchDecorations(QLineEdit* edit, const QString& clearObjectName) {
  QAction* magnifier = edit->addAction(QIcon(), QLineEdit::LeadingPosition);
  QAction* clear = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
  clear->setObjectName(clearObjectName);
  // Text already in the field fires no textChanged, so the first visibility is set here.
  clear->setVisible(!edit->text().isEmpty());
  // Both icons are made in the lambda handed to followTheme, at 20 px in the onSurfaceVariant
  // colour.
  followTheme(edit, [edit, magnifier, clear] {
    const QColor ink = colors(edit).onSurfaceVariant;
    magnifier->setIcon(AppIcons::icon(QStringLiteral("search"), ink, 20));
    clear->setIcon(AppIcons::icon(QStringLiteral("close"), ink, 20));
  });
  // The action is the connection's context, so the connection ends with it.
  QObject::connect(edit, &QLineEdit::textChanged, clear,
                   [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
  return clear;
}
