#pragma once

#include <QCoroTask>

#include <functional>

class ProviderContainer;

// The way into the application once nothing stands in front of it (after the splash, or after
// a retry lifted a required update): the session state takes the stored session; signed in, a
// forced sync pass starts and the router goes to the session's home ("/agent" or "/home");
// signed out, to the intro slides. `stillWanted` is asked after the restore: false navigates
// nowhere (another navigation replaced the page meanwhile). A container that dies during the
// restore ends it quietly.
QCoro::Task<> enterRestoredSession(ProviderContainer* container, std::function<bool()> stillWanted = {});
