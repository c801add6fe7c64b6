/*
 * Shows the signed-in user: a rounded, bordered frame holding a painted round letter badge, the
 * name, a contact line, the role on a pill and an edit tool button that calls the callback given
 * at construction. setSession refreshes every part from an AuthState, and the getters read the
 * shown texts back from the widgets.
 */
#include "screens/more/profile_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/auth_provider.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"

// The round letter badge (radius 26).
class ProfileAvatar : public QWidget {
 public:
  // A fixed 52 by 52 square, so the ellipse drawn over rect() is a circle of radius 26.
  explicit ProfileAvatar(QWidget* parent) : QWidget(parent) { setFixedSize(52, 52); }
  void setLetter(const QString& letter) {
    letter_ = letter;
    update();
  }
  QString letter() const { return letter_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& c = colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryContainer);
    p.drawEllipse(rect());
    p.setPen(c.onPrimaryContainer);
    p.setFont(AppTextStyle{22, 700, 0, 1.0}.font());
    // The letter is centred in the same square the circle fills.
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  QString letter_;
};

ProfileCard::ProfileCard(std::function<void()> onEdit, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("profileCard"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 16, 12, 16);
  row->setSpacing(16);
  avatar_ = new ProfileAvatar(this);
  avatar_->setObjectName(QStringLiteral("profileAvatar"));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = makeLabel(this, "titleMedium");
  name_->setObjectName(QStringLiteral("profileName"));
  contact_ = makeLabel(this, "bodySmall", {}, "muted");
  contact_->setObjectName(QStringLiteral("profileContact"));
  // The kicker's pill makes it bold.
  role_ = makeLabel(this, "labelLarge");
  role_->setObjectName(QStringLiteral("profileRole"));
  setVariant(role_, Variant::kicker);
  auto* roleRow = new QHBoxLayout;
  roleRow->setContentsMargins(0, 4, 0, 0);
  roleRow->addWidget(role_);
  roleRow->addStretch(1);
  texts->addWidget(name_);
  texts->addWidget(contact_);
  texts->addLayout(roleRow);
  edit_ = new QToolButton(this);
  edit_->setObjectName(QStringLiteral("profileEditButton"));
  edit_->setAutoRaise(true);
  edit_->setCursor(Qt::PointingHandCursor);
  edit_->setIconSize(QSize(22, 22));
  edit_->setToolTip(QStringLiteral("Edit profile"));
  edit_->setAccessibleName(edit_->toolTip());
  // followTheme recolours the edit icon with the theme's primary colour whenever the theme
  // changes.
  followTheme(edit_, [this] { edit_->setIcon(AppIcons::icon(QStringLiteral("edit"), colors(this).primary)); });
  connect(edit_, &QToolButton::clicked, this, [onEdit = std::move(onEdit)] {
    // An empty callback is skipped, so a click then does nothing.
    if (onEdit) onEdit();
  });
  row->addWidget(avatar_, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addWidget(edit_, 0, Qt::AlignVCenter);
}

QString ProfileCard::initialOf(const AuthState& session) {
  if (!session.user) return QStringLiteral("U");
  const QString& name = session.user->name;
  if (name.isEmpty()) return QStringLiteral("U");
  // One user-perceived character, so "É" written as E + accent or an emoji stays whole.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  // toNextBoundary gives the end of the first grapheme: for "amina" it is 1, giving "A"; for a
  // name starting with E plus a combining accent it is 2, so both code units are kept.
  const qsizetype end = graphemes.toNextBoundary();
  // A non-positive result falls back to the first code unit, so the answer is never empty for a
  // non-empty name.
  return name.left(end > 0 ? end : 1).toUpper();
}

void ProfileCard::setSession(const AuthState& session) {
  avatar_->setLetter(initialOf(session));
  // No user shows "User" as the name; the role below falls back to "user" in the same way.
  name_->setText(session.user ? session.user->name : QStringLiteral("User"));
  QString contact;
  if (session.user) {
    // The e-mail, else the phone; nothing when neither holds text.
    contact = session.user->email.value_or(QString());
    // An e-mail that is present but empty counts as missing, so the phone is used.
    if (contact.isEmpty()) contact = session.user->phoneNumber.value_or(QString());
  }
  contact_->setText(contact);
  // Hidden when empty, so the card shows no blank line between name and role.
  contact_->setVisible(!contact.isEmpty());
  role_->setText(session.user ? session.user->role : QStringLiteral("user"));
  // The card's accessible name follows the shown name, including the "User" fallback.
  setAccessibleName(name_->text());
}

QString ProfileCard::initial() const { return avatar_->letter(); }
QString ProfileCard::name() const { return name_->text(); }
// Reads empty while hidden, even if the label still holds text.
QString ProfileCard::contact() const { return contact_->isHidden() ? QString() : contact_->text(); }
QString ProfileCard::role() const { return role_->text(); }

void ProfileCard::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(c.outlineVariant, 1));
  p.setBrush(c.surface);
  // The half-pixel inset keeps the 1-pixel border on whole pixels inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
