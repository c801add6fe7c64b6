/*
 * Decides whether a widget's window is desktop-wide, and picks the page padding from that answer.
 */
#include "widgets/app_layout.h"

#include <QWidget>

#include "utils/window_width.h"

namespace AppLayout {

bool isDesktop(const QWidget* context) { return context && WindowWidth::isDesktop(context->window()->width()); }

int pagePadding(const QWidget* context) { return isDesktop(context) ? 32 : 16; }

}  // namespace AppLayout
