#pragma once

// The one rule each search of services follows, wherever the search runs (the sale's picker,
// the services list).

#include <QString>

#include "models/service_models.h"

// Whether the service's name holds `query` (any case); every service matches an empty query.
bool serviceMatches(const Service& service, const QString& query);
