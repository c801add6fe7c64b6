#pragma once

#include <QChar>
#include <QString>

#include <functional>

class QLineEdit;

namespace RegistrationInputs {

// After each edit by the user, keeps only the characters `keep` accepts, at most `max` of them
// (-1: any number), with the cursor after the same kept characters as before. A paste with other
// characters keeps its good ones (where a validator would refuse it whole); an edit that would
// go past `max` on a full field is refused, a longer paste into a shorter text is cut.
void filterTyping(QLineEdit* edit, std::function<bool(QChar)> keep, int max = -1);

// What filterTyping leaves of `typed`, with the cursor that was at `cursor`; `before` is the text
// before the edit. Answers the text and the new cursor.
struct Filtered {
  QString text;
  int cursor;
};
Filtered filtered(const QString& typed, int cursor, const QString& before, const std::function<bool(QChar)>& keep,
                  int max);

// A field for a Tanzanian mobile number after a "+255" badge: digits only, at most ten
// ("0712345678"). A number with its country code, typed or pasted in the forms people write it
// ("+255 712 345 678", "255712345678"), becomes its nine national digits once whole.
void filterPhoneTyping(QLineEdit* edit);
// What filterPhoneTyping keeps of an edit, as `filtered` answers.
Filtered filteredPhone(const QString& typed, int cursor, const QString& before);

inline bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
inline bool isNotSpace(QChar c) { return !c.isSpace(); }

}  // namespace RegistrationInputs
