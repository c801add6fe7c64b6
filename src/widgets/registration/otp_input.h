#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QVariantAnimation;

// A one-time code typed into one hidden field and shown as a row of painted digit cells (46 x 56,
// spread across the width). Only digits go in, at most `length` of them: letters typed or pasted
// are dropped, and a digit beyond a full code is refused. The active cell is the one the next
// digit goes to, and only while the input is enabled. A click anywhere on the input gives it the
// keyboard focus, and it takes the focus itself after its first show.
//
//   auto* input = new OtpInput(6, this);
//   input->onChanged = [this](const QString&) { hideError(); };
//   input->onCompleted = [this](const QString& code) { check(code); };
class OtpInput : public QWidget {
  Q_OBJECT
 public:
  explicit OtpInput(int length = 6, QWidget* parent = nullptr);

  // Runs whenever the user changes the text (typing, deleting, pasting), with the new text.
  std::function<void(const QString&)> onChanged;
  // Runs after onChanged when such a change leaves exactly `length` digits: once per change.
  std::function<void(const QString&)> onCompleted;

  int length() const { return length_; }
  QString text() const;
  // Draws every cell's border in the error colour.
  void setHasError(bool hasError);
  bool hasError() const { return hasError_; }
  // Reading the code from an incoming SMS: there is no such reader on the desktop, so the value is
  // only kept.
  void setSmsAutofill(bool on) { smsAutofill_ = on; }
  bool smsAutofill() const { return smsAutofill_; }

  // Empties the input and redraws it; neither callback runs.
  void clear();
  void requestFocus();
  QLineEdit* field() const { return field_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int cellWidth = 46;
  static constexpr int cellHeight = 56;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void edited(const QString& raw);
  QRect cellRect(int index) const;

  int length_;
  QLineEdit* field_;
  QString text_;  // the last accepted text
  bool hasError_ = false;
  bool smsAutofill_ = false;
  bool shownOnce_ = false;
  // The newest digit grows into its cell.
  QVariantAnimation* grow_;
  int growingCell_ = -1;
};
