#include "screens/expenses/expense_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/expense_provider.h"
#include "router/router_provider.h"
#include "screens/expenses/new_expense_category_sheet.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "utils/number_reader.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "widgets/form_submit_button.h"
#include "widgets/responsive_body.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"

namespace {

enum Page { loadingPage = 0, errorPage = 1, formPage = 2 };

QLabel* fieldLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setFont(AppTypography::labelLarge().font());
  return label;
}

QLabel* errorLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(AppTypography::bodySmall().font());
  setTextTone(label, "error");
  label->hide();
  return label;
}

void showError(QLabel* label, const std::optional<QString>& text) {
  label->setText(text.value_or(QString()));
  label->setVisible(text.has_value());
}

}  // namespace

ExpenseFormScreen::ExpenseFormScreen(ProviderContainer& container, std::optional<Expense> expense, QWidget* parent)
    : QWidget(parent), container_(container), expense_(std::move(expense)) {
  setObjectName(QStringLiteral("expenseFormScreen"));

  auto* bar = new QWidget(this);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 12, 8);
  auto* back = new QToolButton(bar);
  back->setObjectName(QStringLiteral("expenseFormBack"));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setIconSize(QSize(24, 24));
  followTheme(back, [back] { back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), colors(back).onSurface)); });
  connect(back, &QToolButton::clicked, this, &ExpenseFormScreen::leave);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("expenseFormTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(AppTypography::titleLarge().font());
  barRow->addWidget(back);
  barRow->addSpacing(8);
  barRow->addWidget(title_, 1);

  body_ = new QStackedWidget(this);
  body_->addWidget(new ShimmerFormBody(body_));

  auto* errorPageWidget = new QWidget(body_);
  errorPageWidget->setObjectName(QStringLiteral("expenseFormError"));
  auto* errorColumn = new QVBoxLayout(errorPageWidget);
  errorColumn->addStretch(1);
  auto* errorIcon = new QLabel(errorPageWidget);
  errorIcon->setAlignment(Qt::AlignCenter);
  followTheme(errorIcon, [errorIcon] {
    errorIcon->setPixmap(AppIcons::icon(QStringLiteral("error_outline"), colors(errorIcon).error, 56).pixmap(56, 56));
  });
  loadErrorText_ = new QLabel(errorPageWidget);
  loadErrorText_->setObjectName(QStringLiteral("expenseFormErrorText"));
  loadErrorText_->setTextFormat(Qt::PlainText);
  loadErrorText_->setWordWrap(true);
  loadErrorText_->setAlignment(Qt::AlignCenter);
  retry_ = new QPushButton(errorPageWidget);
  retry_->setObjectName(QStringLiteral("expenseFormRetry"));
  connect(retry_, &QPushButton::clicked, this,
          [this] { detach(loadCategories(), QStringLiteral("expense categories")); });
  errorColumn->addWidget(errorIcon);
  errorColumn->addWidget(loadErrorText_);
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  errorColumn->addStretch(2);
  body_->addWidget(errorPageWidget);

  auto* scroll = new QScrollArea(body_);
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
  categoryLabel_ = fieldLabel("expenseCategoryLabel", categoryBox);
  category_ = new QComboBox(categoryBox);
  category_->setObjectName(QStringLiteral("expenseCategory"));
  categoryLabel_->setBuddy(category_);
  connect(category_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < categories_.size()) selectedCategoryId_ = categories_[index].id;
  });
  categoryError_ = errorLabel("expenseCategoryError", categoryBox);
  newCategory_ = new QPushButton(categoryBox);
  newCategory_->setObjectName(QStringLiteral("expenseNewCategory"));
  newCategory_->setCursor(Qt::PointingHandCursor);
  setVariant(newCategory_, Variant::text);
  connect(newCategory_, &QPushButton::clicked, this, &ExpenseFormScreen::openNewCategory);
  categoryColumn->addWidget(categoryLabel_);
  categoryColumn->addWidget(category_);
  categoryColumn->addWidget(categoryError_);
  categoryColumn->addWidget(newCategory_, 0, Qt::AlignLeft);
  categoryCard_ = new SectionCard(QString(), categoryBox, std::nullopt, form);

  auto* detailBox = new QWidget(form);
  auto* detailColumn = new QVBoxLayout(detailBox);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  detailColumn->setSpacing(6);
  descriptionLabel_ = fieldLabel("expenseDescriptionLabel", detailBox);
  description_ = new QPlainTextEdit(detailBox);
  description_->setObjectName(QStringLiteral("expenseDescription"));
  description_->setTabChangesFocus(true);
  description_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int lineHeight = description_->fontMetrics().lineSpacing();
  description_->setFixedHeight(lineHeight * 2 + 20);
  descriptionLabel_->setBuddy(description_);
  descriptionError_ = errorLabel("expenseDescriptionError", detailBox);
  amountLabel_ = fieldLabel("expenseAmountLabel", detailBox);
  amount_ = new QLineEdit(detailBox);
  amount_->setObjectName(QStringLiteral("expenseAmount"));
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amount_->setPlaceholderText(QStringLiteral("0.00"));
  amountLabel_->setBuddy(amount_);
  amountError_ = errorLabel("expenseAmountError", detailBox);
  receiptLabel_ = fieldLabel("expenseReceiptLabel", detailBox);
  receipt_ = new QLineEdit(detailBox);
  receipt_->setObjectName(QStringLiteral("expenseReceipt"));
  receiptLabel_->setBuddy(receipt_);
  for (QWidget* w : std::initializer_list<QWidget*>{descriptionLabel_, description_, descriptionError_})
    detailColumn->addWidget(w);
  detailColumn->addSpacing(8);
  for (QWidget* w : std::initializer_list<QWidget*>{amountLabel_, amount_, amountError_}) detailColumn->addWidget(w);
  detailColumn->addSpacing(8);
  detailColumn->addWidget(receiptLabel_);
  detailColumn->addWidget(receipt_);
  connect(amount_, &QLineEdit::returnPressed, this, &ExpenseFormScreen::submit);
  connect(receipt_, &QLineEdit::returnPressed, this, &ExpenseFormScreen::submit);
  detailCard_ = new SectionCard(QString(), detailBox, std::nullopt, form);

  submit_ = new FormSubmitButton(FormSubmitButtonOptions{.label = {}, .onPressed = [this] { submit(); }}, form);
  submit_->setObjectName(QStringLiteral("expenseSubmit"));

  formColumn->addWidget(categoryCard_);
  formColumn->addWidget(detailCard_);
  formColumn->addWidget(submit_);
  formColumn->addStretch(1);
  scroll->setWidget(form);
  scroll->viewport()->setAutoFillBackground(false);
  body_->addWidget(scroll);
  body_->setCurrentIndex(loadingPage);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(bar);
  page->addWidget(new ResponsiveBody(body_, 720, this), 1);

  if (expense_) {
    description_->setPlainText(expense_->description);
    amount_->setText(QString::number(expense_->amount, 'f', 2));
    receipt_->setText(expense_->receiptRef.value_or(QString()));
    selectedCategoryId_ = expense_->categoryId;
  }
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

