#pragma once

#include <QObject>
#include <QPointer>
#include <QStackedWidget>

#include <any>
#include <memory>
#include <vector>

#include "platform/pop_completion.h"
#include "router/route_state.h"

// Set (true) on a control a page should not open with the keyboard on, although it comes first
// in the Tab order: the app bar's back arrow would open every page showing its focus ring.
inline constexpr char kNoOpeningFocus[] = "noOpeningFocus";

// The pages of the router, bottom to top. Only the top page is visible; the lower ones stay
// alive (with their state) until they are popped or a go replaces the stack.
class NavigatorStack : public QStackedWidget {
  Q_OBJECT
 public:
  struct Entry {
    RouteState state;
    QPointer<QWidget> page;
    std::shared_ptr<PopCompletion> completion;
  };

  explicit NavigatorStack(QWidget* parent = nullptr);
  ~NavigatorStack() override;

  const std::vector<Entry>& entries() const { return entries_; }
  int depth() const { return static_cast<int>(entries_.size()); }
  const Entry* top() const { return entries_.empty() ? nullptr : &entries_.back(); }

  // True when a page of the route (its pattern, such as "/sales/orders/:id", or its path,
  // such as "/home") is anywhere on the stack.
  bool containsRoute(const QString& route) const;

  void pushEntry(Entry entry);
  // Removes the top page and answers it (its widget is deleted later).
  Entry popEntry();
  // Replaces every page; pages that are not kept are deleted, their pushes completed empty.
  void replaceEntries(Entry entry);

 signals:
  // Esc or Alt+Left reached the navigator without being used by the page.
  void backRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showTop();
  void discard(Entry& entry);

  std::vector<Entry> entries_;
};
