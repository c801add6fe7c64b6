#pragma once

#include <QStringList>

// The unit codes a product may be given, in the order they are offered; "pcs" is the default.
const QStringList& productUnitOptions();
