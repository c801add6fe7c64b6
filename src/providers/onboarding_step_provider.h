#pragma once

#include "platform/notifier.h"
#include "platform/provider_container.h"

// The index of the intro slide on show; kept for the whole run, so coming back to the slides
// shows the one last seen.
class OnboardingStepNotifier : public StateNotifier<int> {
 public:
  static constexpr int slideCount = 5;

  OnboardingStepNotifier() : StateNotifier<int>(0) {}

  // Ignores an index outside the slides.
  void goToStep(int index) {
    if (index < 0 || index >= slideCount || index == state()) return;
    setState(index);
  }
};

inline const Provider<OnboardingStepNotifier> onboardingStepProvider{
    "onboardingStepProvider", [](ProviderContainer&) { return std::make_shared<OnboardingStepNotifier>(); }};
