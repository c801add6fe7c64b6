#include "utils/quantity.h"

#include <cmath>

double roundQuantity(double quantity) {
  if (!std::isfinite(quantity) || std::abs(quantity) >= 1e15) return quantity;
  // The scaled value of a decimal stock lies within an ulp of a whole number; std::round takes
  // halves away from zero, and the division gives the double nearest the decimal.
  return std::round(quantity * 1e6) / 1e6 + 0.0;
}
