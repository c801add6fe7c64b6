/*
 * Builds the screen that creates or edits one expense: a category card, a detail card and a submit
 * button in a scroll area, wrapped in a load-state view. Categories load when the screen is first
 * shown or when the user retries. loadCategories sets the loading and error state, and
 * showCategories turns that state into the shimmer, the error view or a filled combo box that
 * reflects selectedCategoryId_. submit validates the fields, builds a JSON body and hands the save
 * to runAction with leave() as its follow-up. newCategory adds a category through a sheet and
 * selects it.
 */
#include "screens/expenses/expense_form_screen.h"

#include <QComboBox>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "providers/expense_provider.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "widgets/app_icons.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/load_states.h"
#include "widgets/named_item_sheet.h"
#include "widgets/run_action.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/text_label.h"

namespace {

// One label text serves as both the caption and the hint of the sheet's field.
NamedItemTexts expenseCategoryTexts(const AppLocalizations& l) {
  const QString name = l.text(QStringLiteral("Category name"), QStringLiteral("Jina la kundi"));
  return {.title = l.text(QStringLiteral("New Category"), QStringLiteral("Kundi Jipya")),
          .caption = name,
          .hint = name,
          .submit = l.text(QStringLiteral("Create"), QStringLiteral("Unda")),
          .required = l.text(QStringLiteral("Category name is required"), QStringLiteral("Jina la kundi linahitajika")),
          .exists = l.text(QStringLiteral("Category \"%1\" already exists"), QStringLiteral("Kundi \"%1\" tayari lipo"))};
}

}  // namespace


namespace {

// The description: two lines of its own font high, whatever padding and frame the style gives
// the field (a fixed pixel height measured before the style applies shows one line).
class TwoLineEdit : public QPlainTextEdit {
 public:
  TwoLineEdit() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    // The chrome is whatever the frame and padding take. Example: line spacing 20, document margin
    // 4 and chrome 18 give text 40 + 8 + 2 = 50 and a fixed height of 68.
    const int chrome = height() - viewport()->height();
    const int text = 2 * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) + 2;
    // setFixedHeight resizes again; the comparison with the current height stops that loop, and a
    // negative chrome is skipped.
    if (chrome >= 0 && height() != chrome + text) setFixedHeight(chrome + text);
  }
};

}  // namespace

ExpenseFormScreen::ExpenseFormScreen(ProviderContainer& container, std::optional<Expense> expense, QWidget* parent)
    : Page(container, {.name = QStringLiteral("expenseForm"), .maxWidth = 720, .scrolls = false}, parent),
      expense_(std::move(expense)) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("expenseForm"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* form = new QWidget(scroll);
  form->setAutoFillBackground(false);
  auto* formColumn = new QVBoxLayout(form);
  formColumn->setContentsMargins(16, 8, 16, 24);
  formColumn->setSpacing(16);

  auto* categoryBox = new QWidget(form);
  auto* categoryColumn = new QVBoxLayout(categoryBox);
  categoryColumn->setContentsMargins(0, 0, 0, 0);
  categoryColumn->setSpacing(6);
  categoryBox_ = new QComboBox;
  categoryBox_->setObjectName(QStringLiteral("expenseCategory"));
  // activated fires only on a user's choice, so the refills in showCategories never change
  // selectedCategoryId_; the bounds check guards indexes outside categories_.
  connect(categoryBox_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < categories_.size()) selectedCategoryId_ = categories_[index].id;
  });
  category_ = new FormField(categoryBox_, categoryBox);
  newCategory_ = new QPushButton(categoryBox);
  newCategory_->setObjectName(QStringLiteral("expenseNewCategory"));
  newCategory_->setCursor(Qt::PointingHandCursor);
  setVariant(newCategory_, Variant::text);
  connect(newCategory_, &QPushButton::clicked, this, &ExpenseFormScreen::openNewCategory);
  categoryColumn->addWidget(category_);
  categoryColumn->addWidget(newCategory_, 0, Qt::AlignLeft);
  categoryCard_ = new SectionCard(QString(), categoryBox, std::nullopt, form);

  auto* detailBox = new QWidget(form);
  auto* detailColumn = new QVBoxLayout(detailBox);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  detailColumn->setSpacing(14);
  auto* descriptionEdit = new TwoLineEdit;
  descriptionEdit->setObjectName(QStringLiteral("expenseDescription"));
  descriptionEdit->setTabChangesFocus(true);
  descriptionEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  description_ = new FormField(descriptionEdit, detailBox);
  amount_ = new NumberField(QStringLiteral("expenseAmount"), detailBox);
  amount_->setHint(QStringLiteral("0.00"));
  receipt_ = FormField::line(QStringLiteral("expenseReceipt"), detailBox);
  detailColumn->addWidget(description_);
  detailColumn->addWidget(amount_);
  detailColumn->addWidget(receipt_);
  // Return in the amount or receipt field submits just as the button does.
  connect(amount_->lineEdit(), &QLineEdit::returnPressed, this, &ExpenseFormScreen::submit);
  connect(receipt_->lineEdit(), &QLineEdit::returnPressed, this, &ExpenseFormScreen::submit);
  detailCard_ = new SectionCard(QString(), detailBox, std::nullopt, form);

  submit_ = new FormSubmitButton(FormSubmitButtonOptions{.label = {}, .onPressed = [this] { submit(); }}, form);
  submit_->setObjectName(QStringLiteral("expenseSubmit"));

  formColumn->addWidget(categoryCard_);
  formColumn->addWidget(detailCard_);
  formColumn->addWidget(submit_);
  formColumn->addStretch(1);
  scroll->setWidget(form);
  scroll->viewport()->setAutoFillBackground(false);
  // LoadStates shows the shimmer or the error message in place of the scroll area; its retry
  // reloads the categories.
  states_ = new LoadStates({.name = QStringLiteral("expenseFormStates"),
                            .loading = new ShimmerFormBody,
                            .error = MessageView::Options{.name = QStringLiteral("expenseFormError"),
                                                          .icon = QStringLiteral("error_outline"),
                                                          .error = true,
                                                          .textName = QStringLiteral("expenseFormErrorText"),
                                                          .actionName = QStringLiteral("expenseFormRetry")}},
                           scroll);
  retry_ = states_->errorView()->actionButton();
  connect(states_, &LoadStates::retryPressed, this,
          [this] { detach(loadCategories(), QStringLiteral("expense categories")); });
  setContent(states_);

  // Editing pre-fills the fields: the amount with two decimals, a missing receipt as empty text,
  // and the expense's category, which may be none.
  if (expense_) {
    description_->setText(expense_->description);
    amount_->setText(QString::number(expense_->amount, 'f', 2));
    receipt_->setText(expense_->receiptRef.value_or(QString()));
    selectedCategoryId_ = expense_->categoryId;
  }
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

