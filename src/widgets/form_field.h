#pragma once

// One field of a form: its caption above, the input, and the line under it that says what is
// wrong (hidden while nothing is). The caption is the input's accessible name (its hint when
// there is no caption) and its buddy; the error outline follows the error line. Part names
// follow the input's: "customerNameField" has "customerNameLabel" and "customerNameError".
//
//   FormField* name = FormField::line(QStringLiteral("customerNameField"), card, QStringLiteral("person"));
//   name->setCaption(l.text("Name", "Jina"));
//   name->setError(ok ? QString() : l.text("Name is required", "Jina linahitajika"));
//
//   NumberField* price = new NumberField(QStringLiteral("priceField"), card);
//   std::optional<double> typed = price->value();   // none when empty, unreadable or not finite

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

class FormField : public QWidget {
  Q_OBJECT
 public:
  explicit FormField(QWidget* input, QWidget* parent = nullptr);
  // An outlined one-line field named `objectName`, with the icon `leadingIcon` at its start.
  static FormField* line(const QString& objectName, QWidget* parent, const QString& leadingIcon = {});

  void setCaption(const QString& caption);
  QString caption() const;
  // The text shown in an empty line or text field.
  void setHint(const QString& hint);
  // Shows `error` under the input (an empty text: no error).
  void setError(const QString& error);
  QString error() const { return error_; }
  bool hasError() const { return !error_.isEmpty(); }
  // Keeps the error line's room while there is no error, so the form never moves under the
  // user when errors show (on by default; a message longer than a line still takes its lines).
  void reserveErrorLine(bool reserve);

  QWidget* input() const { return input_; }
  // The input as a line field, or nullptr.
  QLineEdit* lineEdit() const;
  // The text of a line or plain-text input.
  QString text() const;
  void setText(const QString& text);

  QLabel* captionLabel() const { return caption_; }
  QLabel* errorLabel() const { return errorLine_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateAccessibleName();

  QWidget* input_;
  QLabel* caption_;
  QLabel* errorLine_;
  QString error_;
  QString hint_;
  bool reserve_ = true;
};

// A field for a decimal number (a price, a quantity), read as the house reads numbers people type.
class NumberField : public FormField {
  Q_OBJECT
 public:
  explicit NumberField(const QString& objectName, QWidget* parent = nullptr);
  // The number typed: none when the field is empty, unreadable or not finite.
  std::optional<double> value() const;
};
