/*
 * Builds the sheet that offers an optional update from a policy. The base class shows the policy's
 * title and a label with its message, and the two buttons are added as actions. "Later" tells the
 * notifier to put this policy off and closes the sheet. "Update now" asks the notifier to open the
 * store and leaves the sheet open. show creates the sheet through a builder and waits until it
 * closes.
 */
#include "screens/update/optional_update_sheet.h"

#include <QLabel>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "providers/app_update_provider.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/text_label.h"

namespace {

// The server's message, never read as markup.
QLabel* messageLabel(const QString& message) {
  // The label has no parent here; the base class gets it as the sheet's child widget.
  QLabel* label = makeLabel(nullptr, "bodyMedium", message);
  label->setObjectName(QStringLiteral("optionalUpdateMessage"));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

OptionalUpdateSheet::OptionalUpdateSheet(AppUpdateNotifier& notifier, AppUpdatePolicy policy, QWidget* parent)
    : AppBottomSheetContent(policy.title, messageLabel(policy.message), {}, parent),
      notifier_(notifier),
      policy_(std::move(policy)) {
  setObjectName(QStringLiteral("optionalUpdateSheet"));

  later_ = new QPushButton(this);
  later_->setObjectName(QStringLiteral("optionalUpdateLaterButton"));
  setVariant(later_, Variant::text);
  updateNow_ = new QPushButton(this);
  updateNow_->setObjectName(QStringLiteral("optionalUpdateNowButton"));
  updateNow_->setDefault(true);
  // "Later" comes before "Update now", which is the default button.
  setActions({later_, updateNow_});

  connect(later_, &QPushButton::clicked, this, [this] {
    notifier_.dismissOptional(policy_);
    closeAppBottomSheet(this);
  });
  connect(updateNow_, &QPushButton::clicked, this, [this] { notifier_.openStore(policy_); });

  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    later_->setText(l10n.text("Later", "Baadaye"));
    updateNow_->setText(l10n.text("Update now", "Sasisha sasa"));
    later_->setAccessibleName(later_->text());
    updateNow_->setAccessibleName(updateNow_->text());
  });
}

QCoro::Task<> OptionalUpdateSheet::show(QWidget* context, AppUpdateNotifier& notifier, AppUpdatePolicy policy) {
  // The builder copies the policy but holds the notifier by reference, so the notifier must
  // outlive the sheet.
  std::function<QWidget*()> builder = [&notifier, policy] { return new OptionalUpdateSheet(notifier, policy); };
  // With dismissal and dragging both off, only the sheet's own buttons close it.
  auto opened = showAppBottomSheet<bool>(context, std::move(builder), {.isDismissible = false, .enableDrag = false});
  co_await std::move(opened);
}
