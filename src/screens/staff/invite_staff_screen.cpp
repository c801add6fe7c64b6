/*
 * Builds the invite form (branch combo, name, email and phone fields, permission picker) and
 * creates the member through createAndShowCredentials. That coroutine awaits the notifier's
 * createStaff, strips the temporary password from the returned record, and shows it once in a
 * credentials sheet over the window captured at submit. invite validates the name, collects the
 * trimmed values and the ticked keys, and runs the coroutine under runAction with the submit
 * button busy; success leaves the page. relabel sets every text for the current language.
 */
#include "screens/staff/invite_staff_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/staff_provider.h"
#include "screens/staff/permission_picker.h"
#include "screens/staff/staff_credentials_sheet.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"

namespace {
constexpr int kMaxContentWidth = 780;

// A blank optional field becomes absent, so createStaff gets nullopt rather than an empty string.
// Callers trim first, so a field of only spaces counts as blank.
std::optional<QString> nonEmpty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
}  // namespace

QCoro::Task<StaffUser> createAndShowCredentials(std::shared_ptr<StaffNotifier> staff, QPointer<QWidget> window,
                                                QString name, QStringList permissions, std::optional<QString> email,
                                                std::optional<QString> phoneNumber, std::optional<QString> branchId) {
  auto creating = staff->createStaff(std::move(name), std::move(permissions), std::move(email),
                                     std::move(phoneNumber), std::move(branchId));
  StaffUser made = co_await std::move(creating);
  // The password is answered once: from here on only the sheet holds it.
  const QString staffId = made.staffId.value_or(QString());
  QString password = made.temporaryPassword.value_or(QString());
  // After the reset, the record returned to runAction's success callback no longer carries the
  // password.
  made.temporaryPassword.reset();
  // If the window closed during creation, no sheet is shown, but the created record is still
  // returned.
  if (window) {
    AppBottomSheetOptions options;
    // Neither a tap outside nor a drag closes the sheet.
    options.isDismissible = false;
    options.enableDrag = false;
    options.objectName = QStringLiteral("staffCredentialsPanel");
    auto* sheet = new StaffCredentialsSheet(staffId, password, nullptr);
    // Once the sheet has the password, the local copy is overwritten with spaces and cleared.
    password.fill(QChar(u' '));
    password.clear();
    auto showing = showAppBottomSheet<bool>(window.data(), sheet, std::move(options));
    // The coroutine finishes only when the sheet closes, so the page leaves after the credentials
    // are dismissed.
    co_await std::move(showing);
  }
  co_return made;
}

InviteStaffScreen::InviteStaffScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("inviteStaff"), .maxWidth = kMaxContentWidth}, parent),
      staff_(container.read(staffProvider)) {
  QWidget* form = body()->parentWidget();

  auto* infoBox = new QFrame(form);
  infoBox->setObjectName(QStringLiteral("inviteStaffInfo"));
  setVariant(infoBox, Variant::outlinedBox);
  auto* infoRow = new QHBoxLayout(infoBox);
  infoRow->setContentsMargins(14, 12, 14, 12);
  infoRow->setSpacing(12);
  auto* badge = new AppIcon(QStringLiteral("badge"), 24, infoBox);
  followTheme(badge, [badge] { badge->setColor(colors(badge).primary); });
  info_ = makeLabel(infoBox, "bodyMedium");
  info_->setWordWrap(true);
  infoRow->addWidget(badge, 0, Qt::AlignTop);
  infoRow->addWidget(info_, 1);
  body()->addWidget(infoBox);

  branchBox_ = new QComboBox;
  branchBox_->setObjectName(QStringLiteral("inviteStaffBranch"));
  // Index 0 is a placeholder with no data, so branchId gives nullopt while it is selected.
  branchBox_->addItem(QStringLiteral("Select a branch"));
  const AuthState& auth = container.read(authProvider).state();
  // Only active branches are offered, and each item carries the branch id as its data.
  const QList<Branch> branches = assignableBranches(auth.branches);
  for (const Branch& b : branches) branchBox_->addItem(b.name + QStringLiteral(" (") + b.code + QStringLiteral(")"), b.id);
  // Preset to the active branch only when it is offered.
  if (auth.activeBranch) {
    const int at = branchBox_->findData(auth.activeBranch->id);
    // findData gives -1 when the active branch is not offered. at > 0 also rules out the
    // placeholder, which then stays selected.
    if (at > 0) branchBox_->setCurrentIndex(at);
  }
  branch_ = new FormField(branchBox_, form);
  body()->addWidget(branch_);

  name_ = FormField::line(QStringLiteral("inviteStaffNameField"), form, QStringLiteral("person"));
  email_ = FormField::line(QStringLiteral("inviteStaffEmailField"), form, QStringLiteral("email"));
  email_->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  phone_ = FormField::line(QStringLiteral("inviteStaffPhoneField"), form, QStringLiteral("phone"));
  phone_->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  for (FormField* field : {name_, email_, phone_}) body()->addWidget(field);
  // Enter steps to the next field; in the last one it submits.
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] { email_->input()->setFocus(Qt::TabFocusReason); });
  connect(email_->lineEdit(), &QLineEdit::returnPressed, this, [this] { phone_->input()->setFocus(Qt::TabFocusReason); });
  connect(phone_->lineEdit(), &QLineEdit::returnPressed, this, &InviteStaffScreen::invite);

  note_ = makeLabel(form, "bodySmall", {}, "muted");
  note_->setWordWrap(true);
  body()->addWidget(note_);
  heading_ = makeLabel(form, "titleMedium");
  explanation_ = makeLabel(form, "bodySmall", {}, "muted");
  explanation_->setWordWrap(true);
  body()->addWidget(heading_);
  body()->addWidget(explanation_);
  picker_ = new PermissionPicker(
      {}, [this](const QString& key, bool on) { ticked_ = PermissionPicker::toggled(ticked_, key, on); }, form);
  body()->addWidget(picker_);

  submit_ = new BusyButton(form);
  submit_->setObjectName(QStringLiteral("inviteStaffSubmit"));
  // No icon is shown while busy. Otherwise the theme hook repaints the icon in onPrimary.
  followTheme(submit_, [this] {
    submit_->setIcon(submit_->isBusy() ? QIcon()
                                       : AppIcons::icon(QStringLiteral("person_add"), colors(this).onPrimary, 20));
  });
  connect(submit_, &QPushButton::clicked, this, &InviteStaffScreen::invite);
  body()->addWidget(submit_);
  body()->addStretch(1);

  // Captions and texts are set only in relabel.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

