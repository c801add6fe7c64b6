#include "screens/tutorial/video_player_sheet.h"

#include <QLoggingCategory>
#include <QUrl>

#include <exception>

#include "platform/crash_reporter.h"
#include "platform/provider_container.h"
#include "providers/app_update_provider.h"

namespace {
Q_LOGGING_CATEGORY(videoLog, "zorvek.tutorial")
}

bool VideoPlayerSheet::isPlayableAddress(const QString& address) {
  // The same rule as for the update's store address: only web addresses leave the application.
  return isOpenableStoreUrl(address);
}

QCoro::Task<> VideoPlayerSheet::show(ProviderContainer& container, TutorialVideo video) {
  if (!isPlayableAddress(video.videoUrl)) {
    // The address itself may carry anything; the scheme is enough to tell why it was refused.
    qCWarning(videoLog).noquote()
        << QStringLiteral(
               "Refused to open the video \"%1\": not an absolute http(s) address with a host (scheme \"%2\")")
               .arg(video.title, QUrl(video.videoUrl).scheme());
    co_return;
  }
  try {
    const UrlLauncher& launcher = container.read(urlLauncherProvider);
    if (launcher) launcher(QUrl(video.videoUrl, QUrl::StrictMode));
  } catch (...) {
    CrashReporter::instance().captureException(std::current_exception(), QStringLiteral("VideoPlayerSheet.show"));
  }
}
