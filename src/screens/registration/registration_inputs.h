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

inline bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
inline bool isNotSpace(QChar c) { return !c.isSpace(); }

}  // namespace RegistrationInputs
