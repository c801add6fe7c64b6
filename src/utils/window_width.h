#pragma once

// The one width rule of the layout: a window at least 1024 wide counts as desktop-wide. Also
// read by notifiers (the navigation's rail), so it lives below the widgets.
namespace WindowWidth {
inline constexpr int desktopBreakpoint = 1024;

constexpr bool isDesktop(int windowWidth) { return windowWidth >= desktopBreakpoint; }
}  // namespace WindowWidth
