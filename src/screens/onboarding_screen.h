#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

#include "widgets/page.h"

class AppLocalizations;
class ProviderContainer;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QFrame;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace onboarding {
class SlidePager;
class StepDots;
}  // namespace onboarding

// One intro slide: picture, kicker, the two headline parts (the second in the primary colour)
// and the body text.
struct OnboardingSlide {
  QString image;
  QString kicker;
  QString headlineStart;
  QString headlineEnd;
  QString body;
};

// The five intro slides for a signed-out user; every way out leads to sign-in. The picture, the
// top bar and the card are placed by hand over the whole page (full-bleed on a narrow window).
class OnboardingScreen : public Page {
  Q_OBJECT
 public:
  explicit OnboardingScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The slides in the language of `l10n`.
  static QVector<OnboardingSlide> slidesFor(const AppLocalizations& l10n);

  void next();
  void back();
  void skip();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void goTo(int index);
  void render();
  void relayout();
  void paintPrimaryIcon();
  int cardHeightFor(int width) const;
  int current() const;

  ProviderContainer& container_;
  QVector<OnboardingSlide> slides_;
  int shownIndex_ = -1;

  QWidget* stage_ = nullptr;  // the page's content: everything below is placed on it
  onboarding::SlidePager* pager_;
  QFrame* topBar_ = nullptr;
  QPushButton* skipButton_ = nullptr;
  QGraphicsOpacityEffect* skipOpacity_ = nullptr;
  QScrollArea* cardScroll_ = nullptr;
  QFrame* card_ = nullptr;
  QWidget* cardContent_ = nullptr;
  QGraphicsOpacityEffect* cardOpacity_ = nullptr;
  QVariantAnimation* cardAnimation_ = nullptr;
  QLabel* kicker_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* headline_ = nullptr;
  QLabel* body_ = nullptr;
  onboarding::StepDots* dots_;
  QToolButton* backButton_ = nullptr;
  QPushButton* primaryButton_ = nullptr;
};
