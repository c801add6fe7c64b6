#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <deque>

#include "sync/sync_engine.h"

class ConflictSheet;
class ProviderContainer;

// Wraps a page (the main layout on the home route) and turns the sync engine's conflict events
// into conflict sheets, one at a time in arrival order, over whatever page is in front. Shows
// its child unchanged:
//
//   return new ConflictResolver(container, new MainLayout(container));
//
// While it lives it listens to the engine (which it creates if needed); events raised while no
// resolver exists reach nobody, and their rows stay listed on the sync errors screen.
class ConflictResolver : public QWidget {
  Q_OBJECT
 public:
  ConflictResolver(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
  ~ConflictResolver() override;

  QWidget* child() const { return child_; }
  bool isShowingSheet() const { return showing_; }
  int waitingCount() const { return int(waiting_.size()); }

 private:
  void onConflict(ConflictEvent event);
  QCoro::Task<void> showNext();

  ProviderContainer& container_;
  QWidget* child_;
  std::deque<ConflictEvent> waiting_;
  bool showing_ = false;
  bool disposed_ = false;
  QPointer<ConflictSheet> sheet_;
};
