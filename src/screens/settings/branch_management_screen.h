#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/auth_models.h"
#include "services/branch_service.h"
#include "widgets/page.h"

class BranchCreator;
class BusySpinner;
class LoadStates;
class PullToRefreshArea;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The business's branches, for the owner: lists them (pulled down to reload), adds one in a
// sheet, and switches the session to another. A switch wipes the local tables and waits for the
// first sync pass of the new branch, so while it runs no other switch or add can start; a
// refused or failed switch keeps the page open and shows why.
class BranchManagementScreen : public Page {
  Q_OBJECT
 public:
  explicit BranchManagementScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The line under a branch's name: its code, " · ", and its location, or its status without one.
  static QString subtitleOf(const Branch& branch);

  bool isSwitching() const { return switching_; }

 protected:
  void onFirstShow() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> load();
  QCoro::Task<> create();
  void switchTo(const QString& branchId);
  void render();
  void arrange();
  void setSwitching(bool switching);

  BranchService& service_;
  BranchCreator& creator_;  // keeps the key of a branch whose answer was lost
  std::optional<BranchListResult> result_;
  bool loading_ = true;
  bool switching_ = false;
  bool creating_ = false;

  LoadStates* states_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* listBody_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  PullToRefreshArea* pull_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* fab_ = nullptr;
  QList<QPushButton*> switchButtons_;
};
