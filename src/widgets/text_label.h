#pragma once

// The one label factory of the pages: plain text always (a name a person typed, a server's
// message or a file's field is never read as markup), in one of the theme's text styles and,
// when given, one of its tones.
//
//   QLabel* name = makeLabel(row, "titleMedium", customer.name);
//   QLabel* hint = makeLabel(row, "bodySmall", {}, "muted");

#include <QString>

class QLabel;
class QWidget;

QLabel* makeLabel(QWidget* parent, const char* textStyle = "bodyMedium", const QString& text = {},
                  const char* tone = nullptr);

// The same for a label built otherwise (a QLabel subclass that paints itself): plain text, the
// text style and the tone. Answers the label.
//
//   StockPill(...) : QLabel(parent) { asPlainTextLabel(this, "pill"); }
QLabel* asPlainTextLabel(QLabel* label, const char* textStyle, const char* tone = nullptr);
