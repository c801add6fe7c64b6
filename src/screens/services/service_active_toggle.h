#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class ToggleSwitch;

// The service form's on/off row: a title, a muted line under it and a switch in the primary
// colour, on a rounded box. The action is called with each new value the user sets.
class ServiceActiveToggle : public QWidget {
  Q_OBJECT
 public:
  ServiceActiveToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

  void setTexts(const QString& title, const QString& subtitle);
  bool value() const;
  ToggleSwitch* toggle() const { return switch_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* title_;
  QLabel* subtitle_;
  ToggleSwitch* switch_;
};
