/*
 * Turns locations into route states, runs the configured redirect chain, builds pages and keeps
 * the NavigatorStack in step, telling observers and emitting locationChanged after each change.
 * Every go and push takes a fresh value of serial_ before resolving; resolve compares it after
 * each redirect answer, so only the newest navigation reaches the stack. A push stays suspended on
 * the PopCompletion stored with its entry until pop completes it with a value. The detached
 * variants wrap those tasks in a void coroutine handed to detach.
 */
#include "router/app_router.h"

#include "platform/detach.h"

#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <exception>

namespace {

// Built without a parent, so whoever receives it owns it; buildPage returns it to be stored in the
// navigator entry like any other page.
QWidget* defaultErrorPage(const RouteState& state) {
  auto* page = new QWidget;
  page->setObjectName("routerErrorPage");
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Page not found"), page);
  title->setObjectName("routerErrorTitle");
  auto* detail = new QLabel(state.error.value_or(QString()), page);
  detail->setObjectName("routerErrorText");
  // The location can come from outside (a link, a notification): never read it as markup.
  detail->setTextFormat(Qt::PlainText);
  detail->setWordWrap(true);
  layout->addStretch();
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(detail, 0, Qt::AlignHCenter);
  layout->addStretch();
  return page;
}

}  // namespace

// Patterns are compiled in route order, so patterns_[i] belongs to config_.routes[i];
// matchLocation and buildPage both rely on that pairing. The navigator starts without a parent,
// and its back request is routed through goBack so that back on the last page does nothing.
AppRouter::AppRouter(RouterConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), navigator_(new NavigatorStack) {
  patterns_.reserve(config_.routes.size());
  for (const auto& route : config_.routes) patterns_.emplace_back(route.path);
  connect(navigator_, &NavigatorStack::backRequested, this, &AppRouter::goBack);
}

AppRouter::~AppRouter() {
  // Unless a window took it, the navigator is ours.
  if (navigator_ && !navigator_->parent()) delete navigator_;
}

void AppRouter::start() { goDetached(config_.initialLocation); }

// The task is passed in as an argument rather than captured: the argument lives in the coroutine
// frame, while a coroutine lambda's captures would not outlive its first suspension. The bool
// answer is dropped.
void AppRouter::goDetached(QString location, std::any extra) {
  const QString where = QStringLiteral("go to %1").arg(location);
  detach([](QCoro::Task<bool> going) -> QCoro::Task<> { co_await std::move(going); }(
             go(std::move(location), std::move(extra))),
         where);
}

void AppRouter::pushDetached(QString location) {
  const QString where = QStringLiteral("push %1").arg(location);
  detach([](QCoro::Task<std::any> pushing) -> QCoro::Task<> { co_await std::move(pushing); }(push(std::move(location))),
         where);
}

const RouteState* AppRouter::currentState() const {
  if (!navigator_ || !navigator_->top()) return nullptr;
  return &navigator_->top()->state;
}

QString AppRouter::location() const {
  const RouteState* state = currentState();
  return state ? state->location : QString();
}

