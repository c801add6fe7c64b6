#pragma once

#include <QWidget>

class LanguagePill;
class ProviderContainer;

// The compact EN | SW switch: a rounded capsule with two segments. It follows `localeProvider`
// (EN is selected for English, SW otherwise) and a tap sets the language through
// LocaleNotifier::setLocale, so tapping the selected segment changes and stores nothing.
// `onDarkBackground` draws it for the coloured headers (translucent white) instead of a surface.
class LanguageToggle : public QWidget {
  Q_OBJECT
 public:
  LanguageToggle(ProviderContainer& container, bool onDarkBackground, QWidget* parent = nullptr);

  bool onDarkBackground() const { return onDarkBackground_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showSelection(bool animate);

  ProviderContainer& container_;
  const bool onDarkBackground_;
  LanguagePill* english_;
  LanguagePill* swahili_;
};
