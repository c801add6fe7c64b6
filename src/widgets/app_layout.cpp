#include "widgets/app_layout.h"

#include <QWidget>

namespace AppLayout {

bool isDesktopWidth(int windowWidth) { return windowWidth >= desktopBreakpoint; }

bool isDesktop(const QWidget* context) { return context && isDesktopWidth(context->window()->width()); }

int pagePadding(const QWidget* context) { return isDesktop(context) ? 32 : 16; }

}  // namespace AppLayout
