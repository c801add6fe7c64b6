#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/app_update.h"
#include "screens/update/required_upgrade_screen.h"

class AppUpdateNotifier;
class ProviderContainer;
class QStackedLayout;

// Stands once around the routed application (the root view puts the navigator inside it):
//
//   auto* gate = new AppUpdateGate(container, navigatorWidget, rootWindow);
//   connect(gate, &AppUpdateGate::blockLiftedByRetry, ...);  // restore session, sync, navigate
//
// While the release policy is required it shows the blocking update screen instead of the
// child; when a policy turns optional it offers that latest build once per run in a sheet
// (and never again once put off). A required policy published by a 426 answer, also one
// published before the gate existed, goes to the notifier.
class AppUpdateGate : public QWidget {
  Q_OBJECT
 public:
  AppUpdateGate(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  // The blocking screen while it is shown, else null.
  RequiredUpgradeScreen* requiredScreen() const { return screen_; }

 signals:
  // "Retry" on the blocking screen ended with no required policy: the application's page is
  // shown again. The root view continues from here: it restores the session and, when signed
  // in, forces a sync pass and goes to "/agent" or "/home"; without a session to "/onboarding".
  void blockLiftedByRetry();

 private:
  void onStateChanged();
  void onApiUpgradeRequired();
  QCoro::Task<> maybeShowOptional(AppUpdatePolicy policy);
  QCoro::Task<> retry();

  AppUpdateNotifier& notifier_;
  QPointer<QWidget> child_;
  QStackedLayout* stack_;
  QPointer<RequiredUpgradeScreen> screen_;
  std::optional<qint64> lastOfferedBuild_;
  bool retrying_ = false;
};

// The gate as the root view places it around the router's pages: once a retry lifts the block,
// it restores the session and, when signed in, forces a sync pass and goes to "/agent" or
// "/home"; without a session it goes to "/onboarding".
QWidget* makeAppUpdateGate(ProviderContainer& container, QWidget* child);
