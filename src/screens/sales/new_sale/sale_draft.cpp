/*
 * Holds the cart rules behind the new-sale screen: the number-writing helpers, line totals, and
 * SaleDraft's editing, checking and turning into a request map. Lines are found by their stable
 * key through a linear search in positionOf, and each change by key does nothing when the key is
 * absent. Each line keeps its field texts apart from its numbers: typing always stores the text
 * but changes the number only when the text reads as one, fieldProblems judges the texts and
 * inputMap sends the numbers. serviceSlots_ remembers positions added as services so an empty line
 * there still counts as a service line.
 */
#include "screens/sales/new_sale/sale_draft.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "utils/formatters.h"
#include "utils/number_reader.h"

namespace sale_numbers {

// Whole numbers under 1e15 in size go through qint64 and print without a fraction (3.0 gives "3");
// the finiteness and size checks keep NaN, infinity and huge values out of the cast, and they fall
// to the shortest form, as 2.5 does.
QString formatQty(double quantity) {
  if (std::isfinite(quantity) && quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15)
    return QString::number(qint64(quantity));
  return QString::number(quantity, 'g', QLocale::FloatingPointShortest);
}

// The fraction is added only when the shortest form has neither a point nor an exponent: 5 gives
// "5.0", 2.5 stays "2.5", and 1e+20 and non-finite values are left as printed.
QString stockFigure(double stock) {
  QString text = QString::number(stock, 'g', QLocale::FloatingPointShortest);
  if (std::isfinite(stock) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
    text += QStringLiteral(".0");
  return text;
}

// A price of 0 or less gives an empty field, so a new line's price field starts blank; 1500 gives
// "1500.00".
QString priceFieldText(double price) { return price > 0 ? QString::number(price, 'f', 2) : QString(); }

// Worked case: 0.1 + 0.2 is 0.30000000000000004, times 1e6 rounds to 300000, divided back gives
// 0.3.
double roundQuantity(double quantity) { return std::round(quantity * 1e6) / 1e6; }

}  // namespace sale_numbers

double LineItem::lineTotal() const { return roundMoney(quantity * unitPrice); }

// A draft is never built empty: it starts with one blank line.
SaleDraft::SaleDraft() { lines_ << newLine(); }

// Keys come from nextKey_, which starts at 1 and is not reset by reset(), so no key is ever 0 or
// repeated. A new line's quantity 1 shows as "1" and its price 0 as an empty field.
LineItem SaleDraft::newLine() {
  LineItem line;
  line.key = nextKey_++;
  line.quantityText = sale_numbers::formatQty(line.quantity);
  line.priceText = sale_numbers::priceFieldText(line.unitPrice);
  return line;
}

int SaleDraft::positionOf(quint64 key) const {
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].key == key) return i;
  return -1;
}

const LineItem* SaleDraft::line(quint64 key) const {
  const int at = positionOf(key);
  return at < 0 ? nullptr : &lines_[at];
}

// Positions outside the cart answer false. A line counts as a service when a service is chosen, or
// when nothing is chosen and it sits in a service slot, so a product chosen on a service slot
// makes it a product line.
bool SaleDraft::isServiceLine(int position) const {
  if (position < 0 || position >= lines_.size()) return false;
  const LineItem& l = lines_[position];
  return l.service || (!l.product && isServiceSlot(position));
}

quint64 SaleDraft::addProductLine() {
  lines_ << newLine();
  return lines_.last().key;
}

// The slot is the position the new line is about to take, the size before appending: with 2 lines
// the slot is 2.
quint64 SaleDraft::addServiceLine() {
  serviceSlots_.insert(int(lines_.size()));
  lines_ << newLine();
  return lines_.last().key;
}

// Slots below the removed position stay, the slot at it is dropped and those above shift down one:
// slots {1, 3} with position 1 removed become {2}.
void SaleDraft::removeLine(quint64 key) {
  const int p = positionOf(key);
  if (p < 0) return;
  lines_.removeAt(p);
  QSet<int> moved;
  for (int slot : serviceSlots_) {
    if (slot < p) moved.insert(slot);
    if (slot > p) moved.insert(slot - 1);
  }
  serviceSlots_ = std::move(moved);
}

// The quantity and its text stay as they are, but the price field is rewritten from the product's
// price, replacing anything typed.
void SaleDraft::chooseProduct(quint64 key, const Product& product) {
  const int p = positionOf(key);
  if (p < 0) return;
  LineItem& l = lines_[p];
  l.product = product;
  l.unitPrice = product.sellingPrice;
  l.priceText = sale_numbers::priceFieldText(l.unitPrice);
}

void SaleDraft::chooseService(quint64 key, const Service& service) {
  const int p = positionOf(key);
  if (p < 0) return;
  LineItem& l = lines_[p];
  l.service = service;
  l.unitPrice = service.price;
  l.priceText = sale_numbers::priceFieldText(l.unitPrice);
}

// The text is always stored. Text that does not read as a number above 0 leaves the previous
// quantity in place. With a known stock of 5, typing 8 sets the quantity to 5 and answers "5" for
// the field; typing exactly 5 is not capped and answers nothing.
std::optional<QString> SaleDraft::typeProductQuantity(quint64 key, const QString& text) {
  const int p = positionOf(key);
  if (p < 0) return std::nullopt;
  LineItem& l = lines_[p];
  l.quantityText = text;
  const std::optional<double> typed = readDecimal(text);
  if (!typed || *typed <= 0) return std::nullopt;
  if (l.product && l.product->stockQuantity && *typed > *l.product->stockQuantity) {
    l.quantity = *l.product->stockQuantity;
    l.quantityText = sale_numbers::formatQty(l.quantity);
    return l.quantityText;
  }
  l.quantity = *typed;
  return std::nullopt;
}

