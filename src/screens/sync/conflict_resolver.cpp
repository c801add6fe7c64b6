#include "screens/sync/conflict_resolver.h"

#include <QVBoxLayout>

#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/sync_errors_provider.h"
#include "screens/sync/conflict_sheet.h"
#include "widgets/app_bottom_sheet.h"

ConflictResolver::ConflictResolver(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container), child_(child) {
  setObjectName(QStringLiteral("conflictResolver"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child_) layout->addWidget(child_);
  connect(&container_.read(syncEngineProvider), &SyncEngine::conflicts, this, &ConflictResolver::onConflict);
}

ConflictResolver::~ConflictResolver() {
  // The sheets belong to this page: waiting ones are dropped and an open one is dismissed (its
  // row stays a conflict). Flagged first, since closing may resume the loop at once.
  disposed_ = true;
  waiting_.clear();
  if (sheet_) closeAppBottomSheet(sheet_);
}

void ConflictResolver::onConflict(ConflictEvent event) {
  waiting_.push_back(std::move(event));
  if (!showing_) detach(showNext(), QStringLiteral("conflict sheet"));
}

QCoro::Task<void> ConflictResolver::showNext() {
  QPointer<ConflictResolver> self(this);
  while (!disposed_ && !waiting_.empty()) {
    showing_ = true;
    const ConflictEvent event = waiting_.front();
    waiting_.pop_front();
    // The choices outlive this page if need be: they hold the container, not the resolver. The
    // notifier is read at the choice, so a home page that never sees a conflict never watches the queue.
    ProviderContainer* container = &container_;
    const qint64 id = event.id;
    auto* sheet = new ConflictSheet(
        event,
        [container, id] {
          detach(container->read(syncErrorsProvider).keepMyVersion(id), QStringLiteral("keep my version"));
        },
        [container, id] {
          detach(container->read(syncErrorsProvider).useServerVersion(id), QStringLiteral("use server version"));
        });
    sheet_ = sheet;
    auto closed = showAppBottomSheet<bool>(this, sheet, ConflictSheet::sheetOptions());
    co_await std::move(closed);
    if (!self || disposed_) co_return;
    showing_ = false;
  }
}
