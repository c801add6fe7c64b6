#pragma once

#include <QString>

class QAction;
class QLineEdit;

// Dresses a query field: a search icon at its start and a clear action at its end, shown only
// while the field holds text. Returns the clear action; its trigger is the caller's to connect
// (a field may clear its owner's search in one step rather than through textChanged).
QAction* addSearchDecorations(QLineEdit* edit, const QString& clearObjectName);
