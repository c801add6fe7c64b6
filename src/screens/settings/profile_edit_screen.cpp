/*
 * Edits the user's name and phone number in a form filled once from the session's user, with the
 * e-mail shown read-only. The e-mail and phone fields each have a trailing copy action that puts
 * the field's text on the clipboard and shows a toast. save validates first, then runs
 * updateProfile through runAction, which hides the save button and marks the page busy. Its
 * completion callback shows a toast and leaves the page. updateProfile sends the update and then
 * refreshes the session's user, but only if the auth notifier still exists.
 */
#include "screens/settings/profile_edit_screen.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

#include "providers/auth_provider.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "widgets/form_field.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"

namespace {

constexpr int kMaxContentWidth = 680;

// Turns an empty text into nullopt, so a blank field is sent as absent rather than as "".
std::optional<QString> unlessEmpty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Takes its arguments by value so the coroutine frame holds its own copies across co_await. If the
// notifier is destroyed while the request runs, the guarded pointer becomes null and the refresh
// is skipped.
QCoro::Task<> updateProfile(AuthService& service, QPointer<AuthNotifier> auth, QString name,
                            std::optional<QString> email, std::optional<QString> phone) {
  auto update = service.updateProfile(std::move(name), std::move(email), std::move(phone));
  co_await std::move(update).unguarded();  // unowned: a free function, `auth` is a guarded pointer
  if (!auth) co_return;
  auto refresh = auth->refreshUserProfile();
  co_await std::move(refresh);
}

}  // namespace

ProfileEditScreen::ProfileEditScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("profileEdit"), .maxWidth = kMaxContentWidth}, parent) {
  setTitle(QStringLiteral("Edit Profile"));
  QWidget* form = body()->parentWidget();
  const std::optional<User> user = container.read(authProvider).state().user;
  // The stored number is captured once, when the page opens. A blank or whitespace-only stored
  // number counts as none, so phoneError lets such a field stay empty.
  storedPhone_ = user ? user->phoneNumber : std::nullopt;
  if (storedPhone_ && storedPhone_->trimmed().isEmpty()) storedPhone_.reset();

  name_ = FormField::line(QStringLiteral("profileNameField"), form, QStringLiteral("person"));
  name_->setCaption(QStringLiteral("Full Name"));
  email_ = FormField::line(QStringLiteral("profileEmailField"), form, QStringLiteral("email"));
  email_->setCaption(QStringLiteral("Email Address"));
  email_->lineEdit()->setReadOnly(true);
  email_->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  phone_ = FormField::line(QStringLiteral("profilePhoneField"), form, QStringLiteral("phone"));
  phone_->setCaption(QStringLiteral("Phone Number"));
  phone_->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // Each tuple holds the field, the copy action's object name and the toast text. The icon is set
  // inside followTheme so that its colour follows theme changes.
  for (auto [field, name, toast] :
       {std::tuple{email_, "profileEmailCopy", "Email address copied to clipboard"},
        std::tuple{phone_, "profilePhoneCopy", "Phone number copied to clipboard"}}) {
    QAction* copyAction = field->lineEdit()->addAction(QIcon(), QLineEdit::TrailingPosition);
    copyAction->setObjectName(QLatin1String(name));
    copyAction->setText(QStringLiteral("Copy"));
    followTheme(field, [field, copyAction] {
      copyAction->setIcon(AppIcons::icon(QStringLiteral("content_copy"), colors(field).onSurfaceVariant, 20));
    });
    const QString text = QLatin1String(toast);
    connect(copyAction, &QAction::triggered, this, [this, field, text] { copy(field, text); });
  }
  for (FormField* field : {name_, email_, phone_}) body()->addWidget(field);
  QLabel* note =
      makeLabel(form, "bodySmall", QStringLiteral("At least one of email or phone must be on your account for login."),
                "muted");
  note->setObjectName(QStringLiteral("profileNote"));
  note->setWordWrap(true);
  body()->addWidget(note);
  body()->addStretch(1);

  // A text-style button wired to save. Enter in the phone field reaches the same slot.
  save_ = new QPushButton(QStringLiteral("Save"));
  save_->setObjectName(QStringLiteral("profileSaveButton"));
  save_->setAccessibleName(save_->text());
  save_->setCursor(Qt::PointingHandCursor);
  setVariant(save_, Variant::text);
  connect(save_, &QPushButton::clicked, this, &ProfileEditScreen::save);
  addAction(save_);

  // Without a user the fields stay empty, and storedPhone_ is already nullopt.
  if (user) {
    name_->setText(user->name);
    email_->setText(user->email.value_or(QString()));
    phone_->setText(user->phoneNumber.value_or(QString()));
  }
  // Enter steps from the name to the number and saves from there (the e-mail is read-only).
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] { phone_->input()->setFocus(Qt::TabFocusReason); });
  connect(phone_->lineEdit(), &QLineEdit::returnPressed, this, &ProfileEditScreen::save);
}

// The typed text is trimmed only for this test. A stored number with "  " typed gives the error; a
// nullopt stored value with "" typed gives none.
QString ProfileEditScreen::phoneError(const std::optional<QString>& stored, const QString& typed) {
  if (stored && typed.trimmed().isEmpty()) return QStringLiteral("Phone number cannot be removed");
  return {};
}

void ProfileEditScreen::onFirstShow() { name_->input()->setFocus(Qt::OtherFocusReason); }

void ProfileEditScreen::copy(FormField* field, const QString& toast) {
  QGuiApplication::clipboard()->setText(field->text());
  showAppToast(this, toast);
}

bool ProfileEditScreen::validate() {
  // Both errors are set on every call, so an earlier error clears once its field passes. A name
  // made only of spaces fails.
  name_->setError(name_->text().trimmed().isEmpty() ? QStringLiteral("Name is required") : QString());
  phone_->setError(phoneError(storedPhone_, phone_->text()));
  return !name_->hasError() && !phone_->hasError();
}

// The service is taken as a raw pointer and the notifier as a guarded pointer. The values sent are
// trimmed, and the read-only e-mail is sent as well.
void ProfileEditScreen::save() {
  if (!validate()) return;
  AuthService* service = &container().read(authServiceProvider);
  QPointer<AuthNotifier> auth(&container().read(authProvider));
  const QString name = name_->text().trimmed();
  const std::optional<QString> email = unlessEmpty(email_->text().trimmed());
  const std::optional<QString> phone = unlessEmpty(phone_->text().trimmed());
  runAction(
      this, ActionBusy::hiding(save_).and_(ActionBusy::of(this)),
      [service, auth, name, email, phone] { return updateProfile(*service, auth, name, email, phone); },
      [this] {
        showAppToast(this, QStringLiteral("Profile updated"));
        leave();
      });
}
