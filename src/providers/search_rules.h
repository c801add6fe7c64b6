#pragma once

// The one rule each search of customers and of services follows, wherever the search runs (the
// customer book, the sale's pickers, the services list).

#include <QString>

#include "models/sales_models.h"
#include "models/service_models.h"

// Whether the customer's name or e-mail holds `query` (any case) or its phone holds it as typed;
// every customer matches an empty query.
bool customerMatches(const Customer& customer, const QString& query);
// Whether the service's name holds `query` (any case); every service matches an empty query.
bool serviceMatches(const Service& service, const QString& query);
