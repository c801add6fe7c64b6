#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;
class BusyButton;
class FormField;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// Pieces the agent's registration and password-reset screens share.
namespace agent_parts {

// One of two equal-width choices (phone or e-mail): the chosen one on the primary container
// colour with a primary border, the other on the surface with an outline; a centred semi-bold
// label. Takes the focus; Enter or Space choose it.
class ChoiceChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ChoiceChip(const QString& objectName, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// How the owner is reached: by phone number or by e-mail address.
enum class ContactKind { phone, email };

// The owner's contact on a step: two chips side by side choose which of the two fields shows
// below them. Built into the step's column; the chips and fields are children of `step`.
class ContactChoice {
 public:
  struct Names {
    QString phoneChip;
    QString emailChip;
    QString phoneField;
    QString emailField;
  };
  // `chosen` runs after a chip's click has shown its field.
  ContactChoice(QWidget* step, QVBoxLayout* column, const Names& names, std::function<void(ContactKind)> chosen);

  ContactKind kind() const { return kind_; }
  // Ticks the kind's chip, shows its field and clears both fields' errors.
  void show(ContactKind kind);
  void relabel(const AppLocalizations& l);
  // Checks the shown field and puts its error under it.
  bool validate();
  // The shown field's contact as sent: a normalised number or a trimmed lower-case address.
  std::optional<QString> normalised() const;
  FormField* shownField() const { return kind_ == ContactKind::phone ? phone_ : email_; }
  FormField* phone() const { return phone_; }
  FormField* email() const { return email_; }
  // Enter in either field presses `button`.
  void enterPresses(QAbstractButton* button);

 private:
  ChoiceChip* phoneChip_;
  ChoiceChip* emailChip_;
  FormField* phone_;
  FormField* email_;
  ContactKind kind_ = ContactKind::phone;
};

// A step of the flow: a column without margins, 14 px between its rows.
QWidget* stepColumn(QWidget* parent, const QString& name, QVBoxLayout*& column);
// The headline of a step, alike on every step of both flows: a large title that wraps, at the
// start of the line like the fields under it, or centred under a confirmation's check mark.
QLabel* stepHeadline(QWidget* parent, bool centred = false);
// The muted text under a headline, aligned as the headline.
QLabel* stepText(QWidget* parent, bool centred = false);
// The step's prominent busy button.
BusyButton* stepButton(QWidget* parent, const QString& name);

// The field of an owner's phone number (labelled with a sample number, telephone keyboard) and of
// an owner's e-mail address (labelled with a sample address, e-mail keyboard).
FormField* phoneField(const QString& objectName, QWidget* parent);
FormField* emailField(const QString& objectName, QWidget* parent);
// A hidden-text field with an eye button at its end that shows and hides the text.
FormField* passwordField(const QString& objectName, QWidget* parent);

// The e-mail address as sent: trimmed, in lower case.
QString normalisedEmail(const QString& text);
// Whether the e-mail field's text passes: not blank after trimming and holding an "@".
bool looksLikeEmail(const QString& text);

// Enter in each field moves to the next one; Enter in the last presses `button` (when given and
// enabled).
void enterStepsThrough(const QList<QLineEdit*>& fields, QAbstractButton* button);

// A check mark in a circle on the primary container colour.
QLabel* doneMark(QWidget* parent);

// Switches the step shown in `host` (one child per step, only one visible) with a 250 ms
// cross-fade of the old look.
void showOnly(QWidget* host, const QList<QWidget*>& steps, QWidget* shown);

}  // namespace agent_parts
