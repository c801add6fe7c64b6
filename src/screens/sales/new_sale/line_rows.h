#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "screens/sales/new_sale/sale_draft.h"

class QLabel;
class QLineEdit;
class QToolButton;
class SearchableDropdownBase;
class StockBadge;

// What a cart row reports back; the row never changes its line itself.
struct LineRowCallbacks {
  std::function<void(const QString&)> onQuantityTyped;
  std::function<void(const QString&)> onPriceTyped;
  std::function<void()> onRemove;
};

// The common part of a cart row: the picker, the quantity and unit-price fields with their
// messages, the line total and the remove control. A row is made for one line (by its key) and
// shows that line for as long as it lives, wherever the line moves in the cart.
class LineRow : public QFrame {
  Q_OBJECT
 public:
  quint64 lineKey() const { return key_; }
  // Shows the line's values. A field's text is replaced only where it differs from the line's
  // (a chosen item's price, a capped quantity), never while it already shows what was typed.
  virtual void sync(const LineItem& line);
  void setRemovable(bool removable);
  bool isRemovable() const;

  // A field check's message under the field, or none.
  void showProblem(SaleDraft::Field field, const std::optional<QString>& message);
  void clearProblems();
  std::optional<QString> problem(SaleDraft::Field field) const;

  QLineEdit* quantityField() const { return quantity_; }
  QLineEdit* priceField() const { return price_; }
  SearchableDropdownBase* picker() const { return picker_; }
  QString lineTotalText() const;
  // The widgets that take focus, in visual order.
  QList<QWidget*> focusChain() const;

 protected:
  LineRow(const LineItem& line, LineRowCallbacks callbacks, QWidget* parent);
  // Builds the rows' shared body once the subclass has made its heading and picker.
  void build(QWidget* heading, SearchableDropdownBase* picker, QWidget* underPicker);
  virtual void relabel();
  QLabel* unitLabel() const { return unit_; }

 private:
  QLabel* messageLabel();

  quint64 key_;
  LineRowCallbacks callbacks_;
  SearchableDropdownBase* picker_ = nullptr;
  QToolButton* remove_ = nullptr;
  QLabel* quantityCaption_ = nullptr;
  QLabel* priceCaption_ = nullptr;
  QLineEdit* quantity_ = nullptr;
  QLineEdit* price_ = nullptr;
  QLabel* unit_ = nullptr;
  QLabel* quantityMessage_ = nullptr;
  QLabel* priceMessage_ = nullptr;
  QLabel* total_ = nullptr;
};

// A product line: "Item n", the product picker with the stock badge under it, and the unit
// after the quantity.
class ItemRow : public LineRow {
  Q_OBJECT
 public:
  using Search = std::function<QCoro::Task<QList<Product>>(QString)>;

  ItemRow(const LineItem& line, int position, LineRowCallbacks callbacks,
          std::function<void(const Product&)> onProductChosen, Search search, QWidget* parent = nullptr);

  void setPosition(int position);
  void sync(const LineItem& line) override;
  QString caption() const;
  QString badgeText() const;

 protected:
  void relabel() override;

 private:
  int position_;
  QLabel* caption_;
  StockBadge* badge_;
};

// A service line: the "SERVICE" tag and the service picker.
class ServiceItemRow : public LineRow {
  Q_OBJECT
 public:
  using Search = std::function<QCoro::Task<QList<Service>>(QString)>;

  ServiceItemRow(const LineItem& line, LineRowCallbacks callbacks, std::function<void(const Service&)> onServiceChosen,
                 Search search, QWidget* parent = nullptr);

  void sync(const LineItem& line) override;
  QString tag() const;

 protected:
  void relabel() override;

 private:
  QLabel* tag_;
};
