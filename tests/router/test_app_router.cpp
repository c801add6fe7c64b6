/*
 * Tests how AppRouter matches locations, runs redirects, stacks pages and reports changes to
 * observers, driving each asynchronous navigation to completion with QCoro::waitFor. Every router
 * is built from the same route table, whose builder makes a QLabel page from the RouteState it
 * receives and can copy that state out for inspection. ScriptedRedirect answers redirect queries
 * from a per-test path map and can hold chosen paths until release() is called, which lets a test
 * start a slow navigation and overtake it with a newer one. Recorder turns observer callbacks into
 * strings so a whole sequence of pushes, pops and replacements can be compared at once.
 */
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

#include "router/app_router.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

// A page that shows what it was built from.
QWidget* statePage(const RouteState& state) {
  // The label text is the raw location and the object name carries the matched pattern, so a page
  // shows which route built it and for which location.
  auto* page = new QLabel(state.location);
  page->setObjectName("page:" + state.pattern);
  return page;
}

// A redirect scripted per test: fixed answers per path, and paths whose answer waits for
// `release()`.
class ScriptedRedirect : public QObject {
  Q_OBJECT
 public:
  // Looked up by the path alone, without the query string; a path with no entry makes run() answer
  // std::nullopt, meaning no redirect.
  std::map<QString, QString> rules;  // path -> target
  // A path in this set waits for the released signal before its rule is looked up, so a held path
  // can still redirect once it is released.
  QSet<QString> held;
  // Incremented before any waiting, so held runs that have not answered yet are already counted.
  int calls = 0;

  QCoro::Task<std::optional<QString>> run(RouteState state) {
    ++calls;
    if (held.contains(state.path)) co_await qCoro(this, &ScriptedRedirect::released);
    auto it = rules.find(state.path);
    if (it == rules.end()) co_return std::nullopt;
    co_return it->second;
  }
  void release() { emit released(); }

 signals:
  void released();
};

class Recorder : public NavigationObserver {
 public:
  QStringList events;
  // Each entry is the kind of change, the new location and, when a previous state is passed, "
  // from " plus its location; replacements are logged as "go".
  void didPush(const RouteState& r, const RouteState* p) override { events << "push " + r.location + from(p); }
  void didPop(const RouteState& r, const RouteState* p) override { events << "pop " + r.location + from(p); }
  void didReplace(const RouteState& r, const RouteState* p) override { events << "go " + r.location + from(p); }

 private:
  static QString from(const RouteState* p) { return p ? " from " + p->location : QString(); }
};

// Builds nine routes that share one builder; when lastBuilt is given, every page build first
// copies its RouteState there, so a test can inspect the state after redirects.
std::vector<RouteDefinition> table(RouteState* lastBuilt = nullptr) {
  auto builder = [lastBuilt](const RouteState& s) {
    if (lastBuilt) *lastBuilt = s;
    return statePage(s);
  };
  std::vector<RouteDefinition> routes;
  for (const char* path : {"/", "/login", "/home", "/change-password", "/sales/orders/:id", "/inventory/products/new",
                           "/inventory/products/:id", "/inventory/products/:id/edit", "/a/:x/b/:y"})
    routes.push_back({QString::fromLatin1(path), builder});
  return routes;
}

}  // namespace

class AppRouterTest : public QObject {
  Q_OBJECT
 private slots:
  void matchesParametersAndQuery_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("pattern");
    // Parameters and query values are encoded as "k=v" pairs joined by ';' in key order; an empty
    // pattern means no route should match and an error is expected.
    QTest::addColumn<QString>("params");  // "k=v;k=v"
    QTest::addColumn<QString>("query");

