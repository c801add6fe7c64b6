#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

#include "platform/notifier.h"

class AppRouter;
class LocalizationScope;
class ProviderContainer;

// Puts the gate in front of the routed pages (the release-policy gate once it exists); the
// default shows the pages unchanged.
using UpdateGateFactory = std::function<QWidget*(ProviderContainer&, QWidget* child)>;

// The root of the view tree, one per run: the window that shows the router's pages behind the
// update gate, re-checks the release policy and forces a sync pass when the connection comes
// back and when the window becomes active again after being inactive.
class MyApp : public QWidget {
  Q_OBJECT
 public:
  explicit MyApp(ProviderContainer& container, UpdateGateFactory updateGate = {}, QWidget* parent = nullptr);
  ~MyApp() override;

  // The resume and reconnect handlers (public for the start-up tests).
  QCoro::Task<> checkUpdateAndSync();
  QCoro::Task<> onReconnected();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // After the release check: a forced pass unless an update is required or nobody is signed in.
  QCoro::Task<> syncUnlessBlocked(QString logLine);

  ProviderContainer& container_;
  LocalizationScope* localization_;
  bool wasInactive_ = false;
};

// On every change of `flag` to true: set it back to false and go to "/login".
void attachSessionExpiredListener(ValueNotifier<bool>& flag, AppRouter& router);
