#include "screens/registration/registration_inputs.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>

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

void filterTyping(QLineEdit* edit, std::function<bool(QChar)> keep, int max) {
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
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, keep = std::move(keep), max, texts](const QString& typed) {
    const Filtered f = filtered(typed, edit->cursorPosition(), texts->previous, keep, max);
    if (f.text == typed) return;
    edit->setText(f.text);
    edit->setCursorPosition(f.cursor);
  });
}

}  // namespace RegistrationInputs
