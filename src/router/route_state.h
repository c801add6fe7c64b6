#pragma once

#include <QMap>
#include <QString>

#include <any>
#include <optional>

// What a page is built from: the location asked for, the route it matched, and the values
// carried with the navigation.
struct RouteState {
  QString location;                        // as navigated to, query included ("/a/7?x=1")
  QString path;                            // location without the query ("/a/7")
  QString pattern;                         // the matched route's path ("/a/:id"); empty if none matched
  QMap<QString, QString> pathParameters;   // decoded ":name" segments
  QMap<QString, QString> queryParameters;  // decoded query values (the last one wins for a repeated key)
  std::any extra;                          // the caller's object, handed over unchanged
  std::optional<QString> error;            // set on the error page: why no route could be shown
  QString pageName;                        // a page pushed outside the route table ("ServiceFormScreen")

  QString pathParameter(const QString& name) const { return pathParameters.value(name); }
  std::optional<QString> queryParameter(const QString& name) const {
    auto it = queryParameters.constFind(name);
    if (it == queryParameters.cend()) return std::nullopt;
    return *it;
  }
  // The extra object as T, or null when it is absent or of another type.
  template <class T>
  const T* extraAs() const {
    return std::any_cast<T>(&extra);
  }
};
