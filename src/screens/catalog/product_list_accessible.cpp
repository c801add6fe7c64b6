/*
 * Gives assistive tools a list with one child for each product card, although the view's model has
 * one row for each card pair. The factory builds a ListAccessible for a ProductListView.
 * ListAccessible makes CardAccessible objects on demand, keyed by the product's position in the
 * flat list, registers them with QAccessible and drops them all when the model resets. Each card
 * maps its position to a row and column through the current column count. It reads its name,
 * description, rect, state and actions live from the view.
 */
#include "screens/catalog/product_list_accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWindow>

#include "l10n/app_localizations.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "screens/catalog/product_stock_style.h"
#include "utils/formatters.h"

namespace {

ProductListView::Card cardAtPosition(const ProductListView* view, int position) {
  const int columns = view->gridModel()->columns();
  // With 2 columns, position 5 is row 2, column 1; with 1 column it is row 5, column 0.
  return {position / columns, position % columns};
}

// One card of the list.
class CardAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  CardAccessible(ProductListView* view, int position) : view_(view), position_(position) {}

  // Valid only while the view exists and the position is below the product count, so cards past
  // the end of a shorter list turn invalid.
  bool isValid() const override { return view_ && position_ < view_->gridModel()->productCount(); }
  // No QObject backs a card; parent() leads to the view's interface instead.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    const Product* product = this->product();
    if (!product) return {};
    if (t == QAccessible::Name) return product->name;
    if (t != QAccessible::Description) return {};
    const AppLocalizations& l10n = AppLocalizations::of(view_);
    QStringList parts{formatTzs(product->sellingPrice)};
    // The description is the price, then the stock and expiry line when that is not empty, joined
    // with commas.
    const QString line = statusLine(stockStyle(view_, *product), expiryBadge(*product, view_->gridModel()->today(), l10n));
    if (!line.isEmpty()) parts << line;
    return parts.join(QStringLiteral(", "));
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    // The card's viewport rectangle is mapped to screen coordinates, which is where assistive
    // tools expect it.
    const QRect local = view_->cardRect(card());
    return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.focusable = true;
    s.focused = view_->hasFocus() && view_->currentCard() == card();
    const QRect shown = view_->cardRect(card());
    // Marked invisible when the view is hidden or the card lies outside the viewport.
    if (!view_->isVisible() || shown.isEmpty() || !view_->viewport()->rect().intersects(shown)) s.invisible = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override {
    if (!isValid()) return {};
    QStringList names{setFocusAction()};
    // Press is offered only when the view takes taps.
    if (view_->isTappable()) names << pressAction();
    return names;
  }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == setFocusAction()) {
      view_->setFocus(Qt::OtherFocusReason);
      // Focus first, then the current card, then the card's row is scrolled into view, so the tool
      // lands on a focused card that can be seen.
      view_->setCurrentCard(card());
      view_->scrollTo(view_->gridModel()->index(card().row));
    } else if (name == pressAction()) {
      view_->setCurrentCard(card());
      view_->tap(card());
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  ProductListView::Card card() const { return cardAtPosition(view_, position_); }
  const Product* product() const { return isValid() ? view_->productAt(card()) : nullptr; }

  QPointer<ProductListView> view_;
  int position_;
};

// The list itself, with the cards as its children. Card interfaces are made on first use and
// kept (as Qt keeps those of its own item views) until the list's products change.
class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(ProductListView* view) : QAccessibleWidget(view, QAccessible::List) {
    // Positions shift when the list starts over, so the cached cards are dropped on reset; the
    // view is the context, so the connection ends with the view.
    reset_ = QObject::connect(view->gridModel(), &QAbstractItemModel::modelReset, view, [this] { dropCards(); });
  }
  ~ListAccessible() override {
    // Disconnected first, so a late reset cannot reach this interface while it is being destroyed.
    QObject::disconnect(reset_);
    dropCards();
  }

  int childCount() const override { return list()->gridModel()->productCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // A cached id is turned back into its interface; otherwise a new card is registered and cached
    // under its position.
    if (const auto it = cards_.constFind(index); it != cards_.constEnd()) return QAccessible::accessibleInterface(*it);
    auto* card = new CardAccessible(list(), index);
    cards_.insert(index, QAccessible::registerAccessibleInterface(card));
    return card;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Searches the cache only, so a card not yet handed out has no index.
    for (auto it = cards_.constBegin(); it != cards_.constEnd(); ++it)
      if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const std::optional<ProductListView::Card> card = list()->cardAt(point);
    if (!card) return nullptr;
    // Row and column go back to a flat position, row * columns + column, the reverse of
    // cardAtPosition.
    return child(card->row * list()->gridModel()->columns() + card->column);
  }
  QAccessibleInterface* focusChild() const override {
    const ProductListView::Card current = list()->currentCard();
    // No focus child while the view lacks focus or has no current card (a row below 0).
    if (!list()->hasFocus() || current.row < 0) return nullptr;
    return child(current.row * list()->gridModel()->columns() + current.column);
  }

 private:
  ProductListView* list() const { return static_cast<ProductListView*>(widget()); }
  void dropCards() {
    // Deleting through QAccessible also removes the interfaces from Qt's registry.
    for (const QAccessible::Id id : std::as_const(cards_)) QAccessible::deleteAccessibleInterface(id);
    cards_.clear();
  }

  mutable QHash<int, QAccessible::Id> cards_;
  QMetaObject::Connection reset_;
};

}  // namespace

namespace ProductListAccessible {

QAccessibleInterface* factory(const QString& className, QObject* object) {
  // Any other class name yields null, so Qt tries other factories or its default interface.
  if (className != QLatin1String("ProductListView")) return nullptr;
  auto* view = qobject_cast<ProductListView*>(object);
  return view ? new ListAccessible(view) : nullptr;
}

}  // namespace ProductListAccessible
