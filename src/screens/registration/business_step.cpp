/*
 * Collects the business's name, type and region for the registration flow, starting from whatever
 * the flow already holds. The name and the "other" description are plain inputs, while the type
 * and region pickers report through pickType() and pickRegion(), which keep the choice in type_
 * and region_. Continue runs next(), which checks the fields in a fixed order and stops at the
 * first failure with an inline error or a toast; only when all pass does it write the values to
 * the flow and call advance_. After the first Continue, name edits and language changes recheck
 * the name at once.
 */
#include "screens/registration/business_step.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "screens/registration/step_parts.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/registration/business_type_dropdown.h"
#include "widgets/registration/region_dropdown.h"
#include "widgets/text_label.h"

BusinessStep::BusinessStep(RegistrationFlowNotifier& flow, std::function<void()> advance, QWidget* parent)
    : QWidget(parent), flow_(flow), advance_(std::move(advance)) {
  setObjectName(QStringLiteral("businessStep"));
  // The flow's saved values seed the step, so leaving and coming back keeps earlier input; a value
  // never set leaves its picker unchosen or its field blank.
  const RegistrationData& data = flow_.state().data;
  type_ = data.businessType;
  region_ = data.region;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  title_ = makeLabel(this, "headlineSmall");
  title_->setWordWrap(true);
  column->addWidget(title_);
  subtitle_ = makeLabel(this, "bodyMedium", {}, "muted");
  subtitle_->setWordWrap(true);
  column->addWidget(subtitle_);
  column->addSpacing(6);

  nameLabel_ = StepParts::label(this);
  nameLabel_->setObjectName(QStringLiteral("businessNameHeading"));
  column->addWidget(nameLabel_);
  name_ = FormField::line(QStringLiteral("businessNameField"), this, QStringLiteral("storefront"));
  name_->setText(data.businessName.value_or(QString()));
  column->addWidget(name_);

  typeLabel_ = StepParts::label(this);
  typeLabel_->setObjectName(QStringLiteral("businessTypeHeading"));
  column->addWidget(typeLabel_);
  // The picker and the description it may open form one field: the section ends with a field's
  // room under it, as the name's does, so each heading stands as far from the section above it as
  // the owner step's fields stand apart, whether the description shows or not.
  auto* typeBox = new QWidget(this);
  typeBox->setObjectName(QStringLiteral("businessTypeBox"));
  auto* typeColumn = new QVBoxLayout(typeBox);
  typeColumn->setContentsMargins(0, 0, 0, 0);
  typeColumn->setSpacing(column->spacing());
  // The picker reports a choice through pickType(), which stores it and also shows or hides the
  // description field.
  typePicker_ = new BusinessTypeDropdown(type_, [this](QString v) { pickType(v); }, typeBox);
  typeColumn->addWidget(typePicker_);
  typeOther_ = FormField::line(QStringLiteral("businessTypeOtherField"), typeBox, QStringLiteral("edit"));
  typeOther_->setText(data.businessTypeOther.value_or(QString()));
  // No check reads the description: it never shows an error, and the section's room follows it.
  typeOther_->reserveErrorLine(false);
  typeColumn->addWidget(typeOther_);
  // At build the description shows only when the saved type is already "other".
  StepParts::reveal(typeOther_, type_ == QStringLiteral("other"), false);
  column->addWidget(new FormField(typeBox, this));

  regionLabel_ = StepParts::label(this);
  regionLabel_->setObjectName(QStringLiteral("regionHeading"));
  column->addWidget(regionLabel_);
  regionPicker_ = new RegionDropdown(region_, [this](QString v) { pickRegion(v); }, this);
  regionPicker_->setObjectName(QStringLiteral("regionDropdown"));
  column->addWidget(regionPicker_);

  column->addSpacing(6);
  continue_ = StepParts::mainButton(this, QStringLiteral("businessContinueButton"));
  column->addWidget(continue_);
  connect(continue_, &QPushButton::clicked, this, &BusinessStep::next);

  // Name edits are checked live only after the first Continue has switched autoValidate_ on, so an
  // untouched form shows no error.
  connect(name_->lineEdit(), &QLineEdit::textChanged, this, [this] {
    if (autoValidate_) validateName();
  });
  // Enter moves focus on to the next control: from the name to the type picker, and from the
  // description to the region picker.
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] { typePicker_->setFocus(Qt::TabFocusReason); });
  connect(typeOther_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { regionPicker_->setFocus(Qt::TabFocusReason); });

  relabelOnLanguageChange(this, [this](const AppLocalizations& l) { relabel(l); });
}

