#pragma once

#include <QPushButton>
#include <QString>

#include "screens/sync/sync_colors.h"

// A push button in a colour of the theme, filled or as a text button, with a leading icon.
class ToneButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, text };
  // A filled button draws its label in `onTone`.
  ToneButton(QString label, QString icon, ThemeColor tone, Kind kind, ThemeColor onTone = nullptr,
             QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void restyle();

  QString icon_;
  ThemeColor tone_;
  ThemeColor onTone_;
  Kind kind_;
  bool restyling_ = false;
};
