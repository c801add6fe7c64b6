#include "providers/notification_provider.h"

#include <QPointer>

#include <algorithm>
#include <exception>

#include "utils/api_error.h"

NotificationState NotificationState::copyWith(Changes changes) const {
  NotificationState next = *this;
  if (changes.items) next.items = std::move(*changes.items);
  if (changes.unreadCount) next.unreadCount = *changes.unreadCount;
  if (changes.isLoading) next.isLoading = *changes.isLoading;
  next.errorMessage = std::move(changes.errorMessage);
  return next;
}

NotificationNotifier::NotificationNotifier(std::shared_ptr<NotificationService> service, QObject* parent)
    : StateNotifier<NotificationState>(NotificationState{}, parent), service_(std::move(service)) {}

QCoro::Task<> NotificationNotifier::load() {
  QPointer<NotificationNotifier> self(this);
  const std::shared_ptr<NotificationService> service = service_;
  setState(state().copyWith({.isLoading = true}));
  try {
    NotificationService::Page page = co_await service->list();
    if (!self) co_return;
    const int unread =
        int(std::count_if(page.items.cbegin(), page.items.cend(), [](const AppNotification& n) { return !n.isRead; }));
    setState(state().copyWith({.items = std::move(page.items), .unreadCount = unread, .isLoading = false}));
  } catch (...) {
    if (!self) co_return;
    setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(std::current_exception())}));
  }
}
