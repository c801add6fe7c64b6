#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What assistive tools see of the catalog's product cards: the list view as a list with one item
// per card (not per painted row, which holds two cards on a wide window). Each card reads as the
// product's name, with its price and stock line as the description, and offers the "set focus"
// action (the keyboard moves onto it) and, when cards open the stock sheet, "press".
namespace ProductListAccessible {

// The factory for QAccessible::installFactory; answers for ProductListView only.
QAccessibleInterface* factory(const QString& className, QObject* object);

}  // namespace ProductListAccessible
