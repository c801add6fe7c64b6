#pragma once

#include <QPushButton>
#include <QString>

// A round push button in a status colour of the theme, filled or as a text button, with a leading icon.
class ToneButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, text };
  enum class Tone { primary, warning, error };
  ToneButton(QString label, QString icon, Tone tone, Kind kind, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QColor labelColor() const;
  void recolorIcon();

  QString icon_;
  Tone tone_;
  Kind kind_;
};
