#pragma once

// The world of a screen test: the test world (a real database file, the fake server, a manual
// clock) with instant motion, a window of a chosen width and language that holds one screen,
// the toasts that window shows, and widgets found by object name.
//
//   ScreenWorld w;
//   auto* screen = w.show(new CustomerFormScreen(*w.container, std::nullopt), 800, /*swahili=*/true);
//   QTest::mouseClick(w.find<QPushButton>("customerSubmitButton"), Qt::LeftButton);
//   QCOMPARE(w.toasts.last(), QString("error: Jina linahitajika"));
//
// Area worlds (sales screens, catalog tab, ...) derive from it and add their data. A world that
// already has its own container and clock (a signed-in session fixture, an inventory world) gets
// the same screen parts as ScreenWorldOn<ThatWorld>: the base only needs `container` and `clock`.

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <any>
#include <memory>
#include <vector>

#include "platform/detach.h"
#include "providers/locale_provider.h"
#include "router/navigator_stack.h"
#include "router/router_provider.h"
#include "support/app_world.h"
#include "support/seen_objects.h"
#include "widgets/app_toast.h"
#include "widgets/motion/motion.h"
#include "widgets/overlay_host.h"

// The toasts a window shows, in order, as "error: text" or "notice: text"; instant motion lets
// a toast leave at once, so they are recorded as they come.
class ToastLog : public QObject {
 public:
  QStringList shown;

  void watch(QWidget* window) { window->installEventFilter(this); }
  QString last() const { return shown.value(shown.size() - 1); }
  int count() const { return int(shown.size()); }
  void clear() { shown.clear(); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished)
      if (auto* toast = qobject_cast<AppToast*>(static_cast<QChildEvent*>(event)->child());
          toast && !seen_.contains(toast)) {
        seen_.remember(toast);
        shown << (toast->isError() ? QStringLiteral("error: ") : QStringLiteral("notice: ")) + toast->message();
      }
    return false;
  }

 private:
  SeenObjects seen_;
};

template <class Base>
struct ScreenWorldOn : Base {
  ScopedInstantMotion instant;
  std::unique_ptr<QWidget> window;
  ToastLog toasts;

  // Takes the base world's own arguments (the test world's options, a session fixture's flags).
  template <class... Args>
  explicit ScreenWorldOn(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->clock->timeScale = 100.0;  // a toast stays up while a test reads it
  }
  ~ScreenWorldOn() { close(); }

  // Shows `screen` alone in a window `width` wide (and `height` high), in English or Swahili.
  template <class T>
  T* show(T* screen, int width = 1300, bool swahili = false, int height = 900) {
    close();
    window = std::make_unique<QWidget>();
    window->setLocale(swahili ? LocaleNotifier::swahili() : LocaleNotifier::english());
    toasts.watch(window.get());
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(screen);
    window->resize(width, height);
    window->show();
    QCoreApplication::processEvents();
    return screen;
  }
  // Closes the window (its toast first) and lets what it held go.
  void close() {
    if (!window) return;
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    if (AppToast* toast = AppToast::current()) toast->dismiss();
    window.reset();
    QCoreApplication::processEvents();
  }

  template <class T = QWidget>
  T* find(const QString& name) const {
    return window ? window->findChild<T*>(name) : nullptr;
  }
  // Whether the widget named `name` is shown (in the window and not hidden).
  bool shows(const QString& name) const {
    QWidget* w = find(name);
    return w && w->isVisibleTo(window.get());
  }
  // The sheet or dialog on top of the window's overlays, if any.
  QWidget* topSheet() const {
    OverlayHost* host = window ? OverlayHost::of(window.get()) : nullptr;
    return host ? host->topPanel() : nullptr;
  }
  AppRouter& router() { return this->container->read(routerProvider); }

  // A window that shows the pages of a router with `routes` and a blank "/home", started there.
  AppRouter& showRouter(std::vector<RouteDefinition> routes, int width = 1300, bool swahili = false) {
    RouterConfig config;
    config.routes = std::move(routes);
    config.routes.push_back({QStringLiteral("/home"), [](const RouteState&) -> QWidget* { return new QWidget; }});
    config.initialLocation = QStringLiteral("/home");
    this->container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    AppRouter& r = router();
    show(r.navigator(), width, swahili);
    r.start();
    waitUntil([&r] { return r.location() == QStringLiteral("/home"); });
    return r;
  }
  // Opens `location` over the current page; answers its page once it is on top and has started.
  template <class T = QWidget>
  T* push(const QString& location, std::any extra = {}) {
    detach(pushed(router(), location, std::move(extra)), QStringLiteral("test push"));
    if (!waitUntil([&] { return router().location() == location; })) return nullptr;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return qobject_cast<T*>(router().navigator()->top()->page.data());
  }

  // The push of `location` as a task (for a test that awaits or detaches it itself).
  static QCoro::Task<> pushed(AppRouter& router, QString location, std::any extra) {
    auto pushing = router.push(std::move(location), std::move(extra));
    co_await std::move(pushing);
  }
};

using ScreenWorld = ScreenWorldOn<AppWorld>;
