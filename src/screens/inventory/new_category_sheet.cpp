/*
 * Builds a bottom-sheet body with a subtitle, a labelled name field, an error line and a submit
 * button, and gives it English or Swahili texts on language change. Submitting checks the trimmed
 * name locally, then awaits the `create_` callback; success closes the sheet with the new category
 * as its value, and failure shows the error text under the field. `submitting_` keeps a second
 * request from starting while one runs. The static `show` opens the sheet as a bottom sheet
 * through the window's OverlayHost and turns whatever value closed it into an optional category.
 */
#include "screens/inventory/new_category_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "screens/shell_style.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "utils/api_error.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/form_submit_button.h"

// The base gets an empty title; the relabel callback below sets the real one. `existing_` is read
// only by the duplicate check in `submit`.
NewCategorySheet::NewCategorySheet(QList<Category> existing, Create create, QWidget* parent)
    : AppBottomSheetContent(QString(), new QWidget, {}, parent),
      existing_(std::move(existing)),
      create_(std::move(create)) {
  setObjectName(QStringLiteral("newCategorySheet"));
  QWidget* body = child();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  subtitle_ = new QLabel(body);
  subtitle_->setObjectName(QStringLiteral("newCategorySubtitle"));
  subtitle_->setWordWrap(true);
  subtitle_->setFont(AppTypography::bodyMedium().withSize(13).font());
  setTextTone(subtitle_, "muted");
  column->addWidget(subtitle_);
  column->addSpacing(14);
  fieldLabel_ = new QLabel(body);
  fieldLabel_->setFont(AppTypography::bodyMedium().font());
  setTextTone(fieldLabel_, "muted");
  column->addWidget(fieldLabel_);
  name_ = new QLineEdit(body);
  name_->setObjectName(QStringLiteral("newCategoryName"));
  name_->setMinimumHeight(48);
  fieldLabel_->setBuddy(name_);
  column->addWidget(name_);
  error_ = ShellStyle::errorLabel(body, QStringLiteral("newCategoryError"));
  // The error line keeps one text line of height and stays visible even when empty, so an error
  // that shows later does not make the sheet taller.
  error_->setMinimumHeight(error_->fontMetrics().height());
  error_->setVisible(true);
  column->addWidget(error_);
  column->addSpacing(16);
  button_ = new FormSubmitButton(
      {.label = QString(), .onPressed = [this] { detach(submit(), QStringLiteral("new category")); }}, body);
  button_->setObjectName(QStringLiteral("newCategorySubmit"));
  column->addWidget(button_);

  // Any edit clears the error through `showError(std::nullopt)`, which keeps the empty line in
  // place.
  connect(name_, &QLineEdit::textEdited, this, [this] {
    if (error_->isVisible()) showError(std::nullopt);
  });
  connect(name_, &QLineEdit::returnPressed, this, [this] {
    // Return starts a submit only when none is running; `submit` repeats this check for presses of
    // the button.
    if (!submitting_) detach(submit(), QStringLiteral("new category"));
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    setTitle(l10n.text(QStringLiteral("New Category"), QStringLiteral("Kundi Jipya")));
    subtitle_->setText(
        l10n.text(QStringLiteral("Add a new product category"), QStringLiteral("Ongeza kundi jipya la bidhaa")));
    const QString label = l10n.text(QStringLiteral("Category Name *"), QStringLiteral("Jina la Kundi *"));
    fieldLabel_->setText(label);
    name_->setAccessibleName(label);
    button_->setLabel(l10n.text(QStringLiteral("Create Category"), QStringLiteral("Unda Kundi")));
  });
}

void NewCategorySheet::showEvent(QShowEvent* event) {
  AppBottomSheetContent::showEvent(event);
  // Focus is set on the next event-loop turn, after the sheet is on screen. The timer's context is
  // `name_`, so the call is dropped if the field is deleted first.
  QTimer::singleShot(0, name_, [name = name_] { name->setFocus(Qt::OtherFocusReason); });
}

void NewCategorySheet::showError(const std::optional<QString>& error) {
  ShellStyle::showError(error_, error, name_);
  // The line stays reserved: the sheet keeps the height it opened with.
  error_->setVisible(true);
}

// Runs in this order: blank check, case-insensitive duplicate check against `existing_`, then the
// request. Each refusal before the request only shows an error.
QCoro::Task<> NewCategorySheet::submit() {
  if (submitting_) co_return;
  // The coroutine suspends at `co_await`; `self` turns null if the sheet is deleted meanwhile.
  QPointer<NewCategorySheet> self(this);
  const AppLocalizations& l10n = AppLocalizations::of(this);
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    showError(l10n.text(QStringLiteral("Category name is required"), QStringLiteral("Jina la kundi linahitajika")));
    co_return;
  }
  for (const Category& category : existing_) {
    // For example, with "Beverages" in `existing_`, entering " beverages " trims to "beverages",
    // compares equal, and no request is made.
    if (category.name.compare(name, Qt::CaseInsensitive) == 0) {
      showError(l10n.text(QStringLiteral("Category \"%1\" already exists"), QStringLiteral("Kundi \"%1\" tayari lipo"))
                    .arg(name));
      co_return;
    }
  }
  submitting_ = true;
  button_->setLoading(true);
  showError(std::nullopt);
  std::optional<Category> created;
  QString failure;
  try {
    // The callback is called inside `try`, so a throw when starting the request is caught as well
    // as a failure of the await; `ApiError::message` turns either into the text shown.
    auto creating = create_(name);
    created = co_await std::move(creating);
  } catch (...) {
    failure = ApiError::message(std::current_exception());
  }
  // The sheet was deleted while the request ran, so no member may be touched.
  if (!self) co_return;
  if (created) {
    // `submitting_` stays true here, so no second submit can start before the sheet closes.
    closeAppBottomSheet(this, *created);
    co_return;
  }
  // On failure the button and Return work again, and the server's message goes under the field.
  submitting_ = false;
  button_->setLoading(false);
  showError(failure);
}

QCoro::Task<std::optional<Category>> NewCategorySheet::show(QWidget* context, QList<Category> existing, Create create) {
  OverlayHost* host = OverlayHost::of(context);
  // Without a host no sheet opens and the result is nothing.
  if (!host) co_return std::nullopt;
  OverlayOptions options;
  options.presentation = OverlayPresentation::bottomSheet;
  options.cornerRadius = 20;
  options.objectName = QStringLiteral("newCategoryPanel");
  auto opened = host->open(new NewCategorySheet(std::move(existing), std::move(create)), std::move(options));
  const std::any value = co_await std::move(opened);
  // The pointer form of `any_cast` gives null when the closing value is not a `Category`, for
  // example on a dismissal, and then the result is nothing.
  if (const auto* category = std::any_cast<Category>(&value)) co_return *category;
  co_return std::nullopt;
}
