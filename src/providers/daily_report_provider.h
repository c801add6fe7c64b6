#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "models/accounting_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"

class ReportService;

// One daily report from the server. The first `load` fetches it; later ones while it is loading
// or loaded do nothing, so screens showing the same report share one request. `reload` fetches
// again and keeps what is shown until the answer replaces it.
class DailyReportNotifier : public StateNotifier<AsyncValue<DailyReport>> {
  Q_OBJECT
 public:
  DailyReportNotifier(QString id, std::shared_ptr<ReportService> service, QObject* parent = nullptr);

  const QString& id() const { return id_; }
  void load();
  void reload();

 private:
  QCoro::Task<> fetch(quint64 generation);

  QString id_;
  std::shared_ptr<ReportService> service_;
  bool started_ = false;
  quint64 generation_ = 0;
};

// The member of one report id: it hands out the report's notifier while a screen holds it. The
// notifier goes with the last screen that held it, so closing the screen drops the report and
// opening it again fetches it again; screens open at the same time share one notifier.
class DailyReportHolder {
 public:
  DailyReportHolder(QString id, std::shared_ptr<ReportService> service)
      : id_(std::move(id)), service_(std::move(service)) {}

  // The notifier shown now, or a new one when no screen holds it.
  std::shared_ptr<DailyReportNotifier> hold();
  bool isHeld() const { return !current_.expired(); }

 private:
  QString id_;
  std::shared_ptr<ReportService> service_;
  std::weak_ptr<DailyReportNotifier> current_;
};

std::shared_ptr<DailyReportHolder> makeDailyReportHolder(ProviderContainer& c, const QString& id);

// Keyed by the report id.
inline const FamilyProvider<DailyReportHolder, QString> dailyReportProvider{"dailyReportProvider",
                                                                           makeDailyReportHolder};
