#pragma once

#include <QString>

#include <optional>

// Tanzanian mobile numbers in the one form sent to the server: "+255" and nine digits, the
// first 6 or 7 ("+255712345678"). Stateless.
class TanzaniaPhone {
 public:
  // The normalised form of what the user typed, or nothing when it is empty or not a Tanzanian
  // mobile number. A leading "+" must be followed by the country code; apart from that, every
  // character that is not an ASCII digit is ignored wherever it stands. Accepted: 0 and nine
  // digits, nine digits, 255 and nine digits, +255 and nine digits.
  static std::optional<QString> tryNormalize(const std::optional<QString>& input);

  // Form-field validator: nothing when valid, else the text to show under the field.
  static std::optional<QString> validate(const std::optional<QString>& input);
};
