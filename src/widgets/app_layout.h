#pragma once

class QWidget;

// Window-width rules shared by every screen (the breakpoint itself is WindowWidth's).
namespace AppLayout {

// True when the window that holds `context` is desktop-wide (false without a context).
bool isDesktop(const QWidget* context);
// Outer page padding: 32 on a desktop-wide window, otherwise 16.
int pagePadding(const QWidget* context);
}  // namespace AppLayout
