#pragma once

// Stock quantities. Goods sold by weight make them decimals, kept as doubles: 1.0 - 0.7 - 0.3 is
// 5.55e-17 in binary, not 0. Every stored stock is rounded to six decimals where it is written
// (the stock statements round in SQL with ROUND(x, 6)), and the stock rules compare rounded
// values, so a product sold down to nothing is "out of stock".

// `quantity` rounded to six decimals, halves away from zero, as SQLite's ROUND(x, 6): the double
// nearest the rounded decimal, so 0.1 + 0.2 gives exactly 0.3. A zero result is never -0; values
// that are not finite, or too large to carry decimals, come back unchanged.
double roundQuantity(double quantity);
