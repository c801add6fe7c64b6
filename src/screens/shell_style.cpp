/*
 * Implements the shared shell helpers. The colour getters read the current theme for a widget, and
 * the form helpers build and update labels, link rows and line-edit actions. The password toggle
 * keeps its eye icon in step with both the echo mode and theme changes through one repaint lambda.
 */
#include "screens/shell_style.h"

#include <QHBoxLayout>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QTimer>

#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/field_leading_icon.h"
#include "widgets/text_label.h"

namespace ShellStyle {

QColor primary(const QWidget* context) { return colors(context).primary; }
// Unlike the other getters, the background comes from appBackground rather than from a field of
// the colour scheme.
QColor background(const QWidget* context) { return appBackground(context); }
QColor surface(const QWidget* context) { return colors(context).surface; }
QColor onSurface(const QWidget* context) { return colors(context).onSurface; }
QColor onSurfaceVariant(const QWidget* context) { return colors(context).onSurfaceVariant; }
QColor outlineVariant(const QWidget* context) { return colors(context).outlineVariant; }

void setFont(QLabel* label, qreal pointSize, QFont::Weight weight) {
  // Starts from the label's own font so its family and other attributes stay; only the size and
  // weight change.
  QFont font = label->font();
  font.setPointSizeF(pointSize);
  font.setWeight(weight);
  label->setFont(font);
}

QAction* addPasswordVisibilityToggle(QLineEdit* edit, const QString& objectName) {
  edit->setEchoMode(QLineEdit::Password);
  auto* eye = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
  eye->setObjectName(objectName);
  // Reads the echo mode each time it runs, so the icon is right whether a theme change or a toggle
  // calls it.
  const auto paint = [edit, eye] {
    const bool hidden = edit->echoMode() == QLineEdit::Password;
    eye->setIcon(AppIcons::icon(hidden ? "visibility" : "visibility_off", onSurfaceVariant(edit), 20));
  };
  // Repaints with the theme so the icon colour follows onSurfaceVariant.
  followTheme(edit, paint);
  // The connection's context is the edit, so it ends with the edit. The painter runs after the
  // switch because the new mode decides the icon.
  QObject::connect(eye, &QAction::triggered, edit, [edit, paint] {
    edit->setEchoMode(edit->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    paint();
  });
  return eye;
}

AppIcon* addLeadingIcon(QLineEdit* edit, const QString& name) { return addFieldLeadingIcon(edit, name); }

}  // namespace ShellStyle

// The stretches on both sides centre the pair. The prompt and link are handed back through the
// reference parameters for the caller to label. The returned layout has no parent, so the caller
// must install it.
QHBoxLayout* ShellStyle::promptLinkRow(QWidget* parent, QLabel*& prompt, QPushButton*& link, const QString& linkName) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  prompt = new QLabel(parent);
  setTextTone(prompt, "muted");
  row->addWidget(prompt);
  link = new QPushButton(parent);
  link->setObjectName(linkName);
  setVariant(link, Variant::link);
  link->setCursor(Qt::PointingHandCursor);
  row->addWidget(link);
  row->addStretch();
  return row;
}

QLabel* ShellStyle::errorLabel(QWidget* parent, const QString& objectName) {
  // Uses the error tone and stays hidden until showError gives it text.
  QLabel* label = makeLabel(parent, "bodySmall", {}, "error");
  label->setObjectName(objectName);
  label->setWordWrap(true);
  label->hide();
  return label;
}

void ShellStyle::showError(QLabel* label, const std::optional<QString>& error, QWidget* field) {
  // An absent error clears the text as well as hiding the label, so no stale message is left for
  // the next show.
  label->setText(error.value_or(QString()));
  label->setVisible(error.has_value());
  if (field) setFieldError(field, error.has_value());
}
