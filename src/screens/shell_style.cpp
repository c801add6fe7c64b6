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

namespace ShellStyle {

QColor primary(const QWidget* context) { return colors(context).primary; }
QColor background(const QWidget* context) { return appBackground(context); }
QColor surface(const QWidget* context) { return colors(context).surface; }
QColor onSurface(const QWidget* context) { return colors(context).onSurface; }
QColor onSurfaceVariant(const QWidget* context) { return colors(context).onSurfaceVariant; }
QColor outlineVariant(const QWidget* context) { return colors(context).outlineVariant; }

void setFont(QLabel* label, qreal pointSize, QFont::Weight weight) {
  QFont font = label->font();
  font.setPointSizeF(pointSize);
  font.setWeight(weight);
  label->setFont(font);
}

QAction* addPasswordVisibilityToggle(QLineEdit* edit, const QString& objectName) {
  edit->setEchoMode(QLineEdit::Password);
  auto* eye = edit->addAction(AppIcons::icon("visibility", onSurfaceVariant(edit), 20), QLineEdit::TrailingPosition);
  eye->setObjectName(objectName);
  QObject::connect(eye, &QAction::triggered, edit, [edit, eye] {
    const bool hidden = edit->echoMode() == QLineEdit::Password;
    edit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    eye->setIcon(AppIcons::icon(hidden ? "visibility_off" : "visibility", onSurfaceVariant(edit), 20));
  });
  return eye;
}

}  // namespace ShellStyle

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
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, "bodySmall");
  setTextTone(label, "primary");
  label->hide();
  return label;
}

void ShellStyle::showError(QLabel* label, const std::optional<QString>& error) {
  label->setText(error.value_or(QString()));
  label->setVisible(error.has_value());
}
