#include "screens/settings/change_password_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "platform/detach.h"
#include "providers/auth_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/shell_style.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "widgets/app_icon.h"
#include "widgets/app_toast.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"

namespace {

bool isForcedFor(ProviderContainer& container, bool forced) {
  return forced || container.read(authProvider).state().mustChangePassword;
}

constexpr int kMaxContentWidth = 680;
constexpr int kMinimumLength = 6;

// What a change came to once the server took the new password.
struct ChangeOutcome {
  bool flagCleared = true;
  QString clearFailure;  // the text of a failure to clear the must-change flag
};

// The server's change, then the session's must-change flag. A refused change throws; once the
// server took the password the change is done, and a failure to clear the flag is reported in
// the outcome rather than as a failed change.
QCoro::Task<ChangeOutcome> changePassword(AuthService& service, QPointer<AuthNotifier> auth,
                                          std::optional<QString> current, QString password, QString confirm) {
  const std::optional<SessionTicket> asked = auth ? std::optional(auth->session()) : std::nullopt;
  auto change = service.changePassword(std::move(current), std::move(password), std::move(confirm));
  co_await std::move(change).unguarded();  // unowned: a free function, `auth` is a guarded pointer
  ChangeOutcome outcome;
  if (!auth || !asked) co_return outcome;
  try {
    auto clear = auth->setMustChangePasswordFalse(*asked);
    co_await std::move(clear);
  } catch (...) {
    outcome.flagCleared = false;
    outcome.clearFailure = ApiError::message(std::current_exception());
  }
  co_return outcome;
}

// Signs out (the new password works at the next sign-in) and opens the sign-in page.
QCoro::Task<> signOutToLogin(QPointer<AuthNotifier> auth, QPointer<AppRouter> router) {
  if (auth) {
    try {
      auto out = auth->logout();
      co_await std::move(out);
    } catch (...) {
      // The session ends whatever a step of the sign-out did.
    }
  }
  if (router) router->goDetached(Routes::login());
}

FormField* passwordField(const char* name, const char* eyeName, QWidget* parent) {
  FormField* field = FormField::line(QLatin1String(name), parent, QStringLiteral("lock_outline"));
  ShellStyle::addPasswordVisibilityToggle(field->lineEdit(), QLatin1String(eyeName))->setText(
      QStringLiteral("Show password"));
  return field;
}

}  // namespace

ChangePasswordScreen::ChangePasswordScreen(ProviderContainer& container, bool forced, QWidget* parent)
    : Page(container, {.name = QStringLiteral("changePassword"), .maxWidth = kMaxContentWidth}, parent),
      forced_(isForcedFor(container, forced)) {
  QWidget* form = body()->parentWidget();
  setTitle(forced_ ? QStringLiteral("Set Your Password") : QStringLiteral("Change Password"));

  if (forced_) {
    auto* box = new QFrame(form);
    box->setObjectName(QStringLiteral("changePasswordForcedNotice"));
    setVariant(box, Variant::outlinedBox);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* icon = new AppIcon(QStringLiteral("info_outline"), 22, box);
    followTheme(icon, [icon] { icon->setColor(colors(icon).primary); });
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel* text = makeLabel(box, "bodyMedium",
                             QStringLiteral("Please set a new password to continue. This is required on first login."));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    body()->addWidget(box);
  } else {
    current_ = passwordField("currentPasswordField", "currentPasswordVisibility", form);
    current_->setCaption(QStringLiteral("Current Password"));
    body()->addWidget(current_);
  }
  new_ = passwordField("newPasswordField", "newPasswordVisibility", form);
  new_->setCaption(QStringLiteral("New Password"));
  body()->addWidget(new_);
  confirm_ = passwordField("confirmPasswordField", "confirmPasswordVisibility", form);
  confirm_->setCaption(QStringLiteral("Confirm New Password"));
  body()->addWidget(confirm_);

  const QString label = forced_ ? QStringLiteral("Set Password") : QStringLiteral("Change Password");
  submit_ = new FormSubmitButton({.label = label}, form);
  submit_->setObjectName(QStringLiteral("changePasswordButton"));
  submit_->setAccessibleName(label);
  connect(submit_, &QPushButton::clicked, this, &ChangePasswordScreen::submit);
  body()->addWidget(submit_);
  body()->addStretch(1);

  // Enter steps to the next field and submits from the last.
  if (current_)
    connect(current_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { new_->input()->setFocus(Qt::TabFocusReason); });
  connect(new_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { confirm_->input()->setFocus(Qt::TabFocusReason); });
  connect(confirm_->lineEdit(), &QLineEdit::returnPressed, this, &ChangePasswordScreen::submit);
}

QString ChangePasswordScreen::currentPasswordError(const QString& current) {
  return current.isEmpty() ? QStringLiteral("Enter current password") : QString();
}

QString ChangePasswordScreen::newPasswordError(const QString& password) {
  if (password.isEmpty()) return QStringLiteral("Enter new password");
  if (password.size() < kMinimumLength) return QStringLiteral("Password must be at least 6 characters");
  return {};
}

QString ChangePasswordScreen::confirmPasswordError(const QString& password, const QString& confirm) {
  if (confirm.isEmpty()) return QStringLiteral("Confirm your password");
  if (confirm != password) return QStringLiteral("Passwords do not match");
  return {};
}

void ChangePasswordScreen::onFirstShow() { (current_ ? current_ : new_)->input()->setFocus(Qt::OtherFocusReason); }

void ChangePasswordScreen::showEvent(QShowEvent* event) {
  Page::showEvent(event);
  // The page shows its arrow whenever the router could pop it; a forced change has none.
  if (forced_ && backButton()) backButton()->hide();
}

bool ChangePasswordScreen::validate() {
  if (current_) current_->setError(currentPasswordError(current_->text()));
  new_->setError(newPasswordError(new_->text()));
  confirm_->setError(confirmPasswordError(new_->text(), confirm_->text()));
  return !(current_ && current_->hasError()) && !new_->hasError() && !confirm_->hasError();
}

void ChangePasswordScreen::submit() {
  if (!validate()) return;
  AuthService* service = &container().read(authServiceProvider);
  QPointer<AuthNotifier> auth(&container().read(authProvider));
  std::optional<QString> current = current_ ? std::optional<QString>(current_->text()) : std::nullopt;
  const QString password = new_->text();
  const QString confirm = confirm_->text();
  runAction<ChangeOutcome>(
      this, ActionBusy::of(submit_),
      [service, auth, current, password, confirm] { return changePassword(*service, auth, current, password, confirm); },
      [this](ChangeOutcome outcome) { finish(outcome.flagCleared, outcome.clearFailure); });
}

void ChangePasswordScreen::finish(bool flagCleared, const QString& clearFailure) {
  AuthNotifier& auth = container().read(authProvider);
  QPointer<AppRouter> router(&container().read(routerProvider));
  if (!forced_) {
    // The password is changed even when the flag could not be stored: it was not set anyway.
    showAppToast(this, QStringLiteral("Password changed successfully"));
    leave();
    return;
  }
  if (!flagCleared) {
    // The session would keep holding the user here, and a second change without the current
    // password would be refused: start over with the new password instead.
    showAppToast(this, clearFailure, true);
    detach(signOutToLogin(&auth, router), QStringLiteral("sign-out after a password change"));
    return;
  }
  router->goDetached(auth.state().homeRoute());
}
