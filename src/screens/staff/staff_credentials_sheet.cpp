/*
 * Builds the bottom sheet that shows a new member's staff ID and temporary password.
 * StaffCredentialsSheet gives AppBottomSheetContent a fresh QWidget as its body, lays out an
 * explanation and two CredentialRows in it, and adds a Done action that closes the sheet with
 * true. Each CredentialRow keeps its value in value_, shows it as selectable text, and copies it
 * to the clipboard with a toast. Texts are reapplied on each language change through
 * relabelOnLanguageChange, and a row overwrites and clears value_ when it is destroyed.
 */
#include "screens/staff/staff_credentials_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "widgets/text_label.h"

CredentialRow::CredentialRow(const QString& objectName, const QString& value, QWidget* parent)
    : QWidget(parent), value_(value) {
  setObjectName(objectName);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  label_ = makeLabel(this, "labelMedium", {}, "muted");
  valueLabel_ = makeLabel(this, "titleLarge", value_);
  valueLabel_->setObjectName(objectName + QStringLiteral("Value"));
  valueLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(label_);
  column->addWidget(valueLabel_);
  row->addLayout(column, 1);
  copy_ = new QToolButton(this);
  copy_->setObjectName(objectName + QStringLiteral("Copy"));
  copy_->setAutoRaise(true);
  copy_->setCursor(Qt::PointingHandCursor);
  copy_->setIconSize(QSize(22, 22));
  // An empty value leaves nothing to copy, so the button starts disabled; copy() checks again
  // anyway.
  copy_->setEnabled(!value_.isEmpty());
  // followTheme reapplies the icon in the theme's primary colour, so the icon matches the current
  // theme rather than the theme at construction.
  followTheme(copy_, [this] { copy_->setIcon(AppIcons::icon(QStringLiteral("content_copy"), colors(this).primary, 22)); });
  connect(copy_, &QToolButton::clicked, this, &CredentialRow::copy);
  row->addWidget(copy_, 0, Qt::AlignVCenter);
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    const QString copy = l.text(QStringLiteral("Copy"), QStringLiteral("Nakili"));
    copy_->setToolTip(copy);
    // The accessible name joins the action word and the row's label, for example "Copy Temporary
    // password", so a screen reader can tell the two copy buttons apart.
    copy_->setAccessibleName(copy + QStringLiteral(" ") + label_->text());
  });
}

CredentialRow::~CredentialRow() {
  // Nothing of a one-time password stays behind in this row.
  value_.fill(QChar(u' '));
  value_.clear();
}

void CredentialRow::setLabel(const QString& label) {
  label_->setText(label);
  // The tooltip text is used as the action word, so the name reads correctly only once the row's
  // language handler has set the tooltip. Whichever of the two runs last, both build the same
  // name.
  copy_->setAccessibleName(copy_->toolTip() + QStringLiteral(" ") + label);
}

void CredentialRow::copy() {
  if (value_.isEmpty()) return;
  QGuiApplication::clipboard()->setText(value_);
  const AppLocalizations& l = AppLocalizations::of(this);
  // The toast names what was copied, for example "Staff ID copied", with the suffix in the current
  // language.
  showAppToast(this, label_->text() + l.text(QStringLiteral(" copied"), QStringLiteral(" imenakiliwa")));
}

StaffCredentialsSheet::StaffCredentialsSheet(const QString& staffId, const QString& temporaryPassword,
                                             QWidget* parent)
    : AppBottomSheetContent(QString(), new QWidget, {}, parent) {
  QWidget* body = child();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  text_ = makeLabel(body, "bodyMedium", {}, "muted");
  text_->setWordWrap(true);
  staffId_ = new CredentialRow(QStringLiteral("credentialStaffId"), staffId, body);
  password_ = new CredentialRow(QStringLiteral("credentialPassword"), temporaryPassword, body);
  column->addWidget(text_);
  column->addWidget(staffId_);
  column->addWidget(password_);
  done_ = new QPushButton;
  done_->setObjectName(QStringLiteral("credentialsDone"));
  done_->setCursor(Qt::PointingHandCursor);
  setVariant(done_, Variant::sheetAction);
  connect(done_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, true); });
  setActions(QList<QWidget*>{done_});
  setObjectName(QStringLiteral("staffCredentialsSheet"));
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    setTitle(l.text(QStringLiteral("Staff credentials"), QStringLiteral("Taarifa za kuingia")));
    text_->setText(l.text(QStringLiteral("Copy these now. The password is shown only once."),
                          QStringLiteral("Nakili sasa. Nenosiri linaonyeshwa mara moja tu.")));
    // The Staff ID label stays the same in both languages; the other texts switch.
    staffId_->setLabel(QStringLiteral("Staff ID"));
    password_->setLabel(l.text(QStringLiteral("Temporary password"), QStringLiteral("Nenosiri la muda")));
    done_->setText(l.text(QStringLiteral("Done"), QStringLiteral("Nimemaliza")));
    done_->setAccessibleName(done_->text());
  });
  // Keyboard focus given to the sheet lands on Done.
  setFocusProxy(done_);
}
