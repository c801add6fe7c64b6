#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

#include "widgets/page.h"

class InvoiceListNotifier;
class InvoiceListView;
class LoadStates;
class PullToRefreshArea;
class QPushButton;

// The business's invoices as stored on the device, refreshed from the server, with a row of
// status chips that filters them. A card opens the invoice's detail. English only.
class InvoiceListScreen : public Page {
  Q_OBJECT
 public:
  explicit InvoiceListScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~InvoiceListScreen() override;

  InvoiceListNotifier& notifier() const { return *list_; }
  InvoiceListView* listView() const { return listView_; }
  // Chooses a chip's status ("all" too) and loads, as a click on it does.
  void selectStatus(const QString& status);
  void openInvoice(const QString& id);

 protected:
  void onFirstShow() override;

 private:
  void render();
  void reload();
  QCoro::Task<> refresh();

  std::shared_ptr<InvoiceListNotifier> list_;
  QList<QPushButton*> chips_;
  LoadStates* body_;
  InvoiceListView* listView_;
  PullToRefreshArea* pull_;
  QString shownFilter_ = QStringLiteral("all");  // the chip whose rows the list shows
};
