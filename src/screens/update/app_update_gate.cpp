/*
 * Holds the routed application and, when needed, a blocking update screen in one stacked layout,
 * and switches between them as appUpdateProvider's notifier changes. onStateChanged decides what
 * to show. A required state shows a fresh RequiredUpgradeScreen; any other state removes that
 * screen, shows the child and, for an optional state, schedules an offer. onApiUpgradeRequired
 * forwards a policy held by SessionSignals to the notifier, and the notifier's change then runs
 * onStateChanged. retry checks again when the screen asks and emits blockLiftedByRetry when
 * nothing is required any more.
 */
#include "screens/update/app_update_gate.h"

#include <QStackedLayout>
#include <QTimer>

#include "platform/provider_container.h"
#include "providers/app_update_provider.h"
#include "router/routes.h"
#include "screens/update/optional_update_sheet.h"
#include "screens/update/required_upgrade_screen.h"
#include "router/router_provider.h"
#include "services/session_signals.h"
#include "screens/session_entry.h"
#include "utils/sync_log.h"
#include "platform/detach.h"

AppUpdateGate::AppUpdateGate(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), notifier_(container.read(appUpdateProvider)), child_(child) {
  setObjectName(QStringLiteral("appUpdateGate"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  if (child_) stack_->addWidget(child_);

  watchNotifier(notifier_, this, [this] { onStateChanged(); });
  watchNotifier(SessionSignals::instance().upgradeRequired, this, [this] { onApiUpgradeRequired(); });
  // A policy published before the gate existed is not missed.
  onApiUpgradeRequired();
  // Applies a state the notifier already holds, so the right page shows from the start.
  onStateChanged();
}

void AppUpdateGate::onApiUpgradeRequired() {
  if (const auto& policy = SessionSignals::instance().upgradeRequired.value()) notifier_.requireFromApi(*policy);
}

void AppUpdateGate::onStateChanged() {
  const std::optional<AppUpdatePolicy>& state = notifier_.state();
  if (state && state->status == AppUpdateStatus::required) {
    // A new required state replaces the old screen, so the newest policy is what shows.
    if (screen_) {
      stack_->removeWidget(screen_);
      screen_->deleteLater();
    }
    screen_ = new RequiredUpgradeScreen(*state, this);
    connect(screen_, &RequiredUpgradeScreen::updateRequested, this, [this] {
      if (screen_) notifier_.openStore(screen_->policy());
    });
    connect(screen_, &RequiredUpgradeScreen::retryRequested, this,
            [this] { detach(retry(), QStringLiteral("release check retry")); });
    stack_->addWidget(screen_);
    stack_->setCurrentWidget(screen_);
    screen_->setFocus();
    return;
  }
  if (screen_) {
    stack_->removeWidget(screen_);
    screen_->deleteLater();
    screen_ = nullptr;
  }
  if (child_) stack_->setCurrentWidget(child_);
  if (state && state->status == AppUpdateStatus::optional) {
    // After the current event, so the sheet opens over the page that is about to show.
    QTimer::singleShot(0, this, [this, policy = *state] {
      detach(maybeShowOptional(policy), QStringLiteral("optional update offer"));
    });
  }
}

QCoro::Task<> AppUpdateGate::maybeShowOptional(AppUpdatePolicy policy) {
  // The build is recorded before the checks. A build turned down by shouldShowOptional, or offered
  // while the gate is hidden, is therefore not tried again in this run.
  if (lastOfferedBuild_ == policy.latestBuild) co_return;
  lastOfferedBuild_ = policy.latestBuild;
  try {
    if (!notifier_.shouldShowOptional(policy) || !isVisible()) co_return;
    QWidget* context = child_ ? child_.data() : this;
    auto shown = OptionalUpdateSheet::show(context, notifier_, std::move(policy));
    co_await std::move(shown);
  } catch (const std::exception& e) {
    syncLog(QStringLiteral("Could not offer the optional update"), QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> AppUpdateGate::retry() {
  if (retrying_) co_return;
  QPointer<AppUpdateGate> self(this);
  retrying_ = true;
  if (screen_) screen_->setBusy(true);
  const bool required = co_await notifier_.checkRequired();
  // The gate may have been destroyed while the check ran; in that case none of its members may be
  // touched.
  if (!self) co_return;
  retrying_ = false;
  if (screen_) screen_->setBusy(false);
  // A false result means the block is gone, and makeAppUpdateGate's handler restores the session.
  if (!required) emit blockLiftedByRetry();
}

QWidget* makeAppUpdateGate(ProviderContainer& container, QWidget* child) {
  auto* gate = new AppUpdateGate(container, child);
  ProviderContainer* c = &container;
  QObject::connect(gate, &AppUpdateGate::blockLiftedByRetry, gate,
                   [c] { detach(enterRestoredSession(c), QStringLiteral("start after update check")); });
  return gate;
}
