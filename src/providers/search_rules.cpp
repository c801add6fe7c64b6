/*
 * Case-insensitive substring test: query "DEL" matches a service named "Delivery"; an empty query
 * matches every service.
 */
#include "providers/search_rules.h"

bool serviceMatches(const Service& service, const QString& query) {
  return query.isEmpty() || service.name.contains(query, Qt::CaseInsensitive);
}