ExpenseFormScreen::~ExpenseFormScreen() = default;

void ExpenseFormScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appBackground(this)); }

void ExpenseFormScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (started_) return;
  started_ = true;
  QTimer::singleShot(0, this, [this] { detach(loadCategories(), QStringLiteral("expense categories")); });
}

void ExpenseFormScreen::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    leave();
    return;
  }
  QWidget::keyPressEvent(e);
}

void ExpenseFormScreen::leave() {
  if (!container_.isCreated(routerProvider)) return;
  AppRouter& router = container_.read(routerProvider);
  if (router.canPop()) router.pop();
}

void ExpenseFormScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  title_->setText(isEditing() ? l.text(QStringLiteral("Edit Expense"), QStringLiteral("Hariri Matumizi"))
                              : l.text(QStringLiteral("New Expense"), QStringLiteral("Matumizi Mapya")));
  retry_->setText(l.text(QStringLiteral("Retry"), QStringLiteral("Jaribu tena")));
  retry_->setAccessibleName(retry_->text());
  categoryCard_->setTitle(l.text(QStringLiteral("Category"), QStringLiteral("Kundi")).toUpper());
  detailCard_->setTitle(l.text(QStringLiteral("Description"), QStringLiteral("Maelezo")).toUpper());
  const auto label = [](QLabel* caption, QWidget* field, const QString& text) {
    caption->setText(text);
    field->setAccessibleName(text);
  };
  label(categoryLabel_, category_, l.text(QStringLiteral("Select category"), QStringLiteral("Chagua kundi")));
  category_->setPlaceholderText(categoryLabel_->text());
  newCategory_->setText(l.text(QStringLiteral("+ New Category"), QStringLiteral("+ Kundi Jipya")));
  newCategory_->setAccessibleName(newCategory_->text());
  label(descriptionLabel_, description_, l.text(QStringLiteral("Description"), QStringLiteral("Maelezo")));
  description_->setPlaceholderText(
      l.text(QStringLiteral("What was this expense for?"), QStringLiteral("Matumizi haya yalikuwa ya nini?")));
  label(amountLabel_, amount_, l.text(QStringLiteral("Amount (TZS)"), QStringLiteral("Kiasi (TZS)")));
  label(receiptLabel_, receipt_, l.text(QStringLiteral("Receipt Reference"), QStringLiteral("Rejeleo la Risiti")));
  receipt_->setPlaceholderText(
      l.text(QStringLiteral("Optional reference number or URL"), QStringLiteral("Namba ya rejeleo ya hiari au URL")));
  submit_->setLabel(isEditing() ? l.text(QStringLiteral("Update Expense"), QStringLiteral("Sasisha Matumizi"))
                                : l.text(QStringLiteral("Save Expense"), QStringLiteral("Hifadhi Matumizi")));
  submit_->setAccessibleName(submit_->label());
}

