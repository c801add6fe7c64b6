#include "screens/registration/registration_inputs.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <optional>

#include "utils/tanzania_phone.h"

namespace RegistrationInputs {

Filtered filtered(const QString& typed, int cursor, const QString& before, const std::function<bool(QChar)>& keep,
                  int max) {
  QString text;
  int newCursor = 0;
  for (int i = 0; i < typed.size(); ++i) {
    if (!keep(typed.at(i))) continue;
    text += typed.at(i);
    if (i < cursor) ++newCursor;
  }
  if (max >= 0 && text.size() > max) {
    if (before.size() >= max) return {before, std::min<int>(int(before.size()), cursor)};
    text.truncate(max);
  }
  return {text, std::min<int>(newCursor, int(text.size()))};
}

Filtered filteredPhone(const QString& typed, int cursor, const QString& before) {
  QString digits = typed;
  digits.removeIf([](QChar c) { return !isDigit(c); });
  // A national number starts with 0, 6 or 7: one that starts with 255 has its country code.
  const bool international = typed.trimmed().startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1String("255"));
  if (international) {
    if (const std::optional<QString> e164 = TanzaniaPhone::tryNormalize(typed)) return {e164->mid(4), 9};
  }
  return filtered(typed, cursor, before, isDigit, international ? 12 : 10);
}

namespace {

// After each edit by the user, sets what `filter` keeps of it.
void watchEdits(QLineEdit* edit, std::function<Filtered(const QString&, int, const QString&)> filter) {
  // textChanged comes before textEdited for an edit by the user, and alone for text set by the
  // program: the text before the latest change is the one the edit started from.
  struct Texts {
    QString previous, current;
  };
  auto texts = std::make_shared<Texts>(Texts{edit->text(), edit->text()});
  QObject::connect(edit, &QLineEdit::textChanged, edit, [texts](const QString& now) {
    texts->previous = texts->current;
    texts->current = now;
  });
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, filter = std::move(filter), texts](const QString& typed) {
    const Filtered f = filter(typed, edit->cursorPosition(), texts->previous);
    if (f.text == typed) return;
    edit->setText(f.text);
    edit->setCursorPosition(f.cursor);
  });
}

}  // namespace

void filterTyping(QLineEdit* edit, std::function<bool(QChar)> keep, int max) {
  watchEdits(edit, [keep = std::move(keep), max](const QString& typed, int cursor, const QString& before) {
    return filtered(typed, cursor, before, keep, max);
  });
}

void filterPhoneTyping(QLineEdit* edit) { watchEdits(edit, filteredPhone); }

}  // namespace RegistrationInputs
