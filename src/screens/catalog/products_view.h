#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "repositories/inventory_repository.h"
#include "widgets/search_from_top.h"

class FilterChip;
class InventoryNotifier;
class LoadStates;
class ProductListView;
class ProviderContainer;
class PullToRefreshArea;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SummaryStatCard;
struct InventoryState;

// The catalog's Products segment: the search, the three figure cards, the filter chips and the
// product cards, all read from the inventory state, which also keeps the search and the filters
// (so they outlast the view). The cards stand two a row on a desktop-wide window.
class ProductsView : public QWidget {
  Q_OBJECT
 public:
  explicit ProductsView(ProviderContainer& container, QWidget* parent = nullptr);

  ProductListView* productList() const { return list_; }
  // Room below the list's last card, scrolled with the cards, for the buttons floating over it.
  void setBottomRoom(int pixels);

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void relabel();
  void search(const QString& text);
  void render();
  void renderCards(const InventoryState& s);
  void renderIndexNote(const InventoryState& s);
  void renderChips(const InventoryState& s);
  void chainTabStops();
  void renderList(const InventoryState& s);
  void arrange();
  void openStockSheet(const Product& product);
  InventoryNotifier& inventory() const;
  bool may(const char* permission) const;
  static QCoro::Task<> refreshAll(InventoryNotifier& inventory);

  ProviderContainer& container_;
  QLineEdit* search_ = nullptr;
  QAction* clearSearch_ = nullptr;
  QLabel* indexNote_ = nullptr;
  QList<SummaryStatCard*> cards_;
  QHBoxLayout* chipLayout_ = nullptr;
  QWidget* chipRow_ = nullptr;
  FilterChip* allChip_ = nullptr;
  FilterChip* expiringChip_ = nullptr;
  QList<FilterChip*> categoryChips_;
  LoadStates* states_ = nullptr;
  ProductListView* list_ = nullptr;
  PullToRefreshArea* pull_ = nullptr;
  SearchFromTop fromTop_{nullptr};

  // What is shown now, so a change of state rebuilds only what changed.
  QString chipsShown_;
  // The filters the list's rows were read for: rows of other filters start the list over.
  std::optional<InventoryRepository::ProductQuery> shownQuery_;
};
