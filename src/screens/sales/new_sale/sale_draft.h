#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/inventory_models.h"
#include "models/sales_models.h"
#include "models/service_models.h"
#include "utils/ordered_json.h"

// One cart line, changed in place. `key` never changes and is never reused within a draft, so
// the row that shows a line stays bound to it when lines before it are removed.
struct LineItem {
  quint64 key = 0;
  std::optional<Product> product;
  std::optional<Service> service;
  double quantity = 1;
  double unitPrice = 0;
  // What the line's two fields show: written from the values when the line is made or an item
  // is chosen, then exactly what the cashier typed.
  QString quantityText;
  QString priceText;

  // A line with neither a product nor a service is shown but not sold.
  bool isSold() const { return product || service; }
  // Quantity times unit price, rounded as the repository rounds a line total.
  double lineTotal() const;
};

// The sale being put together on the new-sale screen: its type, customer, payment method and
// lines, with the rules for changing them and for turning them into the sale's input map.
// Free of widgets; the screen shows it and forwards what the cashier does.
class SaleDraft {
 public:
  SaleDraft();

  // -- the sale -------------------------------------------------------------------------------
  const QString& saleType() const { return saleType_; }
  bool isCredit() const { return saleType_ == QLatin1String("credit"); }
  void setSaleType(const QString& type) { saleType_ = type; }
  // Kept while the sale type changes, so it comes back when cash is chosen again.
  const QString& paymentMethod() const { return paymentMethod_; }
  void setPaymentMethod(const QString& method) { paymentMethod_ = method; }
  const std::optional<Customer>& customer() const { return customer_; }
  void setCustomer(std::optional<Customer> customer) { customer_ = std::move(customer); }

  // -- lines ----------------------------------------------------------------------------------
  const QList<LineItem>& lines() const { return lines_; }
  // The position of the line with `key`, or -1.
  int positionOf(quint64 key) const;
  const LineItem* line(quint64 key) const;
  bool isServiceSlot(int position) const { return serviceSlots_.contains(position); }
  // A line with a service, or without a product at a position added as a service.
  bool isServiceLine(int position) const;
  const QSet<int>& serviceSlots() const { return serviceSlots_; }

  quint64 addProductLine();
  quint64 addServiceLine();
  // The service slots above the removed position move down with their lines.
  void removeLine(quint64 key);
  // The unit price becomes the item's price; the quantity stays.
  void chooseProduct(quint64 key, const Product& product);
  void chooseService(quint64 key, const Service& service);
  // A product row's quantity: a number above 0 becomes the quantity, capped at a known stock.
  // Answers the text the field must show instead when the number was capped.
  std::optional<QString> typeProductQuantity(quint64 key, const QString& text);
  // A service row's quantity: any number becomes the quantity.
  void typeServiceQuantity(quint64 key, const QString& text);
  // Either row's unit price: any number becomes the price, an empty field 0; other text leaves
  // the price as it was.
  void typeUnitPrice(quint64 key, const QString& text);

  // Back to a cash sale paid in cash, without customer, with one new line; the generation
  // rises so every row starts afresh.
  void reset();
  int generation() const { return generation_; }

  // -- what is sold ---------------------------------------------------------------------------
  // The sum of the sold lines' totals: what the repository records for this cart.
  double subtotal() const;
  double total() const { return subtotal(); }

  enum class Field { quantity, unitPrice };
  enum class Problem { quantityNotAboveZero, quantityAboveStock, priceBelowZero };
  struct FieldProblem {
    quint64 key = 0;
    Field field = Field::quantity;
    Problem problem = Problem::quantityNotAboveZero;
    double stock = 0;  // for quantityAboveStock: what the line may hold
  };
  // The fields of sold lines whose text cannot be sold, in cart order (quantity before price): a
  // quantity not above 0; one above what is left of a product's known stock (when that stock is
  // above 0) after the product's lines before it; a unit price below 0 or not a number (an empty
  // one is fine). Quantities are compared rounded to 6 decimals, as stock is stored.
  QList<FieldProblem> fieldProblems() const;
  // Names of the sold products whose known stock is 0 or less, in cart order.
  QStringList outOfStockNames() const;
  // The input map of the sale (customer, type, payment method, sold lines, trimmed notes).
  OrderedJsonObject inputMap(const QString& notes) const;

 private:
  LineItem newLine();

  QString saleType_ = QStringLiteral("cash");
  QString paymentMethod_ = QStringLiteral("cash");
  std::optional<Customer> customer_;
  QList<LineItem> lines_;
  QSet<int> serviceSlots_;
  int generation_ = 0;
  quint64 nextKey_ = 1;
};

// How the screen writes numbers.
namespace sale_numbers {
// A whole number without a fraction (3), anything else in its shortest decimal form (2.5).
QString formatQty(double quantity);
// A stock figure always with a fraction: 5 is "5.0", 2.5 stays "2.5".
QString stockFigure(double stock);
// A unit-price field's first text: two decimals ("1500.00"), or empty for 0 or less.
QString priceFieldText(double price);
// A quantity rounded to 6 decimals, as the stored stock is: 0.1 + 0.2 gives 0.3.
double roundQuantity(double quantity);
}  // namespace sale_numbers
