#pragma once

#include <QLabel>

// A sentence of our own with links in it (the sign-up's "I agree to the Terms and Privacy
// Policy"), reached link by link with Tab. Tab into it goes straight to its first link (Backtab
// to its last), so the sentence is never a stop of its own where Enter does nothing and no
// ring shows; the link the keyboard is on is ringed as a focused button is (see AppStyle).
class LinkSentence : public QLabel {
  Q_OBJECT
 public:
  explicit LinkSentence(QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* event) override;
};
