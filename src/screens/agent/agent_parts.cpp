/*
 * Shared building blocks for the agent's multi-step flows. ChoiceChip is a painted checkable
 * button, and ContactChoice pairs two chips with a phone and an e-mail field, keeping exactly one
 * field visible and validating only that one. Free functions build a step's column, its labels,
 * button and fields, and wire Enter across fields to a submit button. doneMark draws a themed
 * check circle, and showOnly switches which step widget is visible, cross-fading when the host is
 * on screen.
 */
#include "screens/agent/agent_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "screens/shell_style.h"
#include "theme/app_semantic_colors.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/tanzania_phone.h"
#include "widgets/app_icons.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/motion/cross_fade.h"
#include "widgets/motion/motion.h"
#include "widgets/text_label.h"

namespace agent_parts {

ChoiceChip::ChoiceChip(const QString& objectName, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(objectName);
  setCheckable(true);
  // Each chip is checkable on its own; ContactChoice::show sets both chips' checked states, so
  // exclusivity comes from there.
  setAutoExclusive(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
}

void ChoiceChip::setLabel(const QString& label) {
  setText(label);
  setAccessibleName(label);
  updateGeometry();
  update();
}

// Expanding horizontally, so 120 is a minimum width hint; two chips in a row share the width
// equally.
QSize ChoiceChip::sizeHint() const { return {120, 44}; }

void ChoiceChip::keyPressEvent(QKeyEvent* event) {
  // Return and Enter choose the chip; every other key, Space included, goes to QAbstractButton.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool chosen = isChecked();
  // Border width: 2 when focused, 1.5 when chosen, 1 otherwise; focus wins over chosen.
  const double line = hasFocus() ? 2.0 : chosen ? 1.5 : 1.0;
  QPainterPath box;
  // The rectangle is inset by half the pen width so the stroke stays inside the widget, e.g. 1 px
  // for a 2 px focus border.
  box.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 10, 10);
  QColor fill = chosen ? c.primaryContainer : c.surface;
  // The hover tint only applies to an unchosen chip.
  if (underMouse() && !chosen) fill = c.surfaceContainerLow;
  p.fillPath(box, fill);
  p.setPen(QPen(chosen || hasFocus() ? c.primary : c.outline, line));
  p.drawPath(box);
  p.setFont(AppTextStyle{14, 600, 0, 1.2}.font());
  p.setPen(chosen ? c.onPrimaryContainer : c.onSurface);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
             p.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 16));
}

ContactChoice::ContactChoice(QWidget* step, QVBoxLayout* column, const Names& names,
                             std::function<void(ContactKind)> chosen)
    : phoneChip_(new ChoiceChip(names.phoneChip, step)),
      emailChip_(new ChoiceChip(names.emailChip, step)),
      phone_(phoneField(names.phoneField, step)),
      email_(emailField(names.emailField, step)) {
  auto* chips = new QHBoxLayout;
  chips->setSpacing(12);
  chips->addWidget(phoneChip_, 1);
  chips->addWidget(emailChip_, 1);
  column->addLayout(chips);
  column->addWidget(phone_);
  column->addWidget(email_);
  // The lambda captures this, so the ContactChoice must outlive its chips for their clicks to be
  // safe.
  const auto choose = [this, chosen = std::move(chosen)](ContactKind kind) {
    show(kind);
    if (chosen) chosen(kind);
  };
  QObject::connect(phoneChip_, &QAbstractButton::clicked, phoneChip_, [choose] { choose(ContactKind::phone); });
  QObject::connect(emailChip_, &QAbstractButton::clicked, emailChip_, [choose] { choose(ContactKind::email); });
  // The phone field is shown first, without calling `chosen`, which runs only on a click.
  show(ContactKind::phone);
}

void ContactChoice::show(ContactKind kind) {
  kind_ = kind;
  phoneChip_->setChecked(kind == ContactKind::phone);
  emailChip_->setChecked(kind == ContactKind::email);
  phone_->setVisible(kind == ContactKind::phone);
  email_->setVisible(kind == ContactKind::email);
  // Both errors are cleared so a message from the other kind doesn't reappear when switching back.
  phone_->setError({});
  email_->setError({});
}

void ContactChoice::relabel(const AppLocalizations& l) {
  phoneChip_->setLabel(l.text("Phone", "Simu"));
  emailChip_->setLabel(l.text("Email", "Barua pepe"));
}

bool ContactChoice::validate() {
  const bool ok = normalised().has_value();
  if (kind_ == ContactKind::phone) {
    // The error messages are English only, unlike the chip labels.
    phone_->setError(ok ? QString() : QStringLiteral("Enter a valid Tanzanian mobile number"));
  } else {
    email_->setError(ok ? QString() : QStringLiteral("Enter a valid email"));
  }
  return ok;
}