QList<Branch> InviteStaffScreen::assignableBranches(const QList<Branch>& branches) {
  // Keeps the input order and drops inactive branches.
  QList<Branch> active;
  for (const Branch& b : branches)
    if (b.isActive()) active << b;
  return active;
}

std::optional<QString> InviteStaffScreen::branchId() const {
  const QVariant data = branchBox_->currentData();
  // The placeholder's data is an invalid QVariant, which gives nullopt.
  return data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
}

void InviteStaffScreen::onFirstShow() { name_->input()->setFocus(Qt::OtherFocusReason); }

void InviteStaffScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  setTitle(l.text(QStringLiteral("Invite Staff"), QStringLiteral("Alika Mfanyakazi")));
  info_->setText(l.text(QStringLiteral("A Staff ID and temporary password will be created. Share them with the staff "
                                       "member — they must change the password on first login."),
                        QStringLiteral("Staff ID na nenosiri la muda vitaundwa. Mpe mfanyakazi — lazima abadilishe "
                                       "nenosiri wakati wa kuingia mara ya kwanza.")));
  // This caption is the same in both languages.
  branch_->setCaption(QStringLiteral("Assigned branch"));
  name_->setCaption(l.text(QStringLiteral("Full Name *"), QStringLiteral("Jina Kamili *")));
  email_->setCaption(l.text(QStringLiteral("Email Address"), QStringLiteral("Barua Pepe")));
  email_->setHint(l.text(QStringLiteral("Optional"), QStringLiteral("Si lazima")));
  phone_->setCaption(l.text(QStringLiteral("Phone Number"), QStringLiteral("Namba ya Simu")));
  phone_->setHint(l.text(QStringLiteral("Optional (e.g. 255712345678)"), QStringLiteral("Si lazima (mf. 255712345678)")));
  note_->setText(l.text(QStringLiteral("Optional. If provided, credentials are also sent by SMS or email."),
                        QStringLiteral("Si lazima. Ukituma, taarifa za kuingia zitatumwa kwa SMS au barua pepe.")));
  heading_->setText(l.text(QStringLiteral("Permissions"), QStringLiteral("Ruhusa")));
  explanation_->setText(
      l.text(QStringLiteral("Choose which features this staff member can access. You can change these later."),
             QStringLiteral("Chagua vipengele ambavyo mfanyakazi huyu anaweza kutumia. Unaweza kubadilisha baadaye.")));
  submit_->setLabel(l.text(QStringLiteral("Create Staff"), QStringLiteral("Unda Mfanyakazi")));
  // Re-validating only when an error already shows translates the message without flagging a field
  // the user has not tried.
  if (name_->hasError()) validate();
}

bool InviteStaffScreen::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  // A name of only whitespace fails.
  const bool ok = !name_->text().trimmed().isEmpty();
  name_->setError(ok ? QString() : l.text(QStringLiteral("Name is required"), QStringLiteral("Jina linahitajika")));
  return ok;
}

void InviteStaffScreen::invite() {
  // A second Enter or click while the request runs is ignored.
  if (submit_->isBusy()) return;
  if (!validate()) {
    // Focus returns to the name so it can be corrected at once.
    name_->input()->setFocus(Qt::OtherFocusReason);
    return;
  }
  std::shared_ptr<StaffNotifier> staff = staff_;
  // The window is taken at submit and guarded, so the sheet goes over the window the form was in,
  // or is skipped if that window has closed.
  QPointer<QWidget> window(this->window());
  const QString name = name_->text().trimmed();
  const std::optional<QString> email = nonEmpty(email_->text().trimmed());
  const std::optional<QString> phone = nonEmpty(phone_->text().trimmed());
  const std::optional<QString> branch = branchId();
  // These copies are taken at submit, so later ticks or edits do not change this request.
  const QStringList permissions = ticked_;
  BusyButton* submit = submit_;
  QWidget* self = this;
  runAction<StaffUser>(
      this,
      ActionBusy::of(submit_).and_(ActionBusy::calling([submit, self](bool busy) {
        // Besides the button's own busy state, this clears the icon while busy and restores it
        // after, as the theme hook does.
        submit->setIcon(busy ? QIcon() : AppIcons::icon(QStringLiteral("person_add"), colors(self).onPrimary, 20));
      })),
      [staff, window, name, permissions, email, phone, branch] {
        return createAndShowCredentials(staff, window, name, permissions, email, phone, branch);
      },
      [this](const StaffUser&) { leave(); });
}
