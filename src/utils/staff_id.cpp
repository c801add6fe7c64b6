/*
 * Recognises Staff IDs with one shared, case-insensitive pattern, and upper-cases a field's text
 * once it starts like a Staff ID, so what is typed ends up in capitals.
 */
#include "utils/staff_id.h"

const QRegularExpression& staffIdPattern() {
  static const QRegularExpression pattern("^STF-[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{6}$",
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

bool isStaffId(const QString& text) { return staffIdPattern().match(text.trimmed()).hasMatch(); }

TextEditingValue StaffIdAwareInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                              const TextEditingValue& newValue) {
  // Only the test uses the trimmed text; the returned text keeps any spaces and is upper-cased
  // whole, with the caret put at its end.
  if (!newValue.text.trimmed().startsWith(QStringLiteral("stf-"), Qt::CaseInsensitive)) return newValue;
  const QString upper = newValue.text.toUpper();
  return {upper, static_cast<int>(upper.size())};
}
