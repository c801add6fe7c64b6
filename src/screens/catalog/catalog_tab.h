#pragma once

#include "widgets/page.h"

class ProductsView;
class ProviderContainer;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

// The main layout's catalog page: the Products and Services segments under one app bar. The
// bar's actions and the floating add button belong to the Products segment and follow the
// session's permissions and the window's width as they change. Ctrl+Tab, and the arrow keys on
// the segment bar, switch segments.
class CatalogTab : public Page {
  Q_OBJECT
 public:
  enum Segment { products = 0, services = 1 };

  explicit CatalogTab(ProviderContainer& container, QWidget* parent = nullptr);

  int segment() const;
  void setSegment(int segment);
  ProductsView* productsView() const { return productsView_; }
  // Room the main layout keeps free at the bottom for a button floating over the tab.
  void setBottomReserve(int pixels);

 protected:
  // The room under the last item goes below the tab's own list.
  void keepBottomClear(int pixels) override { setBottomReserve(pixels); }
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void buildAppBar();
  void relabel();
  void arrange();
  void push(const QString& location);
  bool may(const char* permission) const;
  void showServicesList(bool shown);

  QTabBar* segments_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QPushButton* bulkImport_ = nullptr;
  QPushButton* addProduct_ = nullptr;
  QToolButton* bulkImportIcon_ = nullptr;
  QToolButton* addProductIcon_ = nullptr;
  QStackedWidget* body_ = nullptr;
  ProductsView* productsView_ = nullptr;
  QPushButton* fab_ = nullptr;
  int bottomReserve_ = 0;
};
