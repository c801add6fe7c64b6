/*
 * Hosts the sign-up wizard: a header with back arrow, tinted logo and step counter, a progress
 * indicator, a host for the current step, and a sign-in footer. goTo is the one path between
 * steps: it tells the flow notifier the step, then, unless that step is already built, drops the
 * old frame and builds the step's widget anew inside a frame that slides up. render reads the
 * flow's state and sets the counter, the progress, the footer and whether back and sign-in are
 * enabled. It runs on each flow change, each language change and each new step. While the flow's
 * isLoading is set, the arrow, the back keys and the sign-in link move nowhere.
 */
#include "screens/registration/register_flow_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/registration/business_step.h"
#include "screens/registration/contact_step.h"
#include "screens/registration/otp_step.h"
#include "screens/registration/owner_step.h"
#include "screens/shell_style.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/adaptive_card.h"
#include "widgets/app_icons.h"
#include "widgets/app_images.h"
#include "widgets/motion/motion_box.h"
#include "widgets/registration/step_progress_indicator.h"
#include "widgets/text_label.h"

namespace {
// Sizes both the "of N" in the step label and the progress indicator's segments, matching the four
// steps goTo can build.
constexpr int kSteps = 4;
constexpr std::chrono::milliseconds kStepEntrance{300};

// SourceIn keeps the image's alpha and replaces its colour, so the white asset takes `color`. A
// null pixmap from a failed load comes back untouched rather than being painted on.
QPixmap tintedLogo(const QColor& color, int size, qreal dpr) {
  QPixmap logo = appImage(QStringLiteral("assets/zorvek-white-logo.png"), QSize(size, size), dpr);
  if (logo.isNull()) return logo;
  QPainter p(&logo);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRect(QPoint(0, 0), logo.size()), color);
  return logo;
}
}  // namespace

RegisterFlowScreen::RegisterFlowScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("registerFlow"), .maxWidth = 960, .hasAppBar = false}, parent),
      flow_(container.read(registrationFlowProvider)) {
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("registerFlowContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  back_ = new QToolButton(content);
  back_->setObjectName(QStringLiteral("registerBack"));
  setVariant(back_, Variant::appBarBack);
  back_->setCursor(Qt::PointingHandCursor);
  back_->setIconSize(QSize(22, 22));
  // Drawn in the theme's onSurface colour through followTheme, so a theme switch recolours the
  // arrow.
  followTheme(back_, [this] { back_->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), colors(back_).onSurface, 22)); });
  connect(back_, &QToolButton::clicked, this, &RegisterFlowScreen::arrowPressed);
  header->addWidget(back_);
  auto* logo = new QLabel(content);
  logo->setObjectName(QStringLiteral("registerLogo"));
  // The device pixel ratio goes to the tint so the 28-pixel logo stays sharp on high-density
  // screens.
  followTheme(logo, [logo] { logo->setPixmap(tintedLogo(colors(logo).primary, 28, logo->devicePixelRatioF())); });
  header->addWidget(logo);
  auto* name = makeLabel(content, "titleMedium", QStringLiteral("Zorvek"));
  ShellStyle::setFont(name, 18, QFont::Bold);
  header->addWidget(name);
  header->addStretch();
  stepLabel_ = makeLabel(content, "labelLarge", {}, "muted");
  stepLabel_->setObjectName(QStringLiteral("registerStepLabel"));
  header->addWidget(stepLabel_);
  column->addLayout(header);

  // Starts at index 0; render moves it to the flow's real step right after the first goTo.
  progress_ = new StepProgressIndicator(kSteps, 0, 6, content);
  column->addWidget(progress_);

  stepHost_ = new QWidget(content);
  stepHost_->setObjectName(QStringLiteral("registerStepHost"));
  auto* hostColumn = new QVBoxLayout(stepHost_);
  hostColumn->setContentsMargins(0, 8, 0, 0);
  column->addWidget(stepHost_);

  footer_ = new QWidget(content);
  footer_->setObjectName(QStringLiteral("registerFooter"));
  auto* footerRow = new QHBoxLayout(footer_);
  footerRow->setContentsMargins(0, 0, 0, 0);
  footerRow->setSpacing(4);
  footerRow->addStretch();
  footerPrompt_ = makeLabel(footer_, "bodyMedium", {}, "muted");
  footerRow->addWidget(footerPrompt_);
  signIn_ = new QPushButton(footer_);
  signIn_->setObjectName(QStringLiteral("registerSignIn"));
  setVariant(signIn_, Variant::link);
  signIn_->setCursor(Qt::PointingHandCursor);
  footerRow->addWidget(signIn_);
  footerRow->addStretch();
  column->addWidget(footer_);
  // The click is checked against isLoading as well as render disabling the button, so a click
  // cannot leave the wizard while a request is running.
  connect(signIn_, &QPushButton::clicked, this, [this] {
    if (!flow_.state().isLoading) leaveToLogin();
  });

  auto* card = new AdaptiveCard(content, 960, 28, this);
  card->setObjectName(QStringLiteral("registerCard"));
  body()->addWidget(card);
  body()->addStretch();

  // Every change of the flow re-renders, so isLoading turning on or off enables or disables back
  // and sign-in at once.
  watchNotifier(flow_, this, [this] { render(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    back_->setAccessibleName(l.text("Back", "Rudi"));
    footerPrompt_->setText(l.text("Already have an account? ", "Una akaunti tayari? "));
    signIn_->setText(l.text("Sign in", "Ingia"));
    signIn_->setAccessibleName(signIn_->text());
    render();
  });
  // Builds whatever step the flow already holds rather than assuming the first one.
  goTo(flow_.state().step);
}

