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
    // A full field refuses the edit: the text and the cursor stay where they were.
    const int added = int(typed.size() - before.size());
    if (before.size() >= max) return {before, std::clamp(cursor - added, 0, int(before.size()))};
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
  // Qt emits textEdited before textChanged for an edit by the user, and textChanged alone for
  // text set by the program. When the textEdited handler below sets the kept text, the edit's
  // own textChanged still follows, carrying the text as typed: `shown` is read from the field,
  // never from the signal, so at the next textEdited it holds what the field showed before.
  auto shown = std::make_shared<QString>(edit->text());
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, shown] { *shown = edit->text(); });
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, filter = std::move(filter), shown](const QString& typed) {
    const Filtered f = filter(typed, edit->cursorPosition(), *shown);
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
