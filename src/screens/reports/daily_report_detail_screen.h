#pragma once

#include <QString>

#include <memory>

#include "models/accounting_models.h"
#include "widgets/page.h"

class DailyReportNotifier;
class LoadStates;
class QVBoxLayout;

// The server's digest of one day, read-only: sales, expenses with their lines, and the catalog
// and customer changes when there were any. English and Swahili. The report is held while the
// screen shows it and fetched again when the screen opens again.
class DailyReportDetailScreen : public Page {
  Q_OBJECT
 public:
  DailyReportDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);
  ~DailyReportDetailScreen() override;

  const QString& id() const { return id_; }

  // "5 Mar 2024": the day as it was read, no zone conversion.
  static QString formatDate(const QDate& day);

 protected:
  void onFirstShow() override;

 private:
  void render();
  void renderLoaded(const DailyReport& report);

  QString id_;
  std::shared_ptr<DailyReportNotifier> report_;  // held while the screen lives
  LoadStates* states_;
  QVBoxLayout* loadedColumn_;
  QWidget* loadedPage_ = nullptr;
};
