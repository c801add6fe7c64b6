#pragma once

#include <QRegularExpression>
#include <QString>

// A Staff ID: "STF-" and six characters from the digits 2 to 9 and the capital letters without
// I, L and O; matched without regard to case.
const QRegularExpression& staffIdPattern();

// True when `text`, trimmed, is a Staff ID.
bool isStaffId(const QString& text);

// What a text field shows: its text and the caret.
struct TextEditingValue {
  QString text;
  int cursor = 0;
};

// Upper-cases a field's whole text, caret at the end, once its trimmed text begins with
// "stf-" in any case; any other text is left as typed.
class StaffIdAwareInputFormatter {
 public:
  static TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue);
};
