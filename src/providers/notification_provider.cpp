/*
 * Holds the notification list for the signed-in account. load fetches the list and counts the
 * unread; markRead and markAllRead patch the current list with the server's answers; setAccount
 * resets the state. Each request copies the service pointer into its frame, notes the generation
 * and a QPointer before awaiting, and drops its answer if the notifier is gone or the account
 * changed meanwhile.
 */
#include "providers/notification_provider.h"

#include "platform/owned.h"

#include <QPointer>

#include <algorithm>
#include <exception>

#include "utils/api_error.h"

namespace {

int unreadIn(const QList<AppNotification>& items) {
  // Counts the items whose isRead is false; an empty list gives 0.
  return int(std::count_if(items.cbegin(), items.cend(), [](const AppNotification& n) { return !n.isRead; }));
}

}  // namespace

NotificationState NotificationState::copyWith(Changes changes) const {
  NotificationState next = *this;
  if (changes.items) next.items = std::move(*changes.items);
  if (changes.unreadCount) next.unreadCount = *changes.unreadCount;
  if (changes.isLoading) next.isLoading = *changes.isLoading;
  // Assigned even when absent, so setting only isLoading at the start of a load clears the
  // previous load's error text.
  next.errorMessage = std::move(changes.errorMessage);
  return next;
}

NotificationNotifier::NotificationNotifier(std::shared_ptr<NotificationService> service, QObject* parent)
    : StateNotifier<NotificationState>(NotificationState{}, parent), service_(std::move(service)) {}

void NotificationNotifier::setAccount(const QString& accountKey) {
  if (!account_.changesTo(accountKey)) return;
  // Every request in flight fails isCurrent when it answers, so its result never lands in the new
  // account's state.
  ++generation_;
  setState(NotificationState{});
}

QCoro::Task<> NotificationNotifier::load() {
  if (isSignedOut()) co_return;
  QPointer<NotificationNotifier> self(this);
  const std::shared_ptr<NotificationService> service = service_;
  const quint64 generation = generation_;
  // The spinner shows and any earlier error text is cleared before the request goes out.
  setState(state().copyWith({.isLoading = true}));
  std::exception_ptr failure;
  try {
    auto request = service->list();
    NotificationService::Page page = co_await owned(this, std::move(request));
    // Checked again after the await, because the notifier may have been destroyed or the account
    // changed while the request ran.
    if (!self || !isCurrent(generation)) co_return;
    const int unread = unreadIn(page.items);
    setState(state().copyWith({.items = std::move(page.items), .unreadCount = unread, .isLoading = false}));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !isCurrent(generation)) co_return;
  // Clears isLoading and shows the failure's message; the items that were already listed stay.
  setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(failure)}));
}

QCoro::Task<> NotificationNotifier::markRead(QString id) {
  if (isSignedOut()) co_return;
  QPointer<NotificationNotifier> self(this);
  const std::shared_ptr<NotificationService> service = service_;
  const quint64 generation = generation_;
  std::exception_ptr failure;
  try {
    auto request = service->markRead(id);
    const AppNotification answer = co_await owned(this, std::move(request));
    if (!self || !isCurrent(generation)) co_return;
    // The list as it is now: a load may have replaced it meanwhile.
    QList<AppNotification> items = state().items;
    for (AppNotification& item : items)
      if (item.id == id) item = answer;
    const int unread = unreadIn(items);
    setState(state().copyWith({.items = std::move(items), .unreadCount = unread}));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  // A mark for an account that is gone fails quietly.
  if (!self || !isCurrent(generation)) co_return;
  // Rethrown only for the current account, so the caller sees the failure; unlike a failed load,
  // it is not written to the state.
  std::rethrow_exception(failure);
}

QCoro::Task<> NotificationNotifier::markAllRead() {
  if (isSignedOut()) co_return;
  QPointer<NotificationNotifier> self(this);
  const std::shared_ptr<NotificationService> service = service_;
  const quint64 generation = generation_;
  std::exception_ptr failure;
  try {
    auto request = service->markAllRead();
    co_await owned(this, std::move(request));
    if (!self || !isCurrent(generation)) co_return;
    QList<AppNotification> items = state().items;
    // Marked locally on the list as it is now, so the unread count of 0 matches the items shown.
    for (AppNotification& item : items) item.isRead = true;
    setState(state().copyWith({.items = std::move(items), .unreadCount = 0}));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  // A mark for an account that is gone fails quietly.
  if (!self || !isCurrent(generation)) co_return;
  std::rethrow_exception(failure);
}

std::shared_ptr<NotificationNotifier> makeNotificationNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<NotificationNotifier>(c.readShared(notificationServiceProvider));
  // A branch switch keeps the notifications: they are addressed to the user, not the branch.
  followSignedInAccount(c, notifier.get(), AccountScope::business);
  return notifier;
}
