#pragma once

#include <QCoroTask>
#include <QString>

#include "providers/tutorial_provider.h"

class ProviderContainer;

// Plays a how-to video by handing its address to the system (browser or video application);
// there is no player inside the application.
class VideoPlayerSheet {
 public:
  // Opens the video through `urlLauncherProvider` when its address is an absolute http or
  // https address with a host; anything else is refused and logged. Never throws.
  static QCoro::Task<> show(ProviderContainer& container, TutorialVideo video);

  static bool isPlayableAddress(const QString& address);
};
