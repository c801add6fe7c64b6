#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "widgets/page.h"

class ProviderContainer;
class QFrame;
class QLabel;
class QVariantAnimation;

// The first page of every start: logo, name and a spinner for three seconds, then the
// release check, the session restore and the way on (agent workspace, home or intro slides).
// The three seconds count from the page's construction, not from its first frame.
class SplashScreen : public Page {
  Q_OBJECT
 public:
  explicit SplashScreen(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  // Runs even when the splash is gone by then: the check and the restore come first, and only
  // then does it look whether the splash is still the page on show.
  static QCoro::Task<> initialize(ProviderContainer* container, QPointer<SplashScreen> self);
  bool isShownPage() const;
  void applyLayout();
  void setDesktopLook(double t);

  QFrame* panel_;
  QLabel* tagline_;
  QVariantAnimation* lookAnimation_;
  bool lookSet_ = false;
  double desktopLook_ = 0.0;  // 0 narrow (bare content) .. 1 desktop-wide (the panel drawn)
};
