#pragma once

#include <QWidget>

class ProviderContainer;
class QVariantAnimation;

// A small "Offline" pill, shown while the machine has no network connection (from
// `isOnlineProvider`); nothing while online. Appears and leaves with a short fade and scale.
class OfflineIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit OfflineIndicator(ProviderContainer& container, QWidget* parent = nullptr);

  bool isShowingPill() const { return offline_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void setOffline(bool offline);
  QSize pillSize() const;

  bool offline_ = false;
  double shown_ = 0.0;  // 0 gone .. 1 fully shown
  QVariantAnimation* anim_;
};
