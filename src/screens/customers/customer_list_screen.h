#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "models/sales_models.h"
#include "widgets/page.h"
#include "widgets/search_from_top.h"

class AppRouter;
class CustomerListView;
class CustomerNotifier;
class LoadStates;
class QAction;
class QLineEdit;
class QPushButton;

// The customer book: the active customers with a search that waits 300 ms after the last
// keystroke, leading to the customer form. New, edit and delete are offered only to a user who
// may manage customers. The list shows the pages the book has read and asks for the next as it
// scrolls.
class CustomerListScreen : public Page {
  Q_OBJECT
 public:
  explicit CustomerListScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The wait between the last keystroke and the search (shortened by the clock in tests).
  static constexpr std::chrono::milliseconds kSearchDelay{300};

 protected:
  void onFirstShow() override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  // The list runs to the page's bottom and keeps the room as its own end, scrolled with its rows.
  void keepBottomClear(int pixels) override;

 private:
  void relabel();
  void render();
  void arrange();
  void onSearchChanged(const QString& text);
  bool canManage() const;
  void openNew();
  void openEdit(const Customer& customer);
  // The router outlives the page; the form opens with the customer carried along.
  static QCoro::Task<> pushEdit(AppRouter* router, Customer customer);
  QCoro::Task<> deleteCustomer(Customer customer);
  QCoro::Task<> pullRefresh();

  CustomerNotifier& book_;

  QPushButton* newButton_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* clearSearch_ = nullptr;
  LoadStates* states_ = nullptr;
  CustomerListView* list_ = nullptr;
  QPushButton* fab_ = nullptr;
  SearchFromTop fromTop_{nullptr};
};
