#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A route path such as "/inventory/products/:id/edit". Literal segments match exactly (case
// matters); a ":name" segment matches any one non-empty segment and yields its decoded value.
class RoutePattern {
 public:
  explicit RoutePattern(const QString& pattern);

  const QString& pattern() const { return pattern_; }
  // The parameters when `path` (no query) matches, otherwise nothing.
  std::optional<QMap<QString, QString>> match(const QString& path) const;

 private:
  QString pattern_;
  QStringList segments_;
};

// Splits a location into its path (normalised: no trailing slash, never empty) and its
// decoded query values.
struct SplitLocation {
  QString path;
  QMap<QString, QString> query;
};
SplitLocation splitLocation(const QString& location);
