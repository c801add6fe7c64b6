#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

#include "models/sales_models.h"
#include "widgets/page.h"

class LoadStates;
class OrderDetailNotifier;
class SalesNotifier;
class QAbstractButton;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
struct OrderDetailState;

// One sale order: status and sale type, customer, date, payment, lines, totals and notes. A
// pending credit order shows what is still owed and, with an invoice, takes payments; a pending
// order can be cancelled. Both changes need the right to record sales. Opening the page reads
// the order again (a copy another page holds shows meanwhile).
class OrderDetailScreen : public Page {
  Q_OBJECT
 public:
  OrderDetailScreen(ProviderContainer& container, QString orderId, QWidget* parent = nullptr);

  const QString& orderId() const { return orderId_; }

 protected:
  void onFirstShow() override;

 private:
  void buildTitleBar();
  void render();
  void renderBody(const SaleOrder& order, const OrderDetailState& state);
  void setWorking(bool busy);
  bool canRecord() const;
  bool offersPay(const SaleOrder& order) const;
  QString shownNumber(const SaleOrder& order) const;
  QCoro::Task<> cancelOrder();
  // Cancels, then reads the order again (the server's copy after a failure); throws the failure.
  static QCoro::Task<> cancelAndReread(SalesNotifier* sales, std::shared_ptr<OrderDetailNotifier> detail, QString id);
  QCoro::Task<> showRecordPayment();

  ProviderContainer& container_;
  QString orderId_;
  // Held while the page lives: the notifier goes with its last holder.
  std::shared_ptr<OrderDetailNotifier> detail_;
  bool busy_ = false;

  QAbstractButton* payAction_ = nullptr;
  QToolButton* cancelAction_ = nullptr;
  LoadStates* states_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};
