#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>

#include "widgets/page.h"

class InvoiceDetailNotifier;
class LoadStates;
class QScrollArea;
class QVBoxLayout;

// One invoice as the server has it: its details, what is paid and still due, its payments, and
// the actions its status allows to a user who may record sales (issue a draft; record a payment
// against an issued invoice or cancel it). English only, but for the status pill.
class InvoiceDetailScreen : public Page {
  Q_OBJECT
 public:
  InvoiceDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);

  const QString& invoiceId() const { return id_; }

  // What the buttons do (tests and the preview drive them directly too).
  void issueInvoice();
  void cancelInvoice();
  void openRecordPayment();

  // Day, month and year of the time as read, without a change of zone: 05/03/2024.
  static QString formatDate(const QDateTime& date);
  // "mobile_money" gives "Mobile Money"; a method not known is shown as it is.
  static QString humanizeMethod(const QString& method);

 protected:
  void onFirstShow() override;

 private:
  void render();
  void renderBody();
  void setWorking(bool busy);
  bool canRecord() const;
  QCoro::Task<> confirmCancel();
  QCoro::Task<> recordPayment();
  // After a recorded payment: the detail and the list under it give way to a fresh list.
  void showFreshList();

  QString id_;
  // Held while the page lives: the notifier goes with its last holder.
  std::shared_ptr<InvoiceDetailNotifier> detail_;
  bool busy_ = false;
  LoadStates* states_;
  QScrollArea* scroll_;
};
