#pragma once

#include <QString>

class BusyButton;
class QLabel;
class QWidget;

// Small pieces the wizard's steps share.
namespace StepParts {

// A field's label above it, in the small bold title style.
QLabel* label(QWidget* parent, const QString& text = {});
// The step's main button: prominent, 52 high, with a spinner while busy.
BusyButton* mainButton(QWidget* parent, const QString& objectName);
void setMainButton(BusyButton* button, const QString& text, const QString& icon);
// Shows or hides an optional field; `animate` grows or shrinks it over 300 ms.
void reveal(QWidget* field, bool shown, bool animate);

}  // namespace StepParts
