/*
 * Makes each user edit of a QLineEdit pass through the Staff ID formatter.
 */
#include "widgets/staff_id_field.h"

#include <QLineEdit>

#include "utils/staff_id.h"

void attachStaffIdFormatter(QLineEdit* field) {
  QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
    const TextEditingValue next = StaffIdAwareInputFormatter::formatEditUpdate({}, {text, field->cursorPosition()});
    if (next.text == text) return;
    // setText does not emit textEdited, so this write does not re-run the handler.
    field->setText(next.text);
    field->setCursorPosition(next.cursor);
  });
}
