#include "screens/agent/agent_home_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/auth_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"

namespace {

// One action of the home: an icon tile, a title over a subtitle and a chevron in a bordered,
// rounded box. It takes the focus, lights up under the pointer, and opens with a click or Enter.
class ActionCard : public QAbstractButton {
 public:
  ActionCard(QString icon, QWidget* parent) : QAbstractButton(parent), icon_(std::move(icon)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
  }
  void setTexts(const QString& title, const QString& subtitle) {
    title_ = title;
    subtitle_ = subtitle;
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    update();
  }
  QSize sizeHint() const override { return {320, 92}; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    const auto& c = colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double line = hasFocus() ? 2.0 : 1.0;
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
    p.fillPath(box, underMouse() || isDown() ? c.surfaceContainerLow : c.surface);
    p.setPen(QPen(hasFocus() ? c.primary : c.outlineVariant, line));
    p.drawPath(box);

    const qreal dpr = devicePixelRatioF();
    const QRect tile(16, (height() - 48) / 2, 48, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryContainer);
    p.drawRoundedRect(tile, 12, 12);
    p.drawPixmap(tile.left() + 12, tile.top() + 12, AppIcons::pixmap(icon_, 24, c.primary, dpr));
    const QRect chevron(width() - 16 - 24, (height() - 24) / 2, 24, 24);
    p.drawPixmap(chevron.topLeft(), AppIcons::pixmap(QStringLiteral("chevron_right"), 24, c.onSurfaceVariant, dpr));

    const int left = tile.right() + 1 + 16;
    const int textWidth = chevron.left() - 12 - left;
    const QFont titleFont = AppTextStyle{15, 700, 0, 1.3}.font();
    const QFont subtitleFont = AppTextStyle{13, 400, 0, 1.35}.font();
    const int titleHeight = QFontMetrics(titleFont).height();
    const QRect subtitleBounds = QFontMetrics(subtitleFont).boundingRect(QRect(0, 0, textWidth, 1000),
                                                                         Qt::TextWordWrap, subtitle_);
    const int subtitleHeight = std::min(subtitleBounds.height(), 2 * QFontMetrics(subtitleFont).lineSpacing());
    int top = (height() - titleHeight - 2 - subtitleHeight) / 2;
    p.setFont(titleFont);
    p.setPen(c.onSurface);
    p.drawText(QRect(left, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(title_, Qt::ElideRight, textWidth));
    top += titleHeight + 2;
    p.setFont(subtitleFont);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRect(left, top, textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitle_);
  }

 private:
  QString icon_;
  QString title_;
  QString subtitle_;
};

}  // namespace

AgentHomeScreen::AgentHomeScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("agentHome"), .maxWidth = 720}, parent) {
  signOut_ = new QPushButton(this);
  signOut_->setObjectName(QStringLiteral("agentSignOutButton"));
  setVariant(signOut_, Variant::toneTextError);
  signOut_->setCursor(Qt::PointingHandCursor);
  followTheme(signOut_, [this] { signOut_->setIcon(AppIcons::icon(QStringLiteral("logout"), colors(signOut_).error, 18)); });
  signOut_->setIconSize(QSize(18, 18));
  addAction(signOut_);

  auto* greetingRow = new QHBoxLayout;
  greeting_ = makeLabel(this, "headlineSmall");
  greeting_->setObjectName(QStringLiteral("agentGreeting"));
  greeting_->setWordWrap(true);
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

  auto* registerCard = new ActionCard(QStringLiteral("add_business"), this);
  registerCard->setObjectName(QStringLiteral("agentRegisterEntityCard"));
  body()->addWidget(registerCard);
  auto* resetCard = new ActionCard(QStringLiteral("lock_reset"), this);
  resetCard->setObjectName(QStringLiteral("agentResetPasswordCard"));
  body()->addWidget(resetCard);
  body()->addStretch(1);

  connect(registerCard, &QAbstractButton::clicked, this,
          [this] { this->container().read(routerProvider).pushDetached(Routes::agentRegisterEntity()); });
  connect(resetCard, &QAbstractButton::clicked, this,
          [this] { this->container().read(routerProvider).pushDetached(Routes::agentResetPassword()); });
  connect(signOut_, &QPushButton::clicked, this, [this] {
    signOut_->setEnabled(false);
    detach(signOut(), QStringLiteral("agent sign-out"));
  });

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
    showName();
  });
}

void AgentHomeScreen::showName() {
  const auto& l = AppLocalizations::of(this);
  const AuthState& state = container().read(authProvider).state();
  const QString name = state.user && !state.user->name.isEmpty() ? state.user->name : QStringLiteral("Agent");
  greeting_->setText(l.text("Hello, ", "Habari, ") + name);
}

// Sign-in comes next even when the sign-out recorded an error.
QCoro::Task<> AgentHomeScreen::signOut() {
  QPointer<AgentHomeScreen> self(this);
  AuthNotifier* auth = &container().read(authProvider);
  auto logout = failureOf(auth->logout());
  const std::exception_ptr failure = co_await std::move(logout);
  if (!self || !isStillShown()) co_return;
  container().read(routerProvider).goDetached(Routes::login());
  if (failure) showAppToast(this, ApiError::message(failure), true);
}
