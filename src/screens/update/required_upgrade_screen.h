#pragma once

#include <QWidget>

#include "models/app_update.h"

class QLabel;
class QPushButton;

// The screen that stands in front of the whole application while the installed build may no
// longer be used. It only shows the policy; the gate decides what its buttons do.
class RequiredUpgradeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit RequiredUpgradeScreen(AppUpdatePolicy policy, QWidget* parent = nullptr);

  const AppUpdatePolicy& policy() const { return policy_; }
  // Disables the buttons while a retry runs.
  void setBusy(bool busy);

 signals:
  void updateRequested();
  void retryRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AppUpdatePolicy policy_;
  QLabel* latestVersion_;
  QPushButton* update_;
  QPushButton* retry_;
};
