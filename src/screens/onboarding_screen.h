#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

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

// The five intro slides for a signed-out user; every way out leads to sign-in.
class OnboardingScreen : public QWidget {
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
  void resizeEvent(QResizeEvent*) override;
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

  onboarding::SlidePager* pager_;
  QFrame* topBar_;
  QPushButton* skipButton_;
  QGraphicsOpacityEffect* skipOpacity_;
  QScrollArea* cardScroll_;
  QFrame* card_;
  QWidget* cardContent_;
  QGraphicsOpacityEffect* cardOpacity_;
  QVariantAnimation* cardAnimation_;
  QLabel* kicker_;
  QLabel* counter_;
  QLabel* headline_;
  QLabel* body_;
  onboarding::StepDots* dots_;
  QToolButton* backButton_;
  QPushButton* primaryButton_;
};
