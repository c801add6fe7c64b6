#pragma once

#include <QWidget>

#include "widgets/toggle_switch.h"

class AppIcon;
class NavigationStyleNotifier;
class ProviderContainer;
class QComboBox;
class QLabel;
class TutorialButtonVisibleNotifier;

// A settings row: icon, title with a hint under it, and a control at the right.
class SettingRow : public QWidget {
  Q_OBJECT
 public:
  SettingRow(const QString& icon, QWidget* control, QWidget* parent = nullptr);

  void setTexts(const QString& title, const QString& subtitle);
  QString title() const;
  QString subtitle() const;

 private:
  QLabel* title_;
  QLabel* subtitle_;
};

// The application language, with the shared EN | SW switch.
class LanguageRow : public SettingRow {
  Q_OBJECT
 public:
  LanguageRow(ProviderContainer& container, QWidget* parent = nullptr);
};

// The desktop navigation layout: automatic, floating dock or sidebar.
class NavigationStyleRow : public SettingRow {
  Q_OBJECT
 public:
  NavigationStyleRow(ProviderContainer& container, QWidget* parent = nullptr);
  QComboBox* choice() const { return choice_; }

 private:
  void render();

  NavigationStyleNotifier& style_;
  QComboBox* choice_;
};

// Whether the how-to videos button shows on each screen.
class TutorialToggleRow : public SettingRow {
  Q_OBJECT
 public:
  TutorialToggleRow(ProviderContainer& container, QWidget* parent = nullptr);
  ToggleSwitch* toggle() const { return switch_; }

 private:
  TutorialButtonVisibleNotifier& visible_;
  ToggleSwitch* switch_;
};
