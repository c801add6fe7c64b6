/*
 * Matches a location's path against a route pattern one segment at a time, and splits a location
 * into a normalised path and its decoded query values. Both sides are split on '/' with empty
 * pieces dropped, so "/a//b/" and "a/b" give the same segments. A ':' segment captures the
 * percent-decoded part, and a literal segment must equal that part after decoding.
 */
#include "router/route_pattern.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

QStringList segmentsOf(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

QString decoded(const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

}  // namespace

RoutePattern::RoutePattern(const QString& pattern) : pattern_(pattern), segments_(segmentsOf(pattern)) {}

std::optional<QMap<QString, QString>> RoutePattern::match(const QString& path) const {
  const QStringList parts = segmentsOf(path);
  // A count mismatch fails before any comparison: "/a/:id" never matches "/a" or "/a/7/edit".
  if (parts.size() != segments_.size()) return std::nullopt;
  QMap<QString, QString> params;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& want = segments_.at(i);
    if (want.startsWith(u':')) {
      params.insert(want.mid(1), decoded(parts.at(i)));
    } else if (want != decoded(parts.at(i))) {
      return std::nullopt;
    }
  }
  return params;
}

SplitLocation splitLocation(const QString& location) {
  SplitLocation out;
  QString rest = location;
  if (const auto hash = rest.indexOf(u'#'); hash >= 0) rest.truncate(hash);
  QString query;
  if (const auto q = rest.indexOf(u'?'); q >= 0) {
    query = rest.mid(q + 1);
    rest.truncate(q);
  }
  while (rest.size() > 1 && rest.endsWith(u'/')) rest.chop(1);
  if (!rest.startsWith(u'/')) rest.prepend(u'/');
  out.path = rest;
  if (!query.isEmpty()) {
    // '+' is a space in a query; QUrlQuery would keep it as a plus.
    query.replace(u'+', QStringLiteral("%20"));
    const QUrlQuery parsed(query);
    for (const auto& [key, value] : parsed.queryItems(QUrl::FullyDecoded)) out.query.insert(key, value);
  }
  return out;
}
