#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class AppIcon;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTimer;

// Colours and small pieces shared by the start-up, intro and sign-in screens.
namespace ShellStyle {
QColor primary(const QWidget* context);
QColor background(const QWidget* context);
QColor surface(const QWidget* context);
QColor onSurface(const QWidget* context);
QColor onSurfaceVariant(const QWidget* context);
QColor outlineVariant(const QWidget* context);
// Sets a label's font to `pointSize` and `weight`.
void setFont(QLabel* label, qreal pointSize, QFont::Weight weight);
// Hides `edit`'s text and adds the trailing eye that shows and hides it again: the open eye
// while the text is hidden, the crossed-out eye while it shows.
QAction* addPasswordVisibilityToggle(QLineEdit* edit, const QString& objectName);
// Puts icon `name` at the start of `edit`, in the fields' icon column (addFieldLeadingIcon).
AppIcon* addLeadingIcon(QLineEdit* edit, const QString& name);
// A hidden, word-wrapped plain-text label for a field's error, in the primary colour.
QLabel* errorLabel(QWidget* parent, const QString& objectName);
// Shows `error` in `label`, or hides the label when there is none; `field` takes the error
// outline while there is one.
void showError(QLabel* label, const std::optional<QString>& error, QWidget* field = nullptr);
// A centred row of a muted prompt followed by a link, e.g. "New to Zorvek?" "Create a business".
QHBoxLayout* promptLinkRow(QWidget* parent, QLabel*& prompt, QPushButton*& link, const QString& linkName);
}  // namespace ShellStyle
