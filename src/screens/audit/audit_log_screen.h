#pragma once

#include <qcoro/qcorotask.h>

#include "widgets/page.h"

class AuditChip;
class AuditLogModel;
class AuditLogNotifier;
class LoadStates;
class PullToRefreshArea;
class QListView;
class QPushButton;

// The owner's audit log: an action chip, a date chip and "Clear" over the entries, newest first,
// a page of 50 at a time. Scrolling to within 400 px of the end fetches the next page, and so
// does a page too short to scroll. The list and the empty view refresh when pulled; a load
// failure shows once as a toast. A row opens the entry.
class AuditLogScreen : public Page {
  Q_OBJECT
 public:
  static constexpr int kLoadMoreDistance = 400;

  explicit AuditLogScreen(ProviderContainer& container, QWidget* parent = nullptr);

  QListView* list() const { return list_; }
  AuditLogModel* model() const { return model_; }

 protected:
  void onFirstShow() override;

 private:
  void render();
  void pickAction();
  void pickDateRange();
  void openEntry(const QModelIndex& index);
  QCoro::Task<> pullRefresh();
  QCoro::Task<> runPickAction();
  QCoro::Task<> runPickDateRange();

  AuditLogNotifier& log_;
  AuditChip* actionChip_ = nullptr;
  AuditChip* dateChip_ = nullptr;
  QPushButton* clear_ = nullptr;
  LoadStates* states_ = nullptr;
  PullToRefreshArea* listPull_ = nullptr;
  QListView* list_ = nullptr;
  AuditLogModel* model_ = nullptr;
  bool picking_ = false;
};