    QTest::newRow("plain") << "/home"
                           << "/home"
                           << ""
                           << "";
    QTest::newRow("id") << "/sales/orders/42"
                        << "/sales/orders/:id"
                        << "id=42"
                        << "";
    QTest::newRow("literal before parameter") << "/inventory/products/new"
                                              << "/inventory/products/new"
                                              << ""
                                              << "";
    QTest::newRow("parameter then literal") << "/inventory/products/p-9/edit"
                                            << "/inventory/products/:id/edit"
                                            << "id=p-9"
                                            << "";
    QTest::newRow("two parameters") << "/a/1/b/2"
                                    << "/a/:x/b/:y"
                                    << "x=1;y=2"
                                    << "";
    // Decoding happens after the path is split into segments, so %2F becomes a '/' inside the id
    // instead of adding a segment, while the reported location stays undecoded.
    QTest::newRow("encoded id") << "/sales/orders/a%2Fb%20c"
                                << "/sales/orders/:id"
                                << "id=a/b c"
                                << "";
    QTest::newRow("query") << "/change-password?forced=true"
                           << "/change-password"
                           << ""
                           << "forced=true";
    // In the query, '+' decodes to a space and %2B to a literal '+', giving q="a b" and r="1+1".
    QTest::newRow("query plus and percent") << "/home?q=a+b&r=1%2B1"
                                            << "/home"
                                            << ""
                                            << "q=a b;r=1+1";
    // The trailing slash is ignored for matching, but the location is still reported as "/home/".
    QTest::newRow("trailing slash") << "/home/"
                                    << "/home"
                                    << ""
                                    << "";
    QTest::newRow("case matters") << "/Home"
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("extra segment") << "/sales/orders/1/x"
                                   << ""
                                   << ""
                                   << "";
    // An empty last segment does not fill :id, so this location matches no route.
    QTest::newRow("empty segment is no id") << "/sales/orders/"
                                            << ""
                                            << ""
                                            << "";
  }
  void matchesParametersAndQuery() {
    QFETCH(QString, location);
    QFETCH(QString, pattern);
    QFETCH(QString, params);
    QFETCH(QString, query);
    AppRouter router({.routes = table()});
    QVERIFY(QCoro::waitFor(router.go(location)));
    const RouteState* state = router.currentState();
    QVERIFY(state);
    QCOMPARE(state->pattern, pattern);
    QCOMPARE(state->location, location);
    // An error is expected exactly when no pattern was expected, so the error case and the "no
    // match" case are one and the same.
    QCOMPARE(state->error.has_value(), pattern.isEmpty());
    // QMap iterates in key order, which makes the joined text deterministic, e.g. "x=1;y=2" for
    // the two-parameter row.
    auto join = [](const QMap<QString, QString>& m) {
      QStringList parts;
      for (auto it = m.cbegin(); it != m.cend(); ++it) parts << it.key() + "=" + it.value();
      return parts.join(';');
    };
    QCOMPARE(join(state->pathParameters), params);
    QCOMPARE(join(state->queryParameters), query);
  }

  void unknownPathShowsErrorPage() {
    AppRouter router({.routes = table()});
    QVERIFY(QCoro::waitFor(router.go("/nowhere")));
    // An unmatched path still shows a page, the error page, whose error text names the path; that
    // location is not recorded as a route on the navigator.
    QCOMPARE(router.navigator()->currentWidget()->objectName(), QString("routerErrorPage"));
    QVERIFY(router.currentState()->error->contains("/nowhere"));
    QVERIFY(!router.navigator()->containsRoute("/nowhere"));
  }

  void extraTravelsWithNavigationAndRedirect() {
    struct Customer {
      QString name;
    };
    RouteState built;
    ScriptedRedirect redirect;
    redirect.rules["/old-edit"] = "/inventory/products/7/edit";
    AppRouter router(
        {.routes = table(&built), .redirect = [&redirect](RouteState s) { return redirect.run(std::move(s)); }});
    // The extra value goes through the redirect and arrives on the state built for the final
    // route; extraAs<T>() yields nothing when asked for a type other than the stored one.
    QVERIFY(QCoro::waitFor(router.go("/old-edit", Customer{"Asha"})));
    QCOMPARE(built.pattern, QString("/inventory/products/:id/edit"));
    QVERIFY(built.extraAs<Customer>());
    QCOMPARE(built.extraAs<Customer>()->name, QString("Asha"));
    QVERIFY(!built.extraAs<int>());

    QVERIFY(QCoro::waitFor(router.go("/home")));
    // A later go() without an extra leaves the new state with no extra at all.
    QVERIFY(!router.currentState()->extra.has_value());
  }

  void redirectChainLimit_data() {
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("reachesTarget");
    // Five redirects in a row still reach the target; a sixth ends on the error page with a "Too
    // many redirects" message.
    QTest::newRow("five redirects pass") << 5 << true;
    QTest::newRow("six redirects fail") << 6 << false;
  }
  void redirectChainLimit() {
    QFETCH(int, hops);
    QFETCH(bool, reachesTarget);
    ScriptedRedirect redirect;
    // "/sales/orders/0" -> 1 -> ... -> hops, then "/home".
    for (int i = 0; i < hops - 1; ++i)
      redirect.rules[QString("/sales/orders/%1").arg(i)] = QString("/sales/orders/%1").arg(i + 1);
    // The last hop leaves the chain for "/home"; with hops = 5 the rules are 0→1, 1→2, 2→3, 3→4,
    // then 4→"/home", five redirects in all.
    redirect.rules[QString("/sales/orders/%1").arg(hops - 1)] = "/home";
    AppRouter router({.routes = table(), .redirect = [&redirect](RouteState s) { return redirect.run(std::move(s)); }});
    QVERIFY(QCoro::waitFor(router.go("/sales/orders/0")));
    if (reachesTarget) {
      QCOMPARE(router.location(), QString("/home"));
      QVERIFY(!router.currentState()->error);
    } else {
      QVERIFY(router.currentState()->error);
      QVERIFY(router.currentState()->error->startsWith("Too many redirects"));
      QCOMPARE(router.navigator()->currentWidget()->objectName(), QString("routerErrorPage"));
    }
  }

  void redirectLoopAndFailureEndOnErrorPage() {
    ScriptedRedirect redirect;
    redirect.rules["/login"] = "/home";
    redirect.rules["/home"] = "/login";
    AppRouter router({.routes = table(), .redirect = [&redirect](RouteState s) { return redirect.run(std::move(s)); }});
    // "/home" redirects to "/login", which redirects back to "/home"; revisiting a path ends the
    // chain with a "Redirect loop" error rather than the redirect limit.
    QVERIFY(QCoro::waitFor(router.go("/home")));
    QVERIFY(router.currentState()->error);
    QVERIFY(router.currentState()->error->startsWith("Redirect loop"));
  }

  void pushCompletesWithPoppedValue() {
    AppRouter router({.routes = table()});
    QVERIFY(QCoro::waitFor(router.go("/home")));
    QWidget* home = router.navigator()->currentWidget();
    QVERIFY(!router.canPop());

    // push() returns a task that stays pending until the pushed page is popped, and completes with
    // the value handed to pop(), wrapped in std::any.
    auto pushed = router.push("/sales/orders/5");
    QCOMPARE(router.location(), QString("/sales/orders/5"));
    QVERIFY(router.canPop());
    router.pop(QString("saved"));
    const std::any result = QCoro::waitFor(std::move(pushed));
    QVERIFY(std::any_cast<QString>(&result));
    QCOMPARE(std::any_cast<QString>(result), QString("saved"));
    QCOMPARE(router.location(), QString("/home"));
    // Pushing and popping keep the lower widget alive and show that same instance again instead of
    // rebuilding it.
    QCOMPARE(router.navigator()->currentWidget(), home);  // the lower page lived on

    // The last page is never popped.
    router.pop(QString("ignored"));
    QCOMPARE(router.location(), QString("/home"));
  }

  void pagePushedOutsideTheTableKeepsTheLocation() {
    AppRouter router({.routes = table()});
    Recorder recorder;
    router.addObserver(&recorder);
    QVERIFY(QCoro::waitFor(router.go("/home")));
    QPointer<QWidget> form = new QLabel("form");
    // A page pushed directly, without a route, keeps the current location and only sets pageName;
    // observers see a push whose new and previous locations are both "/home".
    auto pushed = router.pushPage(form, "FormPage");
    QCOMPARE(router.navigator()->currentWidget(), form.data());
    QCOMPARE(router.location(), QString("/home"));
    QCOMPARE(router.currentState()->pageName, QString("FormPage"));
    QCOMPARE(recorder.events.last(), QString("push /home from /home"));

    router.pop(QString("done"));
    QCOMPARE(std::any_cast<QString>(QCoro::waitFor(std::move(pushed))), QString("done"));
    QVERIFY(router.currentState()->pageName.isEmpty());
    // The popped page is deleted through deferred deletion, so posted delete events must be
    // flushed before the QPointer can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
    router.removeObserver(&recorder);
  }

  void goCompletesPendingPushesEmpty() {
    AppRouter router({.routes = table()});
    QVERIFY(QCoro::waitFor(router.go("/home")));
    auto first = router.push("/sales/orders/1");
    auto second = router.push("/sales/orders/2");
    // The depth counts the "/home" page plus the two pushed pages.
    QCOMPARE(router.navigator()->depth(), 3);
    // go() replaces the whole stack, leaving one page, and completes every pending push with an
    // empty std::any.
    QVERIFY(QCoro::waitFor(router.go("/login")));
    QCOMPARE(router.navigator()->depth(), 1);
    QVERIFY(!QCoro::waitFor(std::move(first)).has_value());
    QVERIFY(!QCoro::waitFor(std::move(second)).has_value());
  }

  void homeFoundUnderPushedPage() {
    AppRouter router({.routes = table()});
    QVERIFY(QCoro::waitFor(router.go("/home")));
    QPointer<QWidget> home = router.navigator()->currentWidget();
    auto pushed = router.push("/sales/orders/9");
    // containsRoute() answers for a page's pattern and for its concrete location alike, and it
    // also finds pages below the top one.
    QVERIFY(router.navigator()->containsRoute("/home"));
    QVERIFY(router.navigator()->containsRoute("/sales/orders/:id"));
    QVERIFY(router.navigator()->containsRoute("/sales/orders/9"));
    QVERIFY(home);
    // The covered page is kept alive but hidden while another page is above it.
    QVERIFY(!home->isVisibleTo(router.navigator()));

    QVERIFY(QCoro::waitFor(router.go("/login")));
    QVERIFY(!router.navigator()->containsRoute("/home"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Pages dropped by go() are deleted later, so deferred deletes are flushed first.
    QVERIFY(home.isNull());  // replaced pages are released
  }

  void goToSameBottomLocationKeepsThePage() {
    AppRouter router({.routes = table()});
    QVERIFY(QCoro::waitFor(router.go("/home")));
    QWidget* home = router.navigator()->currentWidget();
    auto pushed = router.push("/sales/orders/3");
    // Going to the location of the bottom page pops the pages above it and keeps the same bottom
    // widget.
    QVERIFY(QCoro::waitFor(router.go("/home")));
    QCOMPARE(router.navigator()->depth(), 1);
    QCOMPARE(router.navigator()->currentWidget(), home);
  }

  void newerNavigationWins() {
    ScriptedRedirect redirect;
    redirect.held = {"/sales/orders/slow"};
    AppRouter router({.routes = table(), .redirect = [&redirect](RouteState s) { return redirect.run(std::move(s)); }});
    QVERIFY(QCoro::waitFor(router.go("/home")));

    // This go() waits inside the held redirect, so the next go() starts while it is still pending.
    auto slow = router.go("/sales/orders/slow");
    auto fast = router.go("/login");
    QVERIFY(QCoro::waitFor(std::move(fast)));
    QCOMPARE(router.location(), QString("/login"));
    redirect.release();
    // Once released, the overtaken go() completes with false and leaves the newer location in
    // place.
    QVERIFY(!QCoro::waitFor(std::move(slow)));
    QCOMPARE(router.location(), QString("/login"));

    // An overtaken push opens nothing and completes empty.
    auto slowPush = router.push("/sales/orders/slow");
    auto fastPush = router.push("/sales/orders/1");
    // The released slow push resumes after the newer push has already opened its page; it opens
    // nothing, so the depth stays at the login page plus one.
    redirect.release();
    QVERIFY(!QCoro::waitFor(std::move(slowPush)).has_value());
    QCOMPARE(router.navigator()->depth(), 2);
    QCOMPARE(router.location(), QString("/sales/orders/1"));
  }

  void backKeysPopWhereAllowed_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Escape and Alt+Left are the two back keys under test.
    QTest::newRow("esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("alt+left") << int(Qt::Key_Left) << int(Qt::AltModifier);
  }
  void backKeysPopWhereAllowed() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppRouter router({.routes = table()});
    QVERIFY(QCoro::waitFor(router.go("/home")));
    // The key goes to the current page widget; with a single page there is nothing to pop.
    QTest::keyClick(router.navigator()->currentWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(router.location(), QString("/home"));  // nothing below: stays

    auto pushed = router.push("/sales/orders/4");
    QTest::keyClick(router.navigator()->currentWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(router.location(), QString("/home"));
    // A page popped by a back key completes its push with no value.
    QVERIFY(!QCoro::waitFor(std::move(pushed)).has_value());

    // Plain Left is no back key.
    auto again = router.push("/sales/orders/4");
    // Left without Alt is not a back key, so the pushed page stays on top.
    QTest::keyClick(router.navigator()->currentWidget(), Qt::Key_Left);
    QCOMPARE(router.location(), QString("/sales/orders/4"));
  }

  void observersSeeEveryChange() {
    Recorder recorder;
    AppRouter router({.routes = table()});
    router.addObserver(&recorder);
    QVERIFY(QCoro::waitFor(router.go("/home")));
    auto pushed = router.push("/sales/orders/1");
    router.pop();
    QVERIFY(QCoro::waitFor(router.go("/login")));
    router.removeObserver(&recorder);
    QVERIFY(QCoro::waitFor(router.go("/home")));
    // The first go() has no previous state, a pop reports the popped location and the one revealed
    // below it, and the final go() is missing because the observer was removed first.
    QCOMPARE(recorder.events, QStringList({"go /home", "push /sales/orders/1 from /home",
                                           "pop /sales/orders/1 from /home", "go /login from /home"}));
  }
};

ZORVEK_TEST(AppRouterTest);
#include "test_app_router.moc"
