#pragma once

#include <QString>

#include <memory>

#include "widgets/page.h"

class AuditEntryNotifier;
class BusySpinner;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct AuditLog;

// One audit entry: who acted and when, the summary, the action and the record acted on, where
// it came from, and the fields it changed in the server's order. Loads each time it opens; a
// failure shows its text with "Retry".
class AuditLogDetailScreen : public Page {
  Q_OBJECT
 public:
  AuditLogDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);
  ~AuditLogDetailScreen() override;

 protected:
  void onFirstShow() override;

 private:
  void load();
  void render();
  void build(const AuditLog& entry);
  void revealInTurns();
  bool hasEntry() const;

  QString id_;
  std::shared_ptr<AuditEntryNotifier> entry_;
  QStackedWidget* states_;
  QLabel* error_;
  QPushButton* retry_;
  QWidget* column_;
  QVBoxLayout* columnLayout_;
  bool built_ = false;
};