void BusinessStep::focusFirstField() { name_->lineEdit()->setFocus(Qt::OtherFocusReason); }

void BusinessStep::relabel(const AppLocalizations& l) {
  title_->setText(l.text("Tell us about your business", "Tuambie kuhusu biashara yako"));
  subtitle_->setText(l.text("We'll use this to set up your account.", "Tutatumia maelezo haya kuandaa akaunti yako."));
  nameLabel_->setText(l.text("Business name", "Jina la biashara"));
  name_->setHint(l.text("e.g. Sokoni Hardware", "k.m. Sokoni Hardware"));
  typeLabel_->setText(l.text("Business type", "Aina ya biashara"));
  typeOther_->setHint(l.text("Describe your business", "Eleza biashara yako"));
  regionLabel_->setText(l.text("Where do you operate?", "Unaendesha biashara wapi?"));
  StepParts::setMainButton(continue_, l.text("Continue", "Endelea"), QStringLiteral("arrow_forward"));
  // An error already shown is rebuilt so its text follows the new language.
  if (autoValidate_) validateName();
}

// Setting the picker's value here as well keeps it in step when the choice comes from elsewhere.
// Choosing "other" shows the description and focuses it; any other type hides it, leaving its text
// as it is, and next() sends that text only for "other".
void BusinessStep::pickType(const QString& type) {
  type_ = type;
  typePicker_->setValue(type);
  const bool other = type == QStringLiteral("other");
  StepParts::reveal(typeOther_, other, true);
  if (other) typeOther_->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void BusinessStep::pickRegion(const QString& region) {
  region_ = region;
  regionPicker_->setValue(region);
}

// Needs at least two characters after trimming: "  A " trims to "A", length 1, and fails. A pass
// clears the error line.
bool BusinessStep::validateName() {
  const bool ok = name_->text().trimmed().size() >= 2;
  name_->setError(ok ? QString() : AppLocalizations::of(this).text("Enter your business name", "Ingiza jina la biashara yako"));
  return ok;
}

// Checks run name, type, description, region; the first failure ends the call, so only one message
// shows at a time.
void BusinessStep::next() {
  autoValidate_ = true;
  if (!validateName()) return;
  const AppLocalizations& l = AppLocalizations::of(this);
  // type_ is empty until a pick, or was seeded empty from the flow; an empty string counts the
  // same as no pick.
  if (!type_ || type_->isEmpty()) {
    showAppToast(this, l.text("Please pick your business type", "Tafadhali chagua aina ya biashara"), true);
    return;
  }
  const bool other = *type_ == QStringLiteral("other");
  const QString description = typeOther_->text().trimmed();
  if (other && description.isEmpty()) {
    showAppToast(this, l.text("Please describe your business type", "Tafadhali eleza aina ya biashara"), true);
    return;
  }
  if (!region_ || region_->isEmpty()) {
    showAppToast(this, l.text("Please pick your region", "Tafadhali chagua mkoa"), true);
    return;
  }
  // The name is stored trimmed, and the description goes to the flow only when the type is
  // "other".
  flow_.setBusiness(name_->text().trimmed(), *type_, other ? std::optional<QString>(description) : std::nullopt,
                    *region_);
  // advance_ may be empty, in which case the values are stored and the step stays where it is.
  if (advance_) advance_();
}
