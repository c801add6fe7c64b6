#pragma once

#include <QWidget>

#include "theme/theme_mode.h"

class AppIcon;
class AppLocalizations;
class QComboBox;
class QLabel;
class ProviderContainer;

// The settings row that shows and changes the theme mode: an icon for the mode, a title and
// hint, and a drop-down of System / Light / Dark. Follows changes made anywhere.
class AppearanceSelector : public QWidget {
  Q_OBJECT
 public:
  explicit AppearanceSelector(ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void relabel(const AppLocalizations& l10n);
  void render();
  void choose(int index);

  ThemeModeNotifier& notifier_;
  AppIcon* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  QComboBox* choice_;
};
