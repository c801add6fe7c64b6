/*
 * Builds the agent's home page. A sign-out action sits in the header, followed by a greeting row
 * with the agent's name and a badge, an intro, and two option cards that push the register-entity
 * and reset-password routes. All visible text is set in the relabelOnLanguageChange callback, in
 * English or Swahili. The greeting is rewritten there and also whenever the auth notifier changes.
 * Sign-out disables its button, runs as a detached task, then goes to the login route and shows a
 * toast if the logout failed.
 */
#include "screens/agent/agent_home_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/auth_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "widgets/app_icons.h"
#include "widgets/option_card.h"
#include "widgets/text_label.h"

AgentHomeScreen::AgentHomeScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("agentHome"), .maxWidth = 720}, parent) {
  signOut_ = new QPushButton(this);
  signOut_->setObjectName(QStringLiteral("agentSignOutButton"));
  setVariant(signOut_, Variant::toneTextError);
  signOut_->setCursor(Qt::PointingHandCursor);
  followTheme(signOut_, [this] { signOut_->setIcon(AppIcons::icon(QStringLiteral("logout"), colors(signOut_).error, 18)); });
  signOut_->setIconSize(QSize(18, 18));
  // The sign-out button goes into the page's action area rather than the body.
  addAction(signOut_);

  auto* greetingRow = new QHBoxLayout;
  greeting_ = makeLabel(this, "headlineSmall");
  greeting_->setObjectName(QStringLiteral("agentGreeting"));
  greeting_->setWordWrap(true);
  // Stretch 1 lets the greeting take the spare width and wrap, while the badge keeps its own
  // width.
  greetingRow->addWidget(greeting_, 1);
  badge_ = makeLabel(this, "labelMedium");
  badge_->setObjectName(QStringLiteral("agentBadge"));
  setVariant(badge_, Variant::kicker);
  greetingRow->addWidget(badge_, 0, Qt::AlignVCenter);
  body()->addLayout(greetingRow);

  intro_ = makeLabel(this, "bodyMedium", {}, "muted");
  intro_->setObjectName(QStringLiteral("agentIntro"));
  intro_->setWordWrap(true);
  body()->addWidget(intro_);

  auto* registerCard = new OptionCard(QStringLiteral("add_business"), 48, this);
  registerCard->setObjectName(QStringLiteral("agentRegisterEntityCard"));
  body()->addWidget(registerCard);
  auto* resetCard = new OptionCard(QStringLiteral("lock_reset"), 48, this);
  resetCard->setObjectName(QStringLiteral("agentResetPasswordCard"));
  body()->addWidget(resetCard);
  body()->addStretch(1);

  connect(registerCard, &QAbstractButton::clicked, this,
          [this] { this->container().read(routerProvider).pushDetached(Routes::agentRegisterEntity()); });
  connect(resetCard, &QAbstractButton::clicked, this,
          [this] { this->container().read(routerProvider).pushDetached(Routes::agentResetPassword()); });
  connect(signOut_, &QPushButton::clicked, this, [this] {
    // Disabled before the task starts so a second tap can't start a second logout; nothing
    // re-enables it, because the page navigates away afterwards.
    signOut_->setEnabled(false);
    detach(signOut(), QStringLiteral("agent sign-out"));
  });

  // The agent's name can change after the page is built, so the greeting follows the auth
  // notifier.
  watchNotifier(container.read(authProvider), this, [this] { showName(); });
  relabelOnLanguageChange(this, [this, registerCard, resetCard](const AppLocalizations& l) {
    setTitle(l.text("Agent workspace", "Eneo la wakala"));
    signOut_->setText(l.text("Sign Out", "Toka"));
    signOut_->setAccessibleName(signOut_->text());
    badge_->setText(l.text("Agent", "Wakala"));
    intro_->setText(l.text("Register businesses and help owners reset their passwords. Verification codes are "
                           "always sent to the business owner.",
                           "Sajili biashara na saidia wamiliki kuweka upya nywila. Nambari za uthibitisho hutumwa "
                           "kwa mmiliki wa biashara."));
    registerCard->setTexts(l.text("Register entity", "Sajili biashara"),
                           l.text(QStringLiteral("Verify the owner’s contact and create their business account"),
                                  "Thibitisha mawasiliano ya mmiliki na fungua akaunti yao"));
    resetCard->setTexts(l.text("Reset password", "Weka upya nywila"),
                        l.text("Send a reset code to the owner and set a new password",
                               "Tuma nambari ya kuweka upya kwa mmiliki na weka nywila mpya"));
    // The greeting mixes a translated "Hello" with the name, so it is rebuilt after each language
    // change.
    showName();
  });
}

void AgentHomeScreen::showName() {
  const auto& l = AppLocalizations::of(this);
  const AuthState& state = container().read(authProvider).state();
  // Without a user or with an empty name the greeting falls back to the fixed word "Agent", e.g.
  // "Habari, Agent".
  const QString name = state.user && !state.user->name.isEmpty() ? state.user->name : QStringLiteral("Agent");
  greeting_->setText(l.text("Hello, ", "Habari, ") + name);
}

// Sign-in comes next even when the sign-out recorded an error.
QCoro::Task<> AgentHomeScreen::signOut() {
  QPointer<AgentHomeScreen> self(this);
  AuthNotifier* auth = &container().read(authProvider);
  // failureOf turns a thrown logout error into an exception_ptr, so the await below returns it
  // instead of throwing.
  auto logout = failureOf(auth->logout());
  const std::exception_ptr failure = co_await std::move(logout);
  // The page may have been destroyed or replaced during the await; QPointer catches destruction,
  // and in either case nothing navigates.
  if (!self || !isStillShown()) co_return;
  container().read(routerProvider).goDetached(Routes::login());
  if (failure) showAppToast(this, ApiError::message(failure), true);
}
