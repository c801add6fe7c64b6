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

std::shared_ptr<DailyReportNotifier> makeDailyReportNotifier(ProviderContainer& c, const QString& id);

// Keyed by the report id and held by the screens showing it: screens open at the same time share
// one notifier, and it goes with the last of them, so opening the report again fetches it again.
inline const ScopedFamilyProvider<DailyReportNotifier, QString> dailyReportProvider{"dailyReportProvider",
                                                                                   makeDailyReportNotifier};
