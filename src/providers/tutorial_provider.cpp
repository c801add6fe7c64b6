/*
 * Fetches the how-to video list once, when its notifier is made, and publishes either the list or
 * the failure text. Per-tab notifiers follow that state and keep only their tab's videos plus the
 * general ones. The button's visibility comes from QSettings: it is true until a stored value is
 * read and is read again when another account signs in. Every setVisible stores it.
 */
#include "providers/tutorial_provider.h"

#include "platform/owned.h"
#include "providers/account_scope.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>

#include <exception>

#include "utils/api_error.h"
#include "platform/detach.h"

namespace {
Q_LOGGING_CATEGORY(tutorialLog, "zorvek.tutorial")
}

TutorialVideosNotifier::TutorialVideosNotifier(TutorialService& service, QObject* parent)
    : StateNotifier<AsyncValue<TutorialVideoList>>(AsyncValue<TutorialVideoList>::loading(), parent) {
  // Not awaited: the outcome is published.
  detach(load(service), QStringLiteral("tutorial videos"));
}

QCoro::Task<> TutorialVideosNotifier::load(TutorialService& service) {
  QPointer<TutorialVideosNotifier> self(this);
  TutorialVideoList videos;
  QString failure;
  bool failed = false;
  try {
    auto fetching = service.fetchVideos();
    videos = co_await owned(this, std::move(fetching));
  } catch (...) {
    failed = true;
    failure = ApiError::message(std::current_exception());
  }
  if (!self) co_return;
  if (failed) {
    // Not shown to the user: the how-to button just stays away for this run.
    qCInfo(tutorialLog) << "How-to videos unavailable:" << failure;
    setState(AsyncValue<TutorialVideoList>::failure(failure));
  } else {
    setState(AsyncValue<TutorialVideoList>::data(std::move(videos)));
  }
}

TabTutorialVideosNotifier::TabTutorialVideosNotifier(TutorialVideosNotifier& source, QString tabName, QObject* parent)
    : StateNotifier<AsyncValue<TutorialVideoList>>(forTab(source.state(), tabName), parent),
      tabName_(std::move(tabName)) {
  QPointer<TutorialVideosNotifier> from(&source);
  connect(&source, &NotifierBase::changed, this, [this, from] {
    // Changes are ignored once the source is gone.
    if (from) setState(forTab(from->state(), tabName_));
  });
}

AsyncValue<TutorialVideoList> TabTutorialVideosNotifier::forTab(const AsyncValue<TutorialVideoList>& all,
                                                                const QString& tabName) {
  // Loading and failure pass through unchanged.
  if (!all.hasValue()) return all;
  TutorialVideoList mine;
  for (const TutorialVideo& video : *all.value) {
    // E.g. tab "sales" over categories sales, general, stock keeps the first two, in that order.
    if (video.category == tabName || video.category == QLatin1String("general")) mine << video;
  }
  return AsyncValue<TutorialVideoList>::data(std::move(mine));
}

TutorialButtonVisibleNotifier::TutorialButtonVisibleNotifier(QObject* parent) : StateNotifier<bool>(true, parent) {
  hydrate();
}

void TutorialButtonVisibleNotifier::hydrate() {
  const QVariant stored = QSettings().value(QLatin1String(kKey));
  // An absent key leaves the default true; setState runs only when the stored choice differs.
  if (stored.isValid() && stored.toBool() != state()) setState(stored.toBool());
}

std::shared_ptr<TutorialButtonVisibleNotifier> makeTutorialButtonVisibleNotifier(ProviderContainer& c) {
  auto visible = std::make_shared<TutorialButtonVisibleNotifier>();
  onNewSignedInAccount(c, visible.get(), [notifier = visible.get()] { notifier->startOver(); });
  return visible;
}

void TutorialButtonVisibleNotifier::startOver() {
  // Unlike hydrate, an absent key is read as true here, so an earlier false is dropped when
  // nothing is stored.
  setState(QSettings().value(QLatin1String(kKey), true).toBool());
}

QCoro::Task<> TutorialButtonVisibleNotifier::setVisible(bool visible) {
  // State first, so the button answers even when storing fails; a store that cannot be written is
  // only logged.
  setState(visible);
  QSettings settings;
  settings.setValue(QLatin1String(kKey), visible);
  if (!settings.isWritable()) qCWarning(tutorialLog) << "The how-to button choice could not be stored";
  co_return;
}
