#pragma once

#include <QDate>
#include <QList>

#include <QCoro/QCoroTask>

#include "models/sales_models.h"
#include "widgets/page.h"
#include "widgets/search_from_top.h"

class LoadStates;
class OrderListModel;
class PullToRefreshArea;
class QAction;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class SummaryStatCard;
struct SalesState;

// The main layout's sales page: today's figures, the order search and the order history grouped
// by day, all from the sales state (which follows the local tables). Leads to the new sale and to
// each order. The history is one list view over a model of day headers and orders read a page at
// a time as the view scrolls, so only the rows read are held and only those in sight painted.
class SalesTab : public Page {
  Q_OBJECT
 public:
  explicit SalesTab(ProviderContainer& container, QWidget* parent = nullptr);

  OrderListModel* orderModel() const { return model_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  // The list runs to the page's bottom and keeps the room as its own end, scrolled with its rows.
  void keepBottomClear(int pixels) override;

 private:
  void buildTitleBar();
  void relabel();
  void search(const QString& text);
  void render();
  void renderCards(const SalesState& s);
  void renderList(const SalesState& s);
  void arrange();
  void openOrder(const QModelIndex& index);
  void push(const QString& location);
  bool canRecord() const;
  static QCoro::Task<> pullRefresh();

  ProviderContainer& container_;
  QPushButton* createButton_ = nullptr;
  QToolButton* refreshButton_ = nullptr;
  QList<SummaryStatCard*> cards_;
  QLineEdit* search_ = nullptr;
  QAction* clearSearch_ = nullptr;
  LoadStates* states_ = nullptr;
  QListView* list_ = nullptr;
  PullToRefreshArea* pull_ = nullptr;
  OrderListModel* model_ = nullptr;
  QPushButton* fab_ = nullptr;

  // What the list shows now, to rebuild it only when one of them changes.
  const SaleOrder* shownOrders_ = nullptr;
  qsizetype shownCount_ = -1;
  QDate shownToday_;
  QString shownLanguage_;
  SearchFromTop fromTop_{nullptr};
};