std::optional<QString> ContactChoice::normalised() const {
  if (kind_ == ContactKind::phone) return TanzaniaPhone::tryNormalize(phone_->text());
  if (!looksLikeEmail(email_->text())) return std::nullopt;
  return normalisedEmail(email_->text());
}

void ContactChoice::enterPresses(QAbstractButton* button) {
  // Each call wires one field with no next field, so Enter in either field clicks `button` when it
  // is enabled.
  enterStepsThrough({phone_->lineEdit()}, button);
  enterStepsThrough({email_->lineEdit()}, button);
}

// Returns the step widget, and hands back its layout through `column` for the caller to fill.
QWidget* stepColumn(QWidget* parent, const QString& name, QVBoxLayout*& column) {
  auto* step = new QWidget(parent);
  step->setObjectName(name);
  column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  return step;
}

namespace {

QLabel* stepLabel(QWidget* parent, const char* style, const char* tone, const char* name, bool centred) {
  QLabel* label = makeLabel(parent, style, {}, tone);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  // Non-centred labels align left and are vertically centred.
  label->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

}  // namespace

QLabel* stepHeadline(QWidget* parent, bool centred) {
  return stepLabel(parent, "titleLarge", nullptr, "agentStepHeadline", centred);
}

QLabel* stepText(QWidget* parent, bool centred) { return stepLabel(parent, "bodyMedium", "muted", "agentStepText", centred); }

BusyButton* stepButton(QWidget* parent, const QString& name) {
  auto* button = new BusyButton(parent);
  button->setObjectName(name);
  setVariant(button, Variant::prominent);
  return button;
}

FormField* phoneField(const QString& objectName, QWidget* parent) {
  FormField* field = FormField::line(objectName, parent, QStringLiteral("phone"));
  field->setCaption(QStringLiteral("0712 345 678"));
  field->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  return field;
}

FormField* emailField(const QString& objectName, QWidget* parent) {
  FormField* field = FormField::line(objectName, parent, QStringLiteral("email"));
  field->setCaption(QStringLiteral("owner@example.co.tz"));
  field->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
  return field;
}

FormField* passwordField(const QString& objectName, QWidget* parent) {
  FormField* field = FormField::line(objectName, parent, QStringLiteral("lock_outline"));
  QString eyeName = objectName;
  // Every "Field" is removed from the name, e.g. "agentPasswordField" gives the eye button
  // "agentPasswordVisibility".
  eyeName.replace(QStringLiteral("Field"), QString());
  ShellStyle::addPasswordVisibilityToggle(field->lineEdit(), eyeName + QStringLiteral("Visibility"));
  return field;
}

QString normalisedEmail(const QString& text) { return text.trimmed().toLower(); }

bool looksLikeEmail(const QString& text) {
  const QString trimmed = text.trimmed();
  return !trimmed.isEmpty() && trimmed.contains(QLatin1Char('@'));
}

void enterStepsThrough(const QList<QLineEdit*>& fields, QAbstractButton* button) {
  for (int i = 0; i < fields.size(); ++i) {
    // For fields a, b, c: Enter in a focuses b, Enter in b focuses c, and Enter in c clicks the
    // button.
    QLineEdit* next = i + 1 < fields.size() ? fields[i + 1] : nullptr;
    QObject::connect(fields[i], &QLineEdit::returnPressed, fields[i], [next, button] {
      if (next) {
        next->setFocus(Qt::TabFocusReason);
      } else if (button && button->isEnabled()) {
        button->click();
      }
    });
  }
}

QLabel* doneMark(QWidget* parent) {
  auto* circle = new QLabel(parent);
  circle->setObjectName(QStringLiteral("agentDoneMark"));
  circle->setFixedSize(72, 72);
  circle->setAlignment(Qt::AlignCenter);
  // A success, so in the success colours: the primary red read as a failure.
  followTheme(circle, [circle] {
    const auto& s = semanticColors(circle);
    // The pixmap is drawn at the device pixel ratio so the circle stays sharp on high-density
    // screens.
    const qreal dpr = circle->devicePixelRatioF();
    QPixmap picture(QSize(72, 72) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.successContainer);
    p.drawEllipse(QRectF(0, 0, 72, 72));
    // The 36 px icon at offset 18 is centred in the 72 px circle, since (72 − 36) / 2 = 18.
    p.drawPixmap(18, 18, AppIcons::pixmap(QStringLiteral("check"), 36, readableOn(s.success, s.successContainer), dpr));
    p.end();
    circle->setPixmap(picture);
  });
  return circle;
}

void showOnly(QWidget* host, const QList<QWidget*>& steps, QWidget* shown) {
  // The fade only runs when the host is on screen and the step actually changes, so the first
  // layout and repeated calls switch without animation.
  if (host->isVisible() && !shown->isVisible()) CrossFade::over(host, Motion::medium);
  // After this loop, only `shown` among `steps` is visible, provided it is in the list.
  for (QWidget* step : steps) step->setVisible(step == shown);
}

}  // namespace agent_parts