// Unlike a product row, 0 and negative numbers are taken as they are; fieldProblems reports them
// at confirmation.
void SaleDraft::typeServiceQuantity(quint64 key, const QString& text) {
  const int p = positionOf(key);
  if (p < 0) return;
  LineItem& l = lines_[p];
  l.quantityText = text;
  if (const std::optional<double> typed = readDecimal(text)) l.quantity = *typed;
}

void SaleDraft::typeUnitPrice(quint64 key, const QString& text) {
  const int p = positionOf(key);
  if (p < 0) return;
  LineItem& l = lines_[p];
  l.priceText = text;
  // An empty field shows a price of 0 (as a new line's does), so it is one.
  if (text.trimmed().isEmpty())
    l.unitPrice = 0;
  else if (const std::optional<double> typed = readDecimal(text))
    l.unitPrice = *typed;
}

// The generation rises while nextKey_ keeps counting, so the fresh line's key differs from every
// earlier one.
void SaleDraft::reset() {
  ++generation_;
  customer_.reset();
  saleType_ = QStringLiteral("cash");
  paymentMethod_ = QStringLiteral("cash");
  lines_ = {newLine()};
  serviceSlots_.clear();
}

// Lines with nothing chosen add nothing; the sum of rounded line totals is rounded once more.
double SaleDraft::subtotal() const {
  double sum = 0;
  for (const LineItem& l : lines_)
    if (l.isSold()) sum += l.lineTotal();
  return roundMoney(sum);
}

// The running amounts are kept per product id.
QList<SaleDraft::FieldProblem> SaleDraft::fieldProblems() const {
  QList<FieldProblem> problems;
  // How much of each product the lines before take, rounded as the stored stock is.
  QHash<QString, double> taken;
  for (const LineItem& l : lines_) {
    if (!l.isSold()) continue;
    // The fields are judged by what they show, which is what the cashier believes is sold.
    const std::optional<double> quantity = readDecimal(l.quantityText);
    if (!quantity || *quantity <= 0) {
      problems << FieldProblem{l.key, Field::quantity, Problem::quantityNotAboveZero, 0};
    } else if (l.product && l.product->stockQuantity && *l.product->stockQuantity > 0) {
      // A product out of stock is named by the confirmation's own check instead. Lines of one
      // product share its stock: each may hold what the lines before it left.
      double& before = taken[l.product->id];
      // Worked case, stock 5 and three lines of 3: the first sees 5 left and passes; the second
      // sees 2 left and is reported with 2; the third sees max(0, -1), that is 0 left.
      const double left = std::max(0.0, sale_numbers::roundQuantity(*l.product->stockQuantity - before));
      if (sale_numbers::roundQuantity(*quantity) > left)
        problems << FieldProblem{l.key, Field::quantity, Problem::quantityAboveStock, left};
      // The amount taken grows even when this line was reported, so later lines of the product see
      // what the cashier asked for before them.
      before = sale_numbers::roundQuantity(before + *quantity);
    }
    // An empty price field is skipped because typeUnitPrice reads it as 0.
    if (!l.priceText.trimmed().isEmpty()) {
      const std::optional<double> price = readDecimal(l.priceText);
      // Text that is not a number is reported under priceBelowZero as well.
      if (!price || *price < 0) problems << FieldProblem{l.key, Field::unitPrice, Problem::priceBelowZero, 0};
    }
  }
  return problems;
}

// A product chosen with a stock figure of 0 or below is named once per line, so two lines of one
// product give its name twice.
QStringList SaleDraft::outOfStockNames() const {
  QStringList names;
  for (const LineItem& l : lines_)
    if (l.product && l.product->stockQuantity && *l.product->stockQuantity <= 0) names << l.product->name;
  return names;
}

// customer_id appears only when a customer is set; payment_method is null for a credit sale and
// the kept method otherwise.
OrderedJsonObject SaleDraft::inputMap(const QString& notes) const {
  OrderedJsonObject map;
  if (customer_) map.insert(QStringLiteral("customer_id"), customer_->id);
  map.insert(QStringLiteral("sale_type"), saleType_);
  map.insert(QStringLiteral("payment_method"), isCredit() ? QJsonValue(QJsonValue::Null) : QJsonValue(paymentMethod_));
  QJsonArray items;
  for (const LineItem& l : lines_) {
    if (!l.isSold()) continue;
    QJsonObject item;
    // A product wins when a line holds both; otherwise isSold guarantees a service is there.
    if (l.product) {
      item.insert(QStringLiteral("product_id"), l.product->id);
    } else {
      item.insert(QStringLiteral("service_id"), l.service->id);
      item.insert(QStringLiteral("service_name"), l.service->name);
    }
    // The numeric values are sent, which can differ from the field text when that text did not
    // read as a number.
    item.insert(QStringLiteral("quantity"), l.quantity);
    item.insert(QStringLiteral("unit_price"), l.unitPrice);
    items.append(item);
  }
  map.insert(QStringLiteral("items"), items);
  // Notes are trimmed and left out entirely when nothing remains.
  const QString trimmed = notes.trimmed();
  if (!trimmed.isEmpty()) map.insert(QStringLiteral("notes"), trimmed);
  return map;
}
