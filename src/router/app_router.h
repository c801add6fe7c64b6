#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "router/navigation_observer.h"
#include "router/navigator_stack.h"
#include "router/route_pattern.h"
#include "router/route_state.h"

using PageBuilder = std::function<QWidget*(const RouteState&)>;

struct RouteDefinition {
  QString path;  // "/sales/orders/:id"
  PageBuilder builder;
};

// Runs before every navigation with the state it is about to show; answers the location to
// go to instead, or nothing to let it through. Make it a free or member coroutine (not a
// coroutine lambda): a lambda's captures do not survive its first suspension.
using RouteRedirect = std::function<QCoro::Task<std::optional<QString>>(RouteState)>;

struct RouterConfig {
  std::vector<RouteDefinition> routes{};  // matched in this order, the first match wins
  QString initialLocation = QStringLiteral("/");
  RouteRedirect redirect{};    // none: every navigation goes through
  int redirectLimit = 5;       // more successive redirects end on the error page
  PageBuilder errorBuilder{};  // none: a plain built-in error page
};

// The application's navigation: a flat table of routes, an asynchronous redirect before
// every navigation, go (replace the stack), push (awaits the value the page is popped with)
// and pop. A navigation started while an older one still awaits its redirect wins: the
// older one is dropped when its redirect answers.
class AppRouter : public QObject {
  Q_OBJECT
 public:
  explicit AppRouter(RouterConfig config, QObject* parent = nullptr);
  ~AppRouter() override;

  // The widget that shows the top page; put it into the window. The window then owns it.
  NavigatorStack* navigator() const { return navigator_; }

  // Goes to the initial location.
  void start();

  // Replaces the whole stack with the page for `location`. Answers false when a newer
  // navigation overtook this one (nothing was shown).
  QCoro::Task<bool> go(QString location, std::any extra = {});
  // Opens the page for `location` over the current one and completes with the value it is
  // popped with: empty when popped without a value, removed by a go, or overtaken.
  QCoro::Task<std::any> push(QString location, std::any extra = {});
  // The same for a caller that does not wait (a tap, a finished flow): started through
  // `detach`, so a page that fails to build is logged and reported, never lost.
  void goDetached(QString location, std::any extra = {});
  void pushDetached(QString location);
  // Opens a page the caller built over the current one, outside the route table: no redirect
  // runs, and the location stays that of the page below. `name` tells observers what it is.
  // Completes as `push` does; the navigator owns the page.
  QCoro::Task<std::any> pushPage(QWidget* page, QString name);
  void pushPageDetached(QWidget* page, QString name);
  bool canPop() const;
  // Closes the top page with `value` for its push; does nothing on the last page.
  void pop(std::any value = {});

  const RouteState* currentState() const;
  QString location() const;

  // Observers are not owned; remove them before they die.
  void addObserver(NavigationObserver* observer);
  void removeObserver(NavigationObserver* observer);

 signals:
  // The top page changed (after a go, push or pop).
  void locationChanged();

 private:
  QCoro::Task<std::any> pushEntry(RouteState state, QWidget* page);
  QCoro::Task<std::optional<RouteState>> resolve(QString location, std::any extra, quint64 serial);
  RouteState matchLocation(const QString& location, std::any extra) const;
  RouteState errorState(const QString& location, std::any extra, QString error) const;
  QWidget* buildPage(RouteState& state);
  void goBack();

  RouterConfig config_;
  std::vector<RoutePattern> patterns_;
  QPointer<NavigatorStack> navigator_;
  std::vector<NavigationObserver*> observers_;
  quint64 serial_ = 0;
};
