/*
 * Builds a bottom-sheet question with a cancel button and a confirm button, which close the sheet
 * with false and true through closeAppBottomSheet. The confirm text is set once at construction.
 * The cancel text is set again on every language change, using the caller's label when one is
 * given. show opens the sheet through showAppBottomSheet and turns an empty result into false, so
 * any close without a value counts as no.
 */
#include "widgets/confirmation_sheet.h"

#include <QLabel>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"

namespace {

QLabel* messageLabel(const QString& message) {
  auto* label = new QLabel(message);
  label->setObjectName("confirmationMessage");
  // Plain text, so markup in the message is shown as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(AppTypography::bodyMedium().font());
  return label;
}

QPushButton* textButton(const char* name, const char* variant) {
  auto* button = new QPushButton;
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(AppTypography::labelLarge().font());
  setVariant(button, variant);
  return button;
}

}  // namespace

ConfirmationSheet::ConfirmationSheet(ConfirmationSheetOptions options, QWidget* parent)
    : AppBottomSheetContent(options.title, messageLabel(options.message), {}, parent) {
  setObjectName("confirmationSheet");
  // Cancel is always the lesser, outlined and neutral choice; the action is filled, in the error
  // colour when it destroys something.
  cancel_ = textButton("confirmationCancel", Variant::sheetActionSafe);
  confirm_ = textButton("confirmationConfirm",
                        options.isDestructive ? Variant::sheetActionDanger : Variant::sheetActionPrimary);
  // The actions are passed in the order cancel, then confirm.
  setActions({cancel_, confirm_});
  confirm_->setText(options.confirmLabel);
  confirm_->setAccessibleName(options.confirmLabel);
  connect(cancel_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, false); });
  connect(confirm_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, true); });
  // cancelLabel is captured by value, because options is gone once the constructor returns while
  // the relabel callback lives on.
  relabelOnLanguageChange(this, [this, cancelLabel = options.cancelLabel](const AppLocalizations& l10n) {
    const QString text = cancelLabel.value_or(l10n.text("Cancel", "Ghairi"));
    cancel_->setText(text);
    cancel_->setAccessibleName(text);
  });
}

void ConfirmationSheet::showEvent(QShowEvent* event) {
  AppBottomSheetContent::showEvent(event);
  // The keyboard starts on the safe answer: Enter right away changes nothing.
  cancel_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> ConfirmationSheet::show(QWidget* context, ConfirmationSheetOptions options) {
  // The builder copies options, so the caller's arguments are not needed across the co_await.
  std::function<QWidget*()> builder = [options] { return new ConfirmationSheet(options); };
  auto sheet = showAppBottomSheet<bool>(context, std::move(builder));
  const std::optional<bool> confirmed = co_await std::move(sheet);
  // An empty result, from any close that passes no value, becomes false.
  co_return confirmed.value_or(false);
}
