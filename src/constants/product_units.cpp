/*
 * Holds the product unit codes in one list built on first use.
 */
#include "constants/product_units.h"

const QStringList& productUnitOptions() {
  static const QStringList units{"pcs", "kg", "g", "L", "mL", "box", "pack", "pair", "set", "m", "cm"};
  return units;
}