// Null and already-registered observers are ignored, so each observer hears each event once.
void AppRouter::addObserver(NavigationObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void AppRouter::removeObserver(NavigationObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// The first pattern whose match succeeds wins and supplies the path parameters; with no match,
// pattern stays empty and resolve later turns that into a "No page" error.
RouteState AppRouter::matchLocation(const QString& location, std::any extra) const {
  const SplitLocation split = splitLocation(location);
  RouteState state;
  state.location = location;
  state.path = split.path;
  state.queryParameters = split.query;
  state.extra = std::move(extra);
  for (const auto& pattern : patterns_) {
    if (auto params = pattern.match(split.path)) {
      state.pattern = pattern.pattern();
      state.pathParameters = std::move(*params);
      break;
    }
  }
  return state;
}

// The location is still matched so the error page sees its path, query and pattern alongside the
// message.
RouteState AppRouter::errorState(const QString& location, std::any extra, QString error) const {
  RouteState state = matchLocation(location, std::move(extra));
  state.error = std::move(error);
  return state;
}

// Follows redirects until one answers nothing or its own location. chain holds every location
// visited, so the limit check allows config_.redirectLimit redirects: with 5, a sixth makes chain
// hold 7 entries, 7 - 1 = 6 > 5, and the navigation ends in an error state. The loop check catches
// /a => /b => /a, where indexOf finds "/a" at 0 rather than at 2.
QCoro::Task<std::optional<RouteState>> AppRouter::resolve(QString location, std::any extra, quint64 serial) {
  QPointer<AppRouter> self(this);
  RouteState state = matchLocation(location, std::move(extra));
  QStringList chain{state.location};
  while (config_.redirect) {
    std::optional<QString> target;
    std::optional<QString> failure;
    try {
      // Arguments are bound outside the co_await expression: g++ 12 may destroy temporaries
      // of such an expression twice.
      auto pending = config_.redirect(state);
      target = co_await std::move(pending);
    } catch (const std::exception& e) {
      failure = QStringLiteral("Redirect failed: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
      failure = QStringLiteral("Redirect failed");
    }
    // self guards a router destroyed while the redirect was pending; serial guards a newer go or
    // push started meanwhile. Either way nothing is shown.
    if (!self || serial != serial_) co_return std::nullopt;  // overtaken by a newer navigation
    if (failure) co_return errorState(state.location, std::move(state.extra), *failure);
    if (!target || *target == state.location) break;
    chain << *target;
    if (static_cast<int>(chain.size()) - 1 > config_.redirectLimit)
      co_return errorState(location, std::move(state.extra),
                           QStringLiteral("Too many redirects: %1").arg(chain.join(QStringLiteral(" => "))));
    if (chain.indexOf(*target) != chain.size() - 1)
      co_return errorState(location, std::move(state.extra),
                           QStringLiteral("Redirect loop: %1").arg(chain.join(QStringLiteral(" => "))));
    // The extra object travels on with the redirected navigation.
    state = matchLocation(*target, std::move(state.extra));
  }
  // An already set error is kept, so a redirect failure is not masked by "No page".
  if (state.pattern.isEmpty() && !state.error) state.error = QStringLiteral("No page for %1").arg(state.path);
  co_return state;
}

// Finds the route by its pattern text. A builder that returns null or throws writes the reason
// into state, and the state then falls through to the error builder, and past it to the built-in
// page when that also gives null, so a page is always returned.
QWidget* AppRouter::buildPage(RouteState& state) {
  if (!state.error) {
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
      if (patterns_[i].pattern() != state.pattern) continue;
      try {
        if (QWidget* page = config_.routes[i].builder(state)) return page;
        state.error = QStringLiteral("No page for %1").arg(state.path);
      } catch (const std::exception& e) {
        state.error = QStringLiteral("Page failed: %1").arg(QString::fromUtf8(e.what()));
      }
      break;
    }
  }
  if (config_.errorBuilder) {
    if (QWidget* page = config_.errorBuilder(state)) return page;
  }
  return defaultErrorPage(state);
}

QCoro::Task<bool> AppRouter::go(QString location, std::any extra) {
  QPointer<AppRouter> self(this);
  // Taken before resolving, so any navigation started later makes this one stale.
  const quint64 serial = ++serial_;
  auto resolving = resolve(std::move(location), std::move(extra), serial);
  std::optional<RouteState> resolved = co_await std::move(resolving);
  if (!self || !resolved || !navigator_) co_return false;

  // Copied because replaceEntries replaces the entry that top points to, and observers still need
  // the old state.
  std::optional<RouteState> previous;
  if (const auto* top = navigator_->top()) previous = top->state;

  NavigatorStack::Entry entry;
  entry.state = std::move(*resolved);
  // Going again to the page at the bottom (same location, no extra object) keeps it and its
  // state, as with a tab layout that should not be rebuilt.
  const auto& entries = navigator_->entries();
  if (!entries.empty() && !entry.state.error && entries.front().page && !entries.front().state.error &&
      entries.front().state.location == entry.state.location && !entries.front().state.extra.has_value() &&
      !entry.state.extra.has_value()) {
    entry.page = entries.front().page;
  } else {
    entry.page = buildPage(entry.state);
  }
  navigator_->replaceEntries(std::move(entry));
  const RouteState& now = navigator_->top()->state;
  // A copy is iterated so an observer may add or remove observers inside its callback.
  for (auto* observer : std::vector(observers_)) observer->didReplace(now, previous ? &*previous : nullptr);
  emit locationChanged();
  co_return true;
}

QCoro::Task<std::any> AppRouter::push(QString location, std::any extra) {
  QPointer<AppRouter> self(this);
  const quint64 serial = ++serial_;
  auto resolving = resolve(std::move(location), std::move(extra), serial);
  std::optional<RouteState> resolved = co_await std::move(resolving);
  // Overtaken or orphaned pushes complete at once with an empty value.
  if (!self || !resolved || !navigator_) co_return std::any{};
  QWidget* page = buildPage(*resolved);
  auto pushing = pushEntry(std::move(*resolved), page);
  co_return co_await std::move(pushing);
}

// With no page below there is nothing to take the page over, so it is deleted here. The new state
// copies the location and path of the page below but has no pattern; pageName tells observers what
// it is.
QCoro::Task<std::any> AppRouter::pushPage(QWidget* page, QString name) {
  if (!navigator_ || !navigator_->top()) {
    delete page;
    co_return std::any{};
  }
  RouteState state;
  state.location = navigator_->top()->state.location;
  state.path = navigator_->top()->state.path;
  state.pageName = std::move(name);
  auto pushing = pushEntry(std::move(state), page);
  co_return co_await std::move(pushing);
}

void AppRouter::pushPageDetached(QWidget* page, QString name) {
  const QString where = QStringLiteral("push page %1").arg(name);
  detach([](QCoro::Task<std::any> pushing) -> QCoro::Task<> { co_await std::move(pushing); }(
                                               pushPage(page, std::move(name))),
         where);
}

// The completion is shared by the entry and this frame, so it outlives the entry. isDone is
// checked first because an observer may already have popped the page during the callbacks above,
// and the completed signal would then never come again.
QCoro::Task<std::any> AppRouter::pushEntry(RouteState state, QWidget* page) {
  std::optional<RouteState> previous;
  if (const auto* top = navigator_->top()) previous = top->state;

  auto completion = std::make_shared<PopCompletion>();
  NavigatorStack::Entry entry;
  entry.state = std::move(state);
  entry.page = page;
  entry.completion = completion;
  navigator_->pushEntry(std::move(entry));
  const RouteState& now = navigator_->top()->state;
  for (auto* observer : std::vector(observers_)) observer->didPush(now, previous ? &*previous : nullptr);
  emit locationChanged();

  if (!completion->isDone()) co_await qCoro(completion.get(), &PopCompletion::completed);
  co_return completion->value();
}

// The bottom page can never be popped, so the stack always keeps a top once it has one.
bool AppRouter::canPop() const { return navigator_ && navigator_->depth() > 1; }

void AppRouter::pop(std::any value) {
  if (!canPop()) return;
  NavigatorStack::Entry popped = navigator_->popEntry();
  // After a pop the stack still holds at least one entry, so top is never null here.
  const RouteState& now = navigator_->top()->state;
  for (auto* observer : std::vector(observers_)) observer->didPop(popped.state, &now);
  emit locationChanged();
  // Last: completing resumes the push's awaiter, which may navigate again.
  if (popped.completion) popped.completion->complete(std::move(value));
}

void AppRouter::goBack() {
  if (canPop()) pop();
}
