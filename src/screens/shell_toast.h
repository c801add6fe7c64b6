#pragma once

#include <QString>

class QWidget;

// Shows a toast over the window of `context` (the application's toast).
void showShellToast(QWidget* context, const QString& message, bool isError);
