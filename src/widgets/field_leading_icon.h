#pragma once

#include <QString>

class AppIcon;
class QWidget;

// Puts the icon `name` at the start of a field the style sheet draws (a line field, or a button
// drawn as a field), in the column every field's icon shares (FieldMetrics), centred on the
// field's height and in the muted text colour of the theme in force; the field's text then starts
// in the shared value column. The icon takes no clicks: they reach the field.
//
//   QLineEdit* name = ...;
//   addFieldLeadingIcon(name, QStringLiteral("person"));
AppIcon* addFieldLeadingIcon(QWidget* field, const QString& name);
