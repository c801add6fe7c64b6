#include "screens/shell_style.h"

#include <QHBoxLayout>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QTimer>

#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

namespace ShellStyle {

QColor primary(const QWidget* context) { return colors(context).primary; }
QColor background(const QWidget* context) { return appBackground(context); }
QColor surface(const QWidget* context) { return colors(context).surface; }
QColor onSurface(const QWidget* context) { return colors(context).onSurface; }
QColor onSurfaceVariant(const QWidget* context) { return colors(context).onSurfaceVariant; }
QColor outlineVariant(const QWidget* context) { return colors(context).outlineVariant; }

QString css(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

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

QString ShellStyle::primaryButtonStyle(const QWidget* context) {
  return QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:14px;font-weight:700;"
                        "min-height:50px;}QPushButton:disabled{background:%2;}")
      .arg(css(primary(context)), css(primary(context).lighter(140)));
}

QString ShellStyle::linkButtonStyle(const QWidget* context) {
  return QStringLiteral("QPushButton{border:none;background:transparent;color:%1;font-weight:600;padding:4px;}"
                        "QPushButton:disabled{color:%2;}")
      .arg(css(primary(context)), css(onSurfaceVariant(context)));
}

QHBoxLayout* ShellStyle::promptLinkRow(QWidget* parent, QLabel*& prompt, QPushButton*& link, const QString& linkName) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  prompt = new QLabel(parent);
  prompt->setStyleSheet("color:" + css(onSurfaceVariant(parent)));
  row->addWidget(prompt);
  link = new QPushButton(parent);
  link->setObjectName(linkName);
  link->setStyleSheet(linkButtonStyle(parent));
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
  label->setStyleSheet("color:" + css(primary(parent)) + ";font-size:12px;");
  label->hide();
  return label;
}

void ShellStyle::showError(QLabel* label, const std::optional<QString>& error) {
  label->setText(error.value_or(QString()));
  label->setVisible(error.has_value());
}

QString ShellStyle::fieldStyle(const QWidget* context) {
  return QStringLiteral("QLineEdit{border:1px solid %1;border-radius:12px;padding:0 12px;min-height:46px;}"
                        "QLineEdit:focus{border:2px solid %2;}")
      .arg(css(outlineVariant(context)), css(primary(context)));
}
