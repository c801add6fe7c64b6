/*
 * Builds a bottom sheet with a name field, a one-line error label and a submit button, and checks
 * the trimmed name before calling the injected Create function. submit rejects a blank name or one
 * that matches, case ignored, a category in the list given at construction. Otherwise it hands run
 * to detach. run sets saving_ so later submits are ignored, then awaits the request. It either
 * closes the sheet with the created category or re-enables the button and shows the failure text.
 * The static show wraps construction in a builder for showAppBottomSheet and completes with
 * whatever the sheet closed with, while every label is set again on each language change.
 */
#include "screens/expenses/new_expense_category_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "utils/api_error.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/form_submit_button.h"

namespace {

// The out-parameters fill the sheet's member pointers while the body is built inside the base
// class initializer, before the constructor body runs.
QWidget* sheetBody(QLineEdit** name, QLabel** error, FormSubmitButton** button) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = new QLabel(body);
  label->setObjectName(QStringLiteral("newCategoryNameLabel"));
  label->setTextFormat(Qt::PlainText);
  label->setFont(AppTypography::labelLarge().font());
  *name = new QLineEdit(body);
  (*name)->setObjectName(QStringLiteral("newCategoryName"));
  // As the field's buddy, the label hands focus to the field when its mnemonic, if any, is used.
  label->setBuddy(*name);
  *error = new QLabel(body);
  (*error)->setObjectName(QStringLiteral("newCategoryError"));
  (*error)->setTextFormat(Qt::PlainText);
  (*error)->setWordWrap(true);
  (*error)->setFont(AppTypography::bodySmall().font());
  setTextTone(*error, "error");
  // The line is kept while empty, so the sheet's height never changes under the user.
  (*error)->setMinimumHeight(QFontMetrics((*error)->font()).lineSpacing());
  *button = new FormSubmitButton(FormSubmitButtonOptions{}, body);
  (*button)->setObjectName(QStringLiteral("newCategoryCreate"));
  column->addWidget(label);
  column->addWidget(*name);
  column->addWidget(*error);
  column->addSpacing(12);
  column->addWidget(*button);
  return body;
}

}  // namespace

NewExpenseCategorySheet::NewExpenseCategorySheet(QList<ExpenseCategory> existing, Create create, QWidget* parent)
    : AppBottomSheetContent(QString(), sheetBody(&name_, &error_, &button_), {}, parent),
      existing_(std::move(existing)),
      create_(std::move(create)) {
  setObjectName(QStringLiteral("newExpenseCategorySheet"));
  // The button and Enter both go through submit, whose saving_ guard stops a second request;
  // editing the name clears any earlier error.
  connect(button_, &QPushButton::clicked, this, &NewExpenseCategorySheet::submit);
  connect(name_, &QLineEdit::returnPressed, this, &NewExpenseCategorySheet::submit);
  connect(name_, &QLineEdit::textEdited, this, [this] { setError(std::nullopt); });
  // Runs now and again on each language change; the caption is found by its object name because no
  // member points to it.
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    setTitle(l.text(QStringLiteral("New Category"), QStringLiteral("Kundi Jipya")));
    const QString label = l.text(QStringLiteral("Category name"), QStringLiteral("Jina la kundi"));
    if (auto* caption = findChild<QLabel*>(QStringLiteral("newCategoryNameLabel"))) caption->setText(label);
    name_->setAccessibleName(label);
    name_->setPlaceholderText(label);
    button_->setLabel(l.text(QStringLiteral("Create"), QStringLiteral("Unda")));
    button_->setAccessibleName(button_->label());
  });
}

void NewExpenseCategorySheet::showEvent(QShowEvent* event) {
  AppBottomSheetContent::showEvent(event);
  // Focus is set on the next event loop turn, after the base show handling; the call is tied to
  // name_, so it is dropped if the field is gone first.
  QTimer::singleShot(0, name_, [name = name_] { name->setFocus(Qt::OtherFocusReason); });
}

QString NewExpenseCategorySheet::errorText() const { return error_->text(); }

void NewExpenseCategorySheet::setError(const std::optional<QString>& text) {
  error_->setText(text.value_or(QString()));
}

void NewExpenseCategorySheet::submit() {
  // Ignored while a request runs, so Enter pressed during a save cannot create the category twice.
  if (saving_) return;
  const AppLocalizations& l = AppLocalizations::of(this);
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    setError(l.text(QStringLiteral("Category name is required"), QStringLiteral("Jina la kundi linahitajika")));
    return;
  }
  // The check uses the trimmed name, so with an existing "Food", typing " food " is rejected here.
  for (const ExpenseCategory& category : existing_) {
    if (category.name.compare(name, Qt::CaseInsensitive) == 0) {
      setError(l.text(QStringLiteral("Category \"%1\" already exists"), QStringLiteral("Kundi \"%1\" tayari lipo"))
                   .arg(name));
      return;
    }
  }
  // run is handed to detach along with a label naming the action; submit itself does not await it.
  detach(run(name), QStringLiteral("create expense category"));
}

QCoro::Task<> NewExpenseCategorySheet::run(QString name) {
  // The QPointer lets the code after the await see whether the sheet was destroyed while the
  // request was pending.
  QPointer self(this);
  saving_ = true;
  setError(std::nullopt);
  button_->setLoading(true);
  // A local copy of the function makes the call, so the request does not reach through the member
  // while the coroutine is suspended.
  Create create = create_;
  std::optional<ExpenseCategory> created;
  QString failure;
  try {
    auto request = create(name);
    created = co_await std::move(request);
  } catch (...) {
    failure = ApiError::message(std::current_exception());
  }
  // If the sheet was deleted meanwhile, none of its members may be touched.
  if (!self) co_return;
  if (created) {
    // Success closes the sheet with the category as its result; saving_ is left set, so no later
    // submit can start another request.
    closeAppBottomSheet(this, *created);
    co_return;
  }
  // On failure the sheet stays open and usable again, with the message under the field.
  saving_ = false;
  button_->setLoading(false);
  setError(failure);
}

QCoro::Task<std::optional<ExpenseCategory>> NewExpenseCategorySheet::show(QWidget* context,
                                                                          QList<ExpenseCategory> existing,
                                                                          Create create) {
  // The builder captures copies of the list and the function, so each sheet it makes holds its
  // own.
  std::function<QWidget*()> builder = [existing, create] { return new NewExpenseCategorySheet(existing, create); };
  auto sheet = showAppBottomSheet<ExpenseCategory>(context, std::move(builder));
  // Completes with the category that run passed to closeAppBottomSheet, or with none.
  std::optional<ExpenseCategory> created = co_await std::move(sheet);
  co_return created;
}
