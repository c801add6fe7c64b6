#include "providers/search_rules.h"

namespace {
bool holds(const std::optional<QString>& text, const QString& query, Qt::CaseSensitivity cs) {
  return text && text->contains(query, cs);
}
}  // namespace

bool customerMatches(const Customer& customer, const QString& query) {
  return query.isEmpty() || customer.name.contains(query, Qt::CaseInsensitive) ||
         holds(customer.phone, query, Qt::CaseSensitive) || holds(customer.email, query, Qt::CaseInsensitive);
}

bool serviceMatches(const Service& service, const QString& query) {
  return query.isEmpty() || service.name.contains(query, Qt::CaseInsensitive);
}