RegisterFlowScreen::~RegisterFlowScreen() {
  // The next wizard starts from nothing.
  container().invalidate(registrationFlowProvider);
}

void RegisterFlowScreen::render() {
  const RegistrationFlowState& s = flow_.state();
  // The counter is one-based: a step whose index0 is 2 reads "Step 3 of 4", and the indicator gets
  // the zero-based 2.
  const int n = FlowStepX::index0(s.step) + 1;
  const AppLocalizations& l = AppLocalizations::of(this);
  stepLabel_->setText(l.text(QStringLiteral("Step %1 of %2").arg(n).arg(kSteps),
                             QStringLiteral("Hatua %1 ya %2").arg(n).arg(kSteps)));
  progress_->setCurrent(FlowStepX::index0(s.step));
  // Only the contact step offers the way to sign-in.
  footer_->setVisible(s.step == FlowStep::contact);
  back_->setEnabled(!s.isLoading);
  signIn_->setEnabled(!s.isLoading);
}

void RegisterFlowScreen::goTo(FlowStep step) {
  // The flow learns the step even when the view is kept, so its state and the shown step never
  // differ.
  flow_.goTo(step);
  // step_ is a QPointer, so if the frame has been deleted the same step is built again instead of
  // leaving the host empty.
  if (built_ == step && step_) return;
  built_ = step;
  if (step_) {
    // Hidden at once so it leaves the screen now, deleted later because goTo can be reached from a
    // signal of a widget inside that very step, such as its own advance callback.
    step_->hide();
    step_->deleteLater();
  }
  QWidget* view = nullptr;
  std::function<void()> focus;
  // Steps call this when their part is done; it moves to the next step through advance.
  auto advance = [this] { this->advance(); };
  switch (step) {
    case FlowStep::contact: {
      auto* contact = new ContactStep(flow_, advance);
      focus = [contact] { contact->focusFirstField(); };
      view = contact;
      break;
    }
    case FlowStep::otp: {
      // Only the code step also gets a way back, which goes through back() and so keeps the
      // isLoading rule.
      auto* otp = new OtpStep(flow_, advance, [this] { back(); });
      focus = [otp] { otp->focusFirstField(); };
      view = otp;
      break;
    }
    case FlowStep::business: {
      auto* business = new BusinessStep(flow_, advance);
      focus = [business] { business->focusFirstField(); };
      view = business;
      break;
    }
    case FlowStep::owner: {
      // Only the owner step receives the container.
      auto* owner = new OwnerStep(container(), flow_);
      focus = [owner] { owner->focusFirstField(); };
      view = owner;
      break;
    }
  }
  // The step's frame: at most 680 wide, centred, rising into place as it fades in.
  auto* frame = new QWidget(stepHost_);
  frame->setObjectName(QStringLiteral("registerStepFrame"));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(0, 0, 0, 0);
  auto* box = new MotionBox(view, frame);
  box->setMaximumWidth(680);
  row->addWidget(box, 1);
  stepHost_->layout()->addWidget(frame);
  frame->show();  // a layout would show it only on the next turn of the event loop
  step_ = frame;
  // Rendered after the new frame is in place so the counter and progress match the step just
  // built.
  render();
  box->enter(MotionBox::slideUp(kStepEntrance, 8));
  // The first field takes the keyboard once the step is on screen.
  QPointer<QWidget> guard(view);
  // A zero delay lets the frame be laid out and shown first; focus is skipped when the step is not
  // visible, for example when the screen is hidden.
  QTimer::singleShot(0, view, [guard, focus] {
    if (guard && guard->isVisible()) focus();
  });
}

void RegisterFlowScreen::advance() {
  // When next gives no step, nothing happens.
  if (auto next = FlowStepX::next(flow_.state().step)) goTo(*next);
}

void RegisterFlowScreen::back() {
  // Moving back during a server call is refused here, so every caller of back() obeys it.
  if (flow_.state().isLoading) return;
  if (auto previous = FlowStepX::previous(flow_.state().step)) goTo(*previous);
}

void RegisterFlowScreen::leaveToLogin() { container().read(routerProvider).goDetached(Routes::login()); }

// The arrow on the contact step leaves for sign-in; on any later step it goes one step back.
void RegisterFlowScreen::arrowPressed() {
  if (flow_.state().isLoading) return;
  if (flow_.state().step == FlowStep::contact)
    leaveToLogin();
  else
    back();
}

// Answers true when the back key was handled here, false to let the router pop the screen.
bool RegisterFlowScreen::handleBack() {
  // Nothing goes back while the server is asked: leaving the owner step during the sign-up would
  // leave a signed-in session on a wizard that no longer moves on.
  if (flow_.state().isLoading) return true;
  if (flow_.state().step != FlowStep::contact) {
    back();
    return true;
  }
  // The contact step closes the wizard: popped when something is below, else to sign-in.
  if (!container().isCreated(routerProvider) || container().read(routerProvider).canPop()) return false;
  leaveToLogin();
  return true;
}
