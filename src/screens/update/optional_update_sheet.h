#pragma once

#include <QCoroTask>

#include "models/app_update.h"
#include "widgets/app_bottom_sheet_content.h"

class AppUpdateNotifier;
class QPushButton;

// The content of the sheet that offers an optional update: the policy's title and message,
// "Later" (puts this build off and closes) and "Update now" (opens the store, stays open).
class OptionalUpdateSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  OptionalUpdateSheet(AppUpdateNotifier& notifier, AppUpdatePolicy policy, QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; completes when it closes. Only its own
  // buttons close it.
  static QCoro::Task<> show(QWidget* context, AppUpdateNotifier& notifier, AppUpdatePolicy policy);

 private:
  AppUpdateNotifier& notifier_;
  AppUpdatePolicy policy_;
  QPushButton* later_;
  QPushButton* updateNow_;
};
