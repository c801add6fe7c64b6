#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

#include "database/tables/tables.h"
#include "widgets/page.h"

class LoadStates;
class QPushButton;
class QVBoxLayout;
class SyncErrorCard;
class SyncErrorsNotifier;

// The queued writes that need the user: failed rows and conflicts, newest first. Each can be
// retried (or resolved, for a conflict) or discarded; "Retry all" retries every row shown.
// The rows come from the sync errors notifier, which follows the queue. English only.
class SyncErrorsScreen : public Page {
  Q_OBJECT
 public:
  explicit SyncErrorsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~SyncErrorsScreen() override;

  // The rows on show, in list order.
  const std::vector<SyncQueueData>& rows() const { return rows_; }

 protected:
  void onFirstShow() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void showState();
  void showError(const QString& text);
  void render(std::vector<SyncQueueData> rows);
  void run(std::function<QCoro::Task<void>()> action);

  QCoro::Task<void> discardItem(SyncQueueData row);
  QCoro::Task<void> resolveConflict(SyncQueueData row);

  SyncErrorsNotifier* errors_ = nullptr;  // read at the first show
  std::vector<SyncQueueData> rows_;

  QPushButton* retryAll_;
  LoadStates* states_;
  QWidget* listBody_;
  QVBoxLayout* listLayout_;
};