ExpenseFormScreen::~ExpenseFormScreen() = default;

// Categories are fetched only when the screen is first shown, not when it is built.
void ExpenseFormScreen::onFirstShow() { detach(loadCategories(), QStringLiteral("expense categories")); }

void ExpenseFormScreen::keyPressEvent(QKeyEvent* e) {
  // Escape leaves the screen without saving.
  if (e->key() == Qt::Key_Escape) {
    leave();
    return;
  }
  Page::keyPressEvent(e);
}

void ExpenseFormScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  setTitle(isEditing() ? l.text(QStringLiteral("Edit Expense"), QStringLiteral("Hariri Matumizi"))
                       : l.text(QStringLiteral("New Expense"), QStringLiteral("Matumizi Mapya")));
  retry_->setText(l.text(QStringLiteral("Retry"), QStringLiteral("Jaribu tena")));
  retry_->setAccessibleName(retry_->text());
  // Card titles show upper-cased; the combo's placeholder repeats the category caption.
  categoryCard_->setTitle(l.text(QStringLiteral("Category"), QStringLiteral("Kundi")).toUpper());
  detailCard_->setTitle(l.text(QStringLiteral("Description"), QStringLiteral("Maelezo")).toUpper());
  category_->setCaption(l.text(QStringLiteral("Select category"), QStringLiteral("Chagua kundi")));
  categoryBox_->setPlaceholderText(category_->caption());
  newCategory_->setText(l.text(QStringLiteral("+ New Category"), QStringLiteral("+ Kundi Jipya")));
  newCategory_->setAccessibleName(newCategory_->text());
  description_->setCaption(l.text(QStringLiteral("Description"), QStringLiteral("Maelezo")));
  description_->setHint(
      l.text(QStringLiteral("What was this expense for?"), QStringLiteral("Matumizi haya yalikuwa ya nini?")));
  amount_->setCaption(l.text(QStringLiteral("Amount (TZS)"), QStringLiteral("Kiasi (TZS)")));
  receipt_->setCaption(l.text(QStringLiteral("Receipt Reference"), QStringLiteral("Rejeleo la Risiti")));
  receipt_->setHint(
      l.text(QStringLiteral("Optional reference number or URL"), QStringLiteral("Namba ya rejeleo ya hiari au URL")));
  submit_->setLabel(isEditing() ? l.text(QStringLiteral("Update Expense"), QStringLiteral("Sasisha Matumizi"))
                                : l.text(QStringLiteral("Save Expense"), QStringLiteral("Hifadhi Matumizi")));
  submit_->setAccessibleName(submit_->label());
}

void ExpenseFormScreen::showCategories() {
  // showLoad decides which view is up; the combo is refilled only when the content view is shown.
  states_->showLoad({.loading = loadingCategories_, .error = loadError_});
  if (states_->shown() != LoadStates::Shown::content) return;
  // Signals stay blocked while the combo is cleared and refilled.
  const QSignalBlocker quiet(categoryBox_);
  categoryBox_->clear();
  int selected = -1;
  for (int i = 0; i < categories_.size(); ++i) {
    categoryBox_->addItem(categories_[i].name, categories_[i].id);
    if (selectedCategoryId_ == categories_[i].id) selected = i;
  }
  // Index -1 shows the placeholder. This happens when no category is selected, or when the
  // selected id is not among the loaded categories.
  categoryBox_->setCurrentIndex(selected);
}

