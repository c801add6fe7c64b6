/*
 * Builds a captioned input with an error line under it: the constructor moves the input into a
 * column of caption, input and error label, names the parts after it and makes it the focus proxy.
 * Caption and hint feed the accessible name, setError drives both the error label and the input's
 * outline, and text access dispatches on whether the input is a line, plain-text or rich-text
 * edit.
 */
#include "widgets/form_field.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "theme/style_sheet_builder.h"
#include "utils/number_reader.h"
#include "widgets/field_leading_icon.h"
#include "widgets/text_label.h"

namespace {

// "customerNameField" -> "customerName" + suffix; any other name gets the suffix appended.
QString partName(const QString& inputName, const char* suffix) {
  QString stem = inputName;
  // Chops exactly the five letters of "Field"; a name that is only "Field" becomes the bare
  // suffix.
  if (stem.endsWith(QLatin1String("Field"))) stem.chop(5);
  return stem + QLatin1String(suffix);
}

}  // namespace

FormField::FormField(QWidget* input, QWidget* parent) : QWidget(parent), input_(input) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  caption_ = makeLabel(this, "labelLarge");
  caption_->setObjectName(partName(input->objectName(), "Label"));
  caption_->setBuddy(input);
  caption_->hide();
  errorLine_ = makeLabel(this, "bodySmall", {}, "error");
  errorLine_->setObjectName(partName(input->objectName(), "Error"));
  errorLine_->setWordWrap(true);
  errorLine_->hide();
  // The field now owns the input, including one made without a parent as line() makes it.
  input->setParent(this);
  column->addWidget(caption_);
  column->addWidget(input);
  column->addWidget(errorLine_);
  setFocusProxy(input);
  // The style sheet gives the error line its font when it is polished: keep the reserved room
  // one line of that font.
  errorLine_->installEventFilter(this);
  // On by default; a later font change from polishing is caught by the filter below.
  reserveErrorLine(true);
}

bool FormField::eventFilter(QObject* watched, QEvent* event) {
  // Re-measures with the current setting, so a field that turned reserving off stays off.
  if (watched == errorLine_ && event->type() == QEvent::FontChange) reserveErrorLine(reserve_);
  return QWidget::eventFilter(watched, event);
}

FormField* FormField::line(const QString& objectName, QWidget* parent, const QString& leadingIcon) {
  auto* edit = new QLineEdit;
  edit->setObjectName(objectName);
  setVariant(edit, Variant::outlined);
  // An empty icon name adds no icon and gives the text no icon room.
  if (!leadingIcon.isEmpty()) addFieldLeadingIcon(edit, leadingIcon);
  return new FormField(edit, parent);
}

void FormField::setCaption(const QString& caption) {
  caption_->setText(caption);
  caption_->setVisible(!caption.isEmpty());
  updateAccessibleName();
}

QString FormField::caption() const { return caption_->text(); }

void FormField::setHint(const QString& hint) {
  hint_ = hint;
  // At most one of these casts succeeds; any other input keeps the hint only as its accessible
  // name.
  if (auto* line = qobject_cast<QLineEdit*>(input_)) line->setPlaceholderText(hint);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(input_)) plain->setPlaceholderText(hint);
  if (auto* rich = qobject_cast<QTextEdit*>(input_)) rich->setPlaceholderText(hint);
  updateAccessibleName();
}

void FormField::setError(const QString& error) {
  error_ = error;
  errorLine_->setText(error);
  errorLine_->setVisible(!error.isEmpty());
  // The outline uses the same emptiness test as the error line, so the two always agree.
  setFieldError(input_, !error.isEmpty());
}

void FormField::reserveErrorLine(bool reserve) {
  reserve_ = reserve;
  // Hidden while there is no error (what it says is then nothing), but its line stays laid out.
  QSizePolicy policy = errorLine_->sizePolicy();
  policy.setRetainSizeWhenHidden(reserve);
  errorLine_->setSizePolicy(policy);
  // One wrapped line as the label lays it out (its text layout rounds differently from the
  // font's metrics), so a one-line message fills the room exactly.
  QLabel oneLine(QStringLiteral("Ag"));
  oneLine.setFont(errorLine_->font());
  oneLine.setWordWrap(true);
  // The sample is measured at 10000 pixels so it never wraps; with reserving off the minimum drops
  // to zero and the hidden line collapses.
  errorLine_->setMinimumHeight(reserve ? oneLine.heightForWidth(10000) : 0);
  errorLine_->setVisible(!error_.isEmpty());
}

QLineEdit* FormField::lineEdit() const { return qobject_cast<QLineEdit*>(input_); }

QString FormField::text() const {
  if (auto* line = qobject_cast<QLineEdit*>(input_)) return line->text();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(input_)) return plain->toPlainText();
  if (auto* rich = qobject_cast<QTextEdit*>(input_)) return rich->toPlainText();
  // Any other input kind reads as empty, and setText leaves it untouched.
  return {};
}

void FormField::setText(const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(input_)) line->setText(text);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(input_)) plain->setPlainText(text);
  if (auto* rich = qobject_cast<QTextEdit*>(input_)) rich->setPlainText(text);
}

void FormField::updateAccessibleName() {
  // The caption wins; without one the hint is used, and with neither the name is empty.
  input_->setAccessibleName(caption_->text().isEmpty() ? hint_ : caption_->text());
}

NumberField::NumberField(const QString& objectName, QWidget* parent)
    : FormField(
          [&objectName] {
            auto* edit = new QLineEdit;
            edit->setObjectName(objectName);
            // Only asks input methods for a numeric keyboard; nothing typed is refused, which is
            // why value() checks the text.
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            setVariant(edit, Variant::outlined);
            return edit;
          }(),
          parent) {}

std::optional<double> NumberField::value() const {
  const QString typed = text().trimmed();
  if (typed.isEmpty()) return std::nullopt;
  const std::optional<double> number = readDecimal(typed);
  // Infinite and NaN results count as unreadable.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}
