/*
 * Shows the state of the sync queue in the More menu and lets the user force a flush. Two count
 * notifiers, pending and failed, trigger render(). render() also reads the local syncing_ flag and
 * redraws the whole section from these three values. syncNow() sets the flag, awaits one forced
 * flush from the sync engine and then clears it; a press while the flush is still running returns
 * at once. The errors row and its divider are visible only while the failed count is above zero.
 */
#include "screens/more/sync_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "platform/detach.h"
#include "platform/failure_of.h"
#include "platform/provider_container.h"
#include "providers/sync_count_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/sync/sync_colors.h"
#include "screens/sync/tint_badge.h"
#include "sync/sync_engine.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/sync_log.h"
#include "widgets/app_icon.h"
#include "widgets/busy_spinner.h"
#include "widgets/text_label.h"

// Both counters are held as references taken once from the container, so they must outlive the
// section.
SyncSection::SyncSection(ProviderContainer& container, QWidget* parent)
    : MenuGroup(parent),
      container_(container),
      pending_(container.read(pendingSyncCountProvider)),
      failed_(container.read(failedSyncCountProvider)) {
  setObjectName(QStringLiteral("syncSection"));

  auto* status = new QWidget(this);
  status->setObjectName(QStringLiteral("syncStatusRow"));
  auto* row = new QHBoxLayout(status);
  row->setContentsMargins(16, 10, 10, 10);
  row->setSpacing(12);
  spinner_ = new BusySpinner(18, 2, status);
  spinner_->setObjectName(QStringLiteral("syncSpinner"));
  spinner_->setFixedSize(20, 20);
  tick_ = new AppIcon(QStringLiteral("check_circle"), 20, status);
  tick_->setObjectName(QStringLiteral("syncTick"));
  // The colours are reapplied on every theme change, so the spinner and tick never keep the
  // palette they were built with.
  followTheme(this, [this] {
    spinner_->setColor(semanticColors(this).warning);
    tick_->setColor(semanticColors(this).success);
  });
  status_ = makeLabel(status, "bodyMedium");
  status_->setObjectName(QStringLiteral("syncStatusText"));
  status_->setWordWrap(true);
  syncButton_ = new QPushButton(status);
  syncButton_->setObjectName(QStringLiteral("syncNowButton"));
  setVariant(syncButton_, Variant::text);
  syncButton_->setCursor(Qt::PointingHandCursor);
  // A click handler cannot await, so the task is handed to detach under the name "manual sync".
  connect(syncButton_, &QPushButton::clicked, this, [this] { detach(syncNow(), QStringLiteral("manual sync")); });
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  row->addWidget(tick_, 0, Qt::AlignVCenter);
  row->addWidget(status_, 1);
  row->addWidget(syncButton_, 0, Qt::AlignVCenter);
  column()->addWidget(status);

  errorsDivider_ = makeDivider(0, this);
  column()->addWidget(errorsDivider_);
  errorsRow_ = new MenuRow(
      QStringLiteral("error_outline"), QStringLiteral("Sync Errors"), std::nullopt,
      [this] { container_.read(routerProvider).pushDetached(Routes::syncErrors()); }, this);
  errorsRow_->setObjectName(QStringLiteral("syncErrorsRow"));
  errorsRow_->setErrorTone();
  column()->addWidget(errorsRow_);

  watchNotifier(pending_, this, [this] { render(); });
  watchNotifier(failed_, this, [this] { render(); });
  // The first render sets the texts and visibility before either counter has changed.
  render();
}

QString SyncSection::statusTextFor(int pending) {
  // Only exactly 1 takes the singular; any other non-zero value, negatives included, reads as
  // "items".
  if (pending == 0) return QStringLiteral("All changes synced");
  return QString::number(pending) + (pending == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) +
         QStringLiteral(" pending sync");
}

bool SyncSection::showsSpinner() const { return !spinner_->isHidden(); }
QString SyncSection::statusText() const { return status_->text(); }
// Reads as empty while the failed count is 0, because the row is hidden then even though a "0"
// badge exists.
QString SyncSection::errorsBadge() const { return errorsRow_->isHidden() || !badge_ ? QString() : badge_->text(); }

void SyncSection::render() {
  const int pending = pending_.state();
  const int failed = failed_.state();
  // The spinner covers both a manual pass and queued writes: with pending at 0 and syncing_ true
  // it still spins while the text says "All changes synced".
  const bool busy = syncing_ || pending > 0;
  spinner_->setVisible(busy);
  tick_->setVisible(!busy);
  status_->setText(statusTextFor(pending));
  setTextTone(status_, pending > 0 ? "warning" : "");
  syncButton_->setText(syncing_ ? QStringLiteral("Syncing\u2026") : QStringLiteral("Sync now"));
  syncButton_->setAccessibleName(syncButton_->text());
  syncButton_->setEnabled(!syncing_);

  errorsDivider_->setVisible(failed > 0);
  errorsRow_->setVisible(failed > 0);
  const QString count = QString::number(failed);
  // The badge is replaced only when the number changes. Going from 2 to 3 failures deletes the old
  // badge and appends a new trailing one; a second render with 2 leaves it in place.
  if (!badge_ || badge_->text() != count) {
    delete badge_;
    badge_ = new TintBadge(count, &SyncColors::error, &SyncColors::errorContainer, 1.0, errorsRow_);
    badge_->setObjectName(QStringLiteral("syncErrorsBadge"));
    errorsRow_->addTrailing(badge_);
  }
  // The description carries the failed count even while the row is hidden.
  errorsRow_->setAccessibleDescription(count);
}

void SyncSection::setSyncing(bool syncing) {
  syncing_ = syncing;
  render();
}

QCoro::Task<> SyncSection::syncNow() {
  // This guard blocks overlapping passes, on top of the button being disabled while syncing_ is
  // true.
  if (syncing_) co_return;
  // The section can be destroyed while the flush is awaited, so a guarded pointer is kept to check
  // afterwards.
  QPointer<SyncSection> self(this);
  setSyncing(true);
  syncLog(QStringLiteral("manual flush requested from More tab"));
  SyncEngine* engine = &container_.read(syncEngineProvider);
  // A failed pass shows up in the counts; here it only ends the wait.
  auto pass = failureOf(engine->flush(true));
  co_await std::move(pass);
  // If the section is gone by now, setSyncing would write into a destroyed object.
  if (!self) co_return;
  // Clearing the flag re-renders, which re-enables the button and restores "Sync now".
  setSyncing(false);
}
