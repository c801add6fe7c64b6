#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "screens/more/menu_group.h"

class BusySpinner;
class AppIcon;
class ProviderContainer;
class QPushButton;
class SyncQueueCountNotifier;
class TintBadge;

// The local sync queue at a glance: a spinner while anything waits to be sent (or a manual
// pass runs), else a tick; how many writes are pending; "Sync now"; and, while any write failed
// or is in conflict, a "Sync Errors" row with their number. English only.
class SyncSection : public MenuGroup {
  Q_OBJECT
 public:
  explicit SyncSection(ProviderContainer& container, QWidget* parent = nullptr);

  bool isSyncing() const { return syncing_; }
  bool showsSpinner() const;
  QString statusText() const;
  // Empty while the errors row is hidden.
  QString errorsBadge() const;

  // "1 item pending sync", "3 items pending sync", or "All changes synced" for 0.
  static QString statusTextFor(int pending);

 private:
  void render();
  void setSyncing(bool syncing);
  // One forced pass at a time from here; a second press while it runs does nothing.
  QCoro::Task<> syncNow();

  ProviderContainer& container_;
  SyncQueueCountNotifier& pending_;
  SyncQueueCountNotifier& failed_;
  bool syncing_ = false;

  BusySpinner* spinner_;
  AppIcon* tick_;
  QLabel* status_;
  QPushButton* syncButton_;
  QWidget* errorsDivider_;
  MenuRow* errorsRow_;
  TintBadge* badge_ = nullptr;
};