QCoro::Task<> ExpenseFormScreen::loadCategories() {
  // The screen may be destroyed while the load is awaited; self then turns null and the coroutine
  // stops before touching members.
  QPointer self(this);
  loadingCategories_ = true;
  // The loading view is shown before the request starts.
  showCategories();
  auto load = container().read(expenseEditorProvider).loadCategories(this);
  std::optional<QList<ExpenseCategory>> loaded;
  QString failure;
  try {
    loaded = co_await std::move(load);
  } catch (...) {
    // Any exception becomes the message for the error view, and loaded stays empty.
    failure = ApiError::message(std::current_exception());
  }
  if (!self) co_return;
  loadingCategories_ = false;
  if (loaded) {
    categories_ = std::move(*loaded);
    loadError_.reset();
    // A new expense starts on the first category; an edit keeps the expense's own, even none.
    if (!isEditing() && !selectedCategoryId_ && !categories_.isEmpty()) selectedCategoryId_ = categories_.first().id;
  } else {
    loadError_ = failure;
  }
  // Re-renders with the outcome: the combo on success, the error view with the failure otherwise.
  showCategories();
}

bool ExpenseFormScreen::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  QString categoryError, descriptionError, amountError;
  // A category is required only for a new expense; an edit may keep none.
  if (!selectedCategoryId_ && !isEditing())
    categoryError = l.text(QStringLiteral("Please select a category"), QStringLiteral("Tafadhali chagua kundi"));
  if (description_->text().trimmed().isEmpty())
    descriptionError = l.text(QStringLiteral("Description is required"), QStringLiteral("Maelezo yanahitajika"));
  // An empty amount and an unreadable or non-positive one get different messages; e.g. "0" or "-5"
  // gives "Enter a valid amount".
  if (amount_->text().trimmed().isEmpty()) {
    amountError = l.text(QStringLiteral("Amount is required"), QStringLiteral("Kiasi kinahitajika"));
  } else {
    const std::optional<double> value = amount_->value();
    if (!value || *value <= 0)
      amountError = l.text(QStringLiteral("Enter a valid amount"), QStringLiteral("Ingiza kiasi halali"));
  }
  // Every field's error is set on each call, so an empty string clears an earlier message.
  category_->setError(categoryError);
  description_->setError(descriptionError);
  amount_->setError(amountError);
  return categoryError.isEmpty() && descriptionError.isEmpty() && amountError.isEmpty();
}

void ExpenseFormScreen::submit() {
  // Submitting is ignored while a save runs or while the form is replaced by the loading or error
  // view.
  if (isSubmitting() || states_->shown() != LoadStates::Shown::content) return;
  if (!validate()) return;
  OrderedJsonObject body;
  body.insert(QStringLiteral("category_id"),
              selectedCategoryId_ ? QJsonValue(*selectedCategoryId_) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("description"), description_->text().trimmed());
  // validate has already ensured that value() holds a positive number.
  body.insert(QStringLiteral("amount"), *amount_->value());
  const QString receipt = receipt_->text().trimmed();
  // A blank receipt leaves receipt_ref out of the body entirely.
  if (!receipt.isEmpty()) body.insert(QStringLiteral("receipt_ref"), receipt);
  std::optional<QString> editId;
  // With no edit id, save creates a new expense.
  if (expense_) editId = expense_->id;
  ExpenseEditor* editor = &container().read(expenseEditorProvider);
  // The task captures the editor and copies of the id and body rather than this; the second lambda
  // leaves the screen.
  runAction(
      this, ActionBusy::of(submit_),
      [editor, editId, body]() -> QCoro::Task<> { return editor->save(editId, body); }, [this] { leave(); });
}

// The submit button's busy state marks a save in progress.
bool ExpenseFormScreen::isSubmitting() const { return submit_->isLoading(); }

void ExpenseFormScreen::openNewCategory() { detach(newCategory(), QStringLiteral("new expense category")); }

QCoro::Task<> ExpenseFormScreen::newCategory() {
  QPointer self(this);
  ExpenseEditor* editor = &container().read(expenseEditorProvider);
  QStringList existing;
  // The loaded names go to the sheet, whose texts include the "already exists" message.
  for (const ExpenseCategory& category : categories_) existing << category.name;
  std::function<QCoro::Task<ExpenseCategory>(QString)> create = [editor](QString name) {
    return editor->createCategory(std::move(name));
  };
  auto sheet = showNamedItemSheet<ExpenseCategory>(
      this, {.objectName = QStringLiteral("newExpenseCategorySheet"), .texts = expenseCategoryTexts}, existing,
      std::move(create));
  const std::optional<ExpenseCategory> created = co_await std::move(sheet);
  // created is empty when the sheet returns no category, and self is null if the screen was
  // destroyed meanwhile; either case ends here.
  if (!self || !created) co_return;
  // The new category joins the list and becomes the selection. Then any "select a category" error
  // is cleared.
  categories_ << *created;
  selectedCategoryId_ = created->id;
  showCategories();
  category_->setError(QString());
}
