#include "router/navigator_stack.h"

#include <QApplication>
#include <QKeyEvent>

#include "router/back_handler.h"

NavigatorStack::NavigatorStack(QWidget* parent) : QStackedWidget(parent) {
  setObjectName("navigatorStack");
  // Lets the navigator hold the keyboard focus when the page has no focusable child, so
  // the back keys still arrive.
  setFocusPolicy(Qt::ClickFocus);
}

NavigatorStack::~NavigatorStack() {
  for (auto& entry : entries_) {
    if (entry.completion) entry.completion->complete({});
  }
}

bool NavigatorStack::containsRoute(const QString& route) const {
  for (const auto& entry : entries_) {
    if (entry.state.error) continue;
    if (entry.state.pattern == route || entry.state.path == route) return true;
  }
  return false;
}

void NavigatorStack::pushEntry(Entry entry) {
  if (entry.page && indexOf(entry.page) < 0) addWidget(entry.page);
  entries_.push_back(std::move(entry));
  showTop();
}

NavigatorStack::Entry NavigatorStack::popEntry() {
  Entry entry = std::move(entries_.back());
  entries_.pop_back();
  showTop();
  if (entry.page) {
    removeWidget(entry.page);
    entry.page->hide();
    entry.page->deleteLater();
  }
  return entry;
}

void NavigatorStack::replaceEntries(Entry entry) {
  std::vector<Entry> old = std::move(entries_);
  entries_.clear();
  pushEntry(std::move(entry));
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    if (it->page && it->page == entries_.back().page) continue;  // the kept page
    discard(*it);
  }
}

void NavigatorStack::discard(Entry& entry) {
  if (entry.page) {
    removeWidget(entry.page);
    entry.page->hide();
    entry.page->deleteLater();
  }
  if (entry.completion) entry.completion->complete({});
}

void NavigatorStack::showTop() {
  if (entries_.empty() || !entries_.back().page) return;
  QWidget* page = entries_.back().page;
  setCurrentWidget(page);
  // Keep the keyboard inside the navigator so Esc and Alt+Left reach it, unless the focus
  // is already on the new page or somewhere outside the navigator (an overlay). The stack hands
  // focus that was on the old page to the new page's first control; when that is one a page
  // should not open on, the navigator takes it instead (Tab goes on from there to that control).
  QWidget* focus = QApplication::focusWidget();
  const bool inNavigator = focus && (focus == this || isAncestorOf(focus));
  const bool notAStart = focus && page->isAncestorOf(focus) && focus->property(kNoOpeningFocus).toBool();
  if (!focus || (inNavigator && !page->isAncestorOf(focus)) || notAStart) setFocus(Qt::OtherFocusReason);
  // A page shown again gets back the control it last had (the row that opened the page just
  // left), so the keyboard goes on from there.
  QWidget* kept = page->focusWidget();
  if (hasFocus() && kept && kept != page && kept->isVisibleTo(page) && kept->isEnabled() &&
      !kept->property(kNoOpeningFocus).toBool())
    kept->setFocus(Qt::OtherFocusReason);
}

void NavigatorStack::keyPressEvent(QKeyEvent* event) {
  const bool esc = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
  const bool altLeft = event->key() == Qt::Key_Left && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
  if (esc || altLeft) {
    event->accept();
    // The page on top may take the request (a step back inside it, or no leaving for now).
    const Entry* entry = top();
    auto* handler = entry ? dynamic_cast<BackHandler*>(entry->page.data()) : nullptr;
    if (!handler || !handler->handleBack()) emit backRequested();
    return;
  }
  QStackedWidget::keyPressEvent(event);
}