void ExpenseFormScreen::showCategories() {
  if (loadingCategories_) {
    body_->setCurrentIndex(loadingPage);
    return;
  }
  if (loadError_) {
    loadErrorText_->setText(*loadError_);
    body_->setCurrentIndex(errorPage);
    return;
  }
  const QSignalBlocker quiet(category_);
  category_->clear();
  int selected = -1;
  for (int i = 0; i < categories_.size(); ++i) {
    category_->addItem(categories_[i].name, categories_[i].id);
    if (selectedCategoryId_ == categories_[i].id) selected = i;
  }
  category_->setCurrentIndex(selected);
  body_->setCurrentIndex(formPage);
}

QCoro::Task<> ExpenseFormScreen::loadCategories() {
  QPointer self(this);
  loadingCategories_ = true;
  showCategories();
  auto load = container_.read(expenseEditorProvider).loadCategories();
  std::optional<QList<ExpenseCategory>> loaded;
  QString failure;
  try {
    loaded = co_await std::move(load);
  } catch (...) {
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
  showCategories();
}

bool ExpenseFormScreen::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  std::optional<QString> categoryError, descriptionError, amountError;
  if (!selectedCategoryId_ && !isEditing())
    categoryError = l.text(QStringLiteral("Please select a category"), QStringLiteral("Tafadhali chagua kundi"));
  if (description_->toPlainText().trimmed().isEmpty())
    descriptionError = l.text(QStringLiteral("Description is required"), QStringLiteral("Maelezo yanahitajika"));
  const QString amount = amount_->text().trimmed();
  if (amount.isEmpty()) {
    amountError = l.text(QStringLiteral("Amount is required"), QStringLiteral("Kiasi kinahitajika"));
  } else {
    const std::optional<double> value = readDecimal(amount);
    if (!value || !std::isfinite(*value) || *value <= 0)
      amountError = l.text(QStringLiteral("Enter a valid amount"), QStringLiteral("Ingiza kiasi halali"));
  }
  showError(categoryError_, categoryError);
  showError(descriptionError_, descriptionError);
  showError(amountError_, amountError);
  return !categoryError && !descriptionError && !amountError;
}

void ExpenseFormScreen::submit() {
  if (submitting_ || body_->currentIndex() != formPage) return;
  if (!validate()) return;
  detach(save(), QStringLiteral("save expense"));
}

QCoro::Task<> ExpenseFormScreen::save() {
  QPointer self(this);
  submitting_ = true;
  submit_->setLoading(true);
  OrderedJsonObject body;
  body.insert(QStringLiteral("category_id"),
              selectedCategoryId_ ? QJsonValue(*selectedCategoryId_) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("description"), description_->toPlainText().trimmed());
  body.insert(QStringLiteral("amount"), *readDecimal(amount_->text().trimmed()));
  const QString receipt = receipt_->text().trimmed();
  if (!receipt.isEmpty()) body.insert(QStringLiteral("receipt_ref"), receipt);
  std::optional<QString> editId;
  if (expense_) editId = expense_->id;
  auto write = container_.read(expenseEditorProvider).save(editId, std::move(body));
  std::optional<QString> failure;
  try {
    co_await std::move(write);
  } catch (...) {
    failure = ApiError::message(std::current_exception());
  }
  if (!self) co_return;
  submitting_ = false;
  submit_->setLoading(false);
  if (failure) {
    showAppToast(this, *failure, true);
    co_return;
  }
  leave();
}

void ExpenseFormScreen::openNewCategory() { detach(newCategory(), QStringLiteral("new expense category")); }

QCoro::Task<> ExpenseFormScreen::newCategory() {
  QPointer self(this);
  ExpenseEditor* editor = &container_.read(expenseEditorProvider);
  NewExpenseCategorySheet::Create create = [editor](QString name) { return editor->createCategory(std::move(name)); };
  auto sheet = NewExpenseCategorySheet::show(this, categories_, std::move(create));
  const std::optional<ExpenseCategory> created = co_await std::move(sheet);
  if (!self || !created) co_return;
  categories_ << *created;
  selectedCategoryId_ = created->id;
  showCategories();
  showError(categoryError_, std::nullopt);
}
