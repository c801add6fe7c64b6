#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

#include "database/tables/tables.h"

class ProviderContainer;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SyncErrorCard;
class SyncErrorsNotifier;

// The queued writes that need the user: failed rows and conflicts, newest first. Each can be
// retried (or resolved, for a conflict) or discarded; "Retry all" retries every row shown.
// The rows come from the sync errors notifier, which follows the queue. English only.
class SyncErrorsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SyncErrorsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~SyncErrorsScreen() override;

  // The rows on show, in list order.
  const std::vector<SyncQueueData>& rows() const { return rows_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void startWatching();
  void showState();
  void showError(const QString& text);
  void render(std::vector<SyncQueueData> rows);
  void goBack();

  QCoro::Task<void> discardItem(SyncQueueData row);
  QCoro::Task<void> resolveConflict(SyncQueueData row);

  ProviderContainer& container_;
  SyncErrorsNotifier* errors_ = nullptr;  // read at the first show
  std::vector<SyncQueueData> rows_;
  bool started_ = false;

  QToolButton* back_;
  QPushButton* retryAll_;
  QStackedWidget* states_;
  QLabel* error_;
  QWidget* listBody_;
  QVBoxLayout* listLayout_;
};
