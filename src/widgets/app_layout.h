#pragma once

class QWidget;

// Window-width rules shared by every screen: a window at least 1024 wide counts as desktop-wide.
namespace AppLayout {
inline constexpr int desktopBreakpoint = 1024;

// True when the window that holds `context` is at least 1024 wide (false without a context).
bool isDesktop(const QWidget* context);
bool isDesktopWidth(int windowWidth);
// Outer page padding: 32 on a desktop-wide window, otherwise 16.
int pagePadding(const QWidget* context);
}  // namespace AppLayout
