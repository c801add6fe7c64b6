#pragma once

#include <QStringView>

#include <optional>

// Reads numbers typed by a person (catalog forms, the new-sale screen) in the usual notation,
// whatever the user's locale.
//
// A decimal: white space around ignored, an optional sign ("+" or "-"), ASCII digits with an
// optional "." and fraction, then an optional exponent ("e" or "E", an optional sign, digits).
// Either side of the "." may be empty but not both: ".5" and "5." are read (a number pad gives
// them), "." is not. No group separators ("1,5" and "1 000" are refused), no "nan" or "inf", and
// a number too large for a double ("1e400") is refused rather than read as infinity; one too small
// ("1e-400") reads as 0.
std::optional<double> readDecimal(QStringView text);

// A whole number: white space around ignored, an optional sign, ASCII digits only (no "." and no
// exponent). A number outside the 64-bit range is refused, never wrapped or clamped.
std::optional<qint64> readWholeNumber(QStringView text);
