/*
 * Builds the sheet's body, a subtitle, one name field and a submit button, and relabels it from
 * spec_.texts on each language change. The button or Return calls submit, which refuses a blank or
 * already taken name locally; otherwise it starts run as a detached coroutine. run awaits create
 * and then either closes the sheet with the value made or shows the failure under the field so the
 * user can try again. saving_ stops a second request while one runs.
 */
#include "widgets/named_item_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/text_label.h"

NamedItemSheet::NamedItemSheet(NamedItemSheetSpec spec, QStringList existing, Create create, QWidget* parent)
    : AppBottomSheetContent(QString(), new QWidget, {}, parent),
      spec_(std::move(spec)),
      existing_(std::move(existing)),
      create_(std::move(create)) {
  setObjectName(spec_.objectName);
  QWidget* body = child();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  subtitle_ = makeLabel(body, "bodyMedium", {}, "muted");
  subtitle_->setObjectName(QStringLiteral("newCategorySubtitle"));
  subtitle_->setWordWrap(true);
  name_ = FormField::line(QStringLiteral("newCategoryNameField"), body);
  name_->lineEdit()->setObjectName(QStringLiteral("newCategoryName"));
  name_->errorLabel()->setObjectName(QStringLiteral("newCategoryError"));
  // The line is kept while empty, so the sheet's height never changes under the user.
  name_->reserveErrorLine(true);
  button_ = new FormSubmitButton(FormSubmitButtonOptions{}, body);
  button_->setObjectName(QStringLiteral("newCategorySubmit"));
  column->addWidget(subtitle_);
  column->addSpacing(8);
  column->addWidget(name_);
  column->addSpacing(12);
  column->addWidget(button_);

  connect(button_, &QPushButton::clicked, this, &NamedItemSheet::submit);
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this, &NamedItemSheet::submit);
  // Any edit by the user clears a shown error.
  connect(name_->lineEdit(), &QLineEdit::textEdited, this, [this] { setError(QString()); });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    const NamedItemTexts texts = spec_.texts(l);
    setTitle(texts.title);
    subtitle_->setText(texts.subtitle);
    subtitle_->setVisible(!texts.subtitle.isEmpty());
    name_->setCaption(texts.caption);
    name_->setHint(texts.hint);
    button_->setLabel(texts.submit);
    button_->setAccessibleName(texts.submit);
  });
}

void NamedItemSheet::showEvent(QShowEvent* event) {
  AppBottomSheetContent::showEvent(event);
  // Focus is set one event-loop turn later, after the show has been handled.
  QTimer::singleShot(0, name_, [field = name_] { field->setFocus(Qt::OtherFocusReason); });
}

QString NamedItemSheet::errorText() const { return name_->error(); }

void NamedItemSheet::setError(const QString& error) { name_->setError(error); }

void NamedItemSheet::submit() {
  if (saving_) return;
  const NamedItemTexts texts = spec_.texts(AppLocalizations::of(this));
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    setError(texts.required);
    return;
  }
  for (const QString& taken : existing_) {
    // The name is trimmed and compared ignoring case, so " food " is refused when "Food" exists.
    if (taken.compare(name, Qt::CaseInsensitive) == 0) {
      setError(texts.exists.arg(name));
      return;
    }
  }
  detach(run(name), QStringLiteral("create ") + objectName());
}

QCoro::Task<> NamedItemSheet::run(QString name) {
  QPointer<NamedItemSheet> self(this);
  saving_ = true;
  setError(QString());
  button_->setLoading(true);
  // The callable is copied into the coroutine's frame before the request is made.
  Create create = create_;
  std::optional<std::any> made;
  QString failure;
  try {
    auto request = create(std::move(name));
    made = co_await std::move(request);
  } catch (...) {
    failure = AppLocalizations::of(this).failureText(std::current_exception());
  }
  // If the sheet was destroyed while the request ran, nothing more is done.
  if (!self) co_return;
  if (made) {
    closeAppBottomSheet(this, std::move(*made));
    co_return;
  }
  // Only a failure unlocks the sheet; on success it closes still marked as saving.
  saving_ = false;
  button_->setLoading(false);
  setError(failure);
}
