#pragma once

#include <QFrame>

#include <functional>

struct AuthState;
class QLabel;
class QToolButton;
class ProfileAvatar;

// The signed-in user: a round avatar with the name's first letter, the name, the e-mail (else
// the phone), the role on a small badge, and an edit button.
class ProfileCard : public QFrame {
  Q_OBJECT
 public:
  explicit ProfileCard(std::function<void()> onEdit, QWidget* parent = nullptr);

  void setSession(const AuthState& session);

  QString initial() const;
  QString name() const;
  // Empty (and hidden) without an e-mail or phone.
  QString contact() const;
  QString role() const;

  // The first character of the name (a whole grapheme) in upper case; "U" without a user.
  static QString initialOf(const AuthState& session);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ProfileAvatar* avatar_;
  QLabel* name_;
  QLabel* contact_;
  QLabel* role_;
  QToolButton* edit_;
};
