#pragma once

// The database and data-access providers live in database_providers.h.
#include "repositories/database_providers.h"
