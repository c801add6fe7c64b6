/*
 * Builds the sign-in page: a photograph darkened toward the bottom, plus a sign-in form
 * (LoginSheet) that sits in a right-hand panel on desktop-wide windows and opens in a bottom sheet
 * from the hero's button on narrow ones. LoginSheet validates its two fields and starts the
 * sign-in through runAction. When the device holds another business's unsent writes, it asks
 * before signing in again with them deleted, then routes the session on. LoginScreen picks one
 * layout in applyLayout on every show and resize. It closes the narrow sheet when the window turns
 * desktop-wide and opens it by itself when an identifier was passed in. An error held by the
 * session is shown once as a toast, then cleared.
 */
#include "screens/login_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/provider_container.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/shell_style.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/busy_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "providers/auth_provider.h"
#include "widgets/language_toggle.h"
#include "widgets/app_images.h"
#include "utils/staff_id.h"
#include "widgets/staff_id_field.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_layout.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/run_action.h"
#include "platform/detach.h"

namespace {

// The shop photograph, scaled to cover, under a darkening vertical gradient. From a little
// above the text on it downwards the picture is dark enough for white and accent text to read
// at 4.5:1 or better over any part of it, whatever the window's height.
class HeroBackground : public QWidget {
 public:
  explicit HeroBackground(QWidget* parent) : QWidget(parent) { setObjectName("loginHero"); }

  // The first widget of the text on the picture; the band starts above it.
  void setTextTop(QWidget* first) {
    textTop_ = first;
    // The filter lets eventFilter repaint whenever the headline moves or resizes, because
    // paintEvent reads the band's top from the headline's geometry each time it paints.
    first->installEventFilter(this);
  }

  // Darkness (alpha of black) of the band behind the text.
  static constexpr int bandAlpha = 225;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The band moves with the text.
    if (watched == textTop_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) update();
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The scaled photograph is rebuilt only when the widget's size changes, so repaints caused by
    // the band moving reuse the cached pixmap.
    if (cache_.isNull() || cache_.deviceIndependentSize().toSize() != size())
      cache_ = appImage("assets/images/owner_at_shop.webp", size(), devicePixelRatioF());
    // Black goes first, so any area the pixmap leaves uncovered still reads as dark.
    p.fillRect(rect(), Qt::black);
    p.drawPixmap(0, 0, cache_);
    // Flooring the height at 1 keeps the divisions below finite for a widget that has no height
    // yet.
    const double h = std::max(1, height());
    // The band starts 24 px above the headline. Before any text widget is set, it falls back to
    // 65% of the height.
    const int bandTop = textTop_ ? textTop_->geometry().top() - 24 : int(0.65 * h);
    const double band = std::clamp(bandTop / h, 0.05, 1.0);
    // The fade toward the band begins 96 px above it. Example: height 800 with the headline at y
    // 500 gives bandTop 476, band 0.595 and fadeStart 0.475. The stops are then 0 at alpha 110,
    // 0.35 at 40, 0.475 at 60, 0.595 at 225 and 1.0 at 240.
    const double fadeStart = std::clamp((bandTop - 96) / h, 0.0, band);
    QLinearGradient shade(0, 0, 0, h);
    shade.setColorAt(0.0, QColor(0, 0, 0, 110));
    // When fadeStart is 0.02 or less (text near the top), the lighter middle stop is skipped and
    // fadeStart gets the same 110 as the top, so the upper edge is never lighter than the band's
    // approach.
    if (fadeStart > 0.02) shade.setColorAt(std::min(0.35, fadeStart), QColor(0, 0, 0, 40));
    shade.setColorAt(fadeStart, QColor(0, 0, 0, fadeStart > 0.02 ? 60 : 110));
    shade.setColorAt(band, QColor(0, 0, 0, bandAlpha));
    shade.setColorAt(1.0, QColor(0, 0, 0, 240));
    p.fillRect(rect(), shade);
  }

 private:
  QPixmap cache_;
  // A QPointer, so a destroyed headline makes paintEvent fall back to the 65% band instead of
  // reading freed memory.
  QPointer<QWidget> textTop_;
};

// The sign-in form in a sheet scrolls inside the sheet, which opens at the form's full height
// when the window has room for it.
class FormScroll : public QScrollArea {
 public:
  explicit FormScroll(QWidget* parent) : QScrollArea(parent) {
    setObjectName("loginFormScroll");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);  // a frame, not a Tab stop: it scrolls to what Tab reaches
  }
  // Reporting the content's own hint lets the sheet size itself to the whole form. Forwarding
  // height-for-width lets the wrapped subtitle count at the sheet's width.
  QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
  bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
  int heightForWidth(int w) const override { return widget() ? widget()->heightForWidth(w) : -1; }
};

// Logo and product name in a row for the dark hero. The trailing stretch keeps them at the left.
// The logo is rendered at the widget's device pixel ratio so it stays sharp on high-density
// screens.
QWidget* brandMark(QWidget* parent) {
  auto* mark = new QWidget(parent);
  mark->setObjectName("brandMark");
  auto* row = new QHBoxLayout(mark);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* logo = new QLabel(mark);
  logo->setPixmap(appImage("assets/zorvek-white-logo.png", QSize(36, 36), mark->devicePixelRatioF()));
  row->addWidget(logo);
  auto* name = new QLabel("Zorvek", mark);
  ShellStyle::setFont(name, 18, QFont::Bold);
  setTextTone(name, "onImage");
  row->addWidget(name);
  row->addStretch();
  return mark;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

LoginSheet::LoginSheet(ProviderContainer& container, bool embedded, QWidget* parent)
    : QWidget(parent), container_(container), embedded_(embedded) {
  setObjectName(embedded ? "loginFormEmbedded" : "loginFormSheet");
  // In a sheet the form stands in a scroll area under the handle; embedded it is this widget.
  QWidget* form = this;
  // Only the sheet variant gets the drag handle and a scroll area. The layout below is then built
  // on the inner content widget rather than on this one.
  if (!embedded) {
    auto* sheetColumn = new QVBoxLayout(this);
    sheetColumn->setContentsMargins(0, 12, 0, 0);
    sheetColumn->setSpacing(8);
    auto* handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    setVariant(handle, Variant::dragHandle);
    sheetColumn->addWidget(handle, 0, Qt::AlignHCenter);
    auto* scroll = new FormScroll(this);
    form = new QWidget(scroll);
    form->setObjectName("loginFormContent");
    scroll->setWidget(form);
    // Neither the viewport nor the content fills its background, so the sheet's own surface shows
    // behind the form.
    scroll->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);
    sheetColumn->addWidget(scroll, 1);
  }
  auto* column = new QVBoxLayout(form);
  // Embedded, the panel around the form supplies the margins. In a sheet the form pads itself: 24
  // px at the sides and bottom, 8 px under the handle.
  column->setContentsMargins(embedded ? 0 : 24, embedded ? 0 : 8, embedded ? 0 : 24, embedded ? 0 : 24);
  column->setSpacing(10);
  // The labels and fields are created on this widget, but adding them to the column reparents them
  // to the column's widget, which is the scroll content in the sheet variant.
  title_ = new QLabel(this);
  title_->setObjectName("loginTitle");
  ShellStyle::setFont(title_, 20, QFont::ExtraBold);
  column->addWidget(title_);
  subtitle_ = new QLabel(this);
  subtitle_->setWordWrap(true);
  setTextTone(subtitle_, "muted");
  column->addWidget(subtitle_);
  column->addSpacing(8);

  identifier_ = new QLineEdit(this);
  identifier_->setObjectName("identifierField");
  ShellStyle::addLeadingIcon(identifier_, "person_outline");
  attachStaffIdFormatter(identifier_);
  column->addWidget(identifier_);
  identifierError_ = ShellStyle::errorLabel(this, "identifierError");
  column->addWidget(identifierError_);

  password_ = new QLineEdit(this);
  password_->setObjectName("passwordField");
  ShellStyle::addLeadingIcon(password_, "lock_outline");
  eye_ = ShellStyle::addPasswordVisibilityToggle(password_, "passwordVisibility");
  column->addWidget(password_);
  passwordError_ = ShellStyle::errorLabel(this, "passwordError");
  column->addWidget(passwordError_);

  forgot_ = new QPushButton(this);
  forgot_->setObjectName("forgotPasswordLink");
  setVariant(forgot_, Variant::link);
  forgot_->setCursor(Qt::PointingHandCursor);
  column->addWidget(forgot_, 0, Qt::AlignRight);

  submit_ = new BusyButton(this);
  submit_->setObjectName("signInButton");
  setVariant(submit_, Variant::prominent);
  column->addWidget(submit_);

  column->addLayout(ShellStyle::promptLinkRow(form, newTo_, create_, "createBusinessLink"));
  if (embedded) column->addStretch();

  // The button follows the session's busy flag, whoever started the sign-in.
  auto& auth = container_.read(authProvider);
  // The first state is read at once, so a form built while a sign-in is already running (for
  // instance a sheet opened from the other form) starts busy.
  submit_->setBusy(auth.state().isLoading);
  watchNotifier(auth, this, [this, &auth] { submit_->setBusy(auth.state().isLoading); });

  // Enter in the identifier moves on to the password. Enter in the password submits, the same as
  // the button.
  connect(identifier_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
  connect(password_, &QLineEdit::returnPressed, this, &LoginSheet::login);
  connect(submit_, &QPushButton::clicked, this, &LoginSheet::login);
  // Both links push their route, so going back returns to the sign-in page. A sheet is closed
  // first by leaveTo.
  connect(forgot_, &QPushButton::clicked, this, [this] { leaveTo(Routes::forgotPassword(), true); });
  connect(create_, &QPushButton::clicked, this, [this] { leaveTo(Routes::registerBusiness(), true); });

  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    title_->setText(l.text("Welcome back", "Karibu tena"));
    subtitle_->setText(l.text("Owners sign in with email or phone. Staff use their Staff ID.",
                              "Wamiliki waingie kwa barua pepe au simu. Wafanyakazi watumie Staff ID yao."));
    identifier_->setPlaceholderText(l.text("Email, phone, or Staff ID", "Barua pepe, namba ya simu, au Staff ID"));
    identifier_->setAccessibleName(identifier_->placeholderText());
    password_->setPlaceholderText(l.text("Password", "Nenosiri"));
    password_->setAccessibleName(password_->placeholderText());
    eye_->setText(l.text("Show password", "Onyesha nenosiri"));
    forgot_->setText(l.text("Forgot password?", "Umesahau nenosiri?"));
    forgot_->setAccessibleName(forgot_->text());
    submit_->setLabel(l.text("Sign in", "Ingia"));
    newTo_->setText(l.text("New to Zorvek? ", "Mpya kwa Zorvek? "));
    create_->setText(l.text("Create a business", "Sajili biashara"));
    create_->setAccessibleName(create_->text());
  });
}

// The text is trimmed before every check, so surrounding spaces never cause a rejection.
std::optional<QString> LoginSheet::validateIdentifier(const QString& raw, const AppLocalizations& l) {
  const QString text = raw.trimmed();
  if (text.isEmpty())
    return l.text("Please enter your email, phone, or Staff ID",
                  "Tafadhali ingiza barua pepe, namba ya simu, au Staff ID");
  if (text.contains('@')) {
    static const QRegularExpression email(R"(^[A-Za-z0-9_\-.]+@([A-Za-z0-9_\-]+\.)+[A-Za-z0-9_\-]{2,4}$)");
    if (!email.match(text).hasMatch())
      return l.text("Please enter a valid email address", "Tafadhali ingiza barua pepe halali");
    return std::nullopt;
  }
  // A Staff ID is accepted before the digit count is checked, so an ID outside the phone-number
  // range still passes.
  if (isStaffId(text)) return std::nullopt;
  // Only digits are counted; spaces, "+" and other characters are ignored. Example: "+255 712 345
  // 678" has 12 digits and passes, while "12345" has 5 and is rejected.
  int digits = 0;
  for (const QChar c : text)
    if (c >= '0' && c <= '9') ++digits;
  if (digits < 7 || digits > 15)
    return l.text("Enter a valid email, phone, or Staff ID", "Ingiza barua pepe, namba ya simu, au Staff ID halali");
  return std::nullopt;
}

std::optional<QString> LoginSheet::validatePassword(const QString& text, const AppLocalizations& l) {
  if (text.isEmpty()) return l.text("Please enter your password", "Tafadhali ingiza nenosiri lako");
  // The password is not trimmed, so spaces count toward the 6 characters. The size is counted in
  // UTF-16 code units.
  if (text.size() < 6)
    return l.text("Password must be at least 6 characters", "Nenosiri lazima liwe na herufi 6 au zaidi");
  return std::nullopt;
}

bool LoginSheet::validate() {
  const auto& l10n = AppLocalizations::of(this);
  // Both fields are checked before either result is used, so both errors appear together rather
  // than one per attempt.
  const auto identifierError = validateIdentifier(identifier_->text(), l10n);
  const auto passwordError = validatePassword(password_->text(), l10n);
  ShellStyle::showError(identifierError_, identifierError, identifier_);
  ShellStyle::showError(passwordError_, passwordError, password_);
  return !identifierError && !passwordError;
}

void LoginSheet::login() {
  // Enter pressed again while a sign-in runs must not send a second one (nor may the other form).
  if (container_.read(authProvider).state().isLoading) return;
  if (!validate()) return;
  // The sign-in coroutine may outlive this form (the sheet can close while it waits). So only a
  // guarded pointer, the container's address and copies of the field texts are captured.
  QPointer<LoginSheet> self(this);
  ProviderContainer* container = &container_;
  const QString identifier = identifier_->text().trimmed();
  const QString password = password_->text();
  // Both forms on the page are given the page as owner, so runAction sees a single action
  // whichever form started it.
  QWidget* owner = actionOwner_ ? actionOwner_.data() : static_cast<QWidget*>(this);
  runAction<bool>(
      owner, ActionBusy::of(submit_),
      [self, container, identifier, password] { return signIn(self, container, identifier, password); },
      [self, container](bool signedIn) {
        // A false result (the person kept the unsent writes, or the form was gone) leaves the
        // session where it is.
        if (signedIn) enterSession(self, container);
      });
}

// Any outcome other than signedIn is treated as the unsent-writes case and leads to the question
// with result.unsentChanges. Only after confirmation is the sign-in repeated with the third
// argument true.
QCoro::Task<bool> LoginSheet::signIn(QPointer<LoginSheet> self, ProviderContainer* container, QString identifier,
                                     QString password) {
  auto& auth = container->read(authProvider);
  using Outcome = AuthNotifier::SignInResult::Outcome;
  // The identifier and password are taken by value, so they survive each suspension below even
  // after the form is destroyed.
  auto signingIn = auth.signIn(identifier, password);
  const AuthNotifier::SignInResult result = co_await std::move(signingIn);
  if (result.outcome == Outcome::signedIn) co_return true;
  // The question needs the form; gone, the writes stay.
  if (!self) co_return false;
  auto asking = confirmDeletingUnsentChanges(self, result.unsentChanges);
  const bool confirmed = co_await std::move(asking);
  if (!confirmed) co_return false;
  auto again = auth.signIn(std::move(identifier), std::move(password), true);
  const AuthNotifier::SignInResult second = co_await std::move(again);
  co_return second.outcome == Outcome::signedIn;
}

void LoginSheet::enterSession(QPointer<LoginSheet> self, ProviderContainer* container) {
  const AuthState& state = container->read(authProvider).state();
  // The forced password change wins over the agent check. For example, an agent who must change
  // the password goes to the change-password route, not the agent workspace.
  const QString target = state.mustChangePassword ? Routes::changePassword(true)
                         : state.isAgent()        ? Routes::agent()
                                                  : Routes::home();
  if (self) {
    // The sign-in page is replaced with go rather than push, so going back does not return to it.
    self->leaveTo(target, false);
    return;
  }
  // The sheet closed meanwhile (the window was widened): the session still goes on.
  container->read(routerProvider).goDetached(target);
}

// The device holds writes of another business that never reached the server; Cancel (the
// default) keeps them.
QCoro::Task<bool> LoginSheet::confirmDeletingUnsentChanges(QPointer<LoginSheet> self, int count) {
  if (!self) co_return false;
  const AppLocalizations& l = AppLocalizations::of(self);
  // The count fills %1, so 3 reads "holds 3 changes of another business". Confirm is the
  // destructive action, and declining or closing yields false.
  ConfirmationSheetOptions options{
      .title = l.text("Unsent changes", "Mabadiliko ambayo hayajatumwa"),
      .message = l.text("This device holds %1 changes of another business that were never sent. Signing in will "
                        "delete them.",
                        "Kifaa hiki kina mabadiliko %1 ya biashara nyingine ambayo hayajatumwa. Kuingia kutayafuta.")
                     .arg(count),
      .confirmLabel = l.text("Delete and sign in", "Futa na uingie"),
      .isDestructive = true};
  auto asking = ConfirmationSheet::show(self, std::move(options));
  co_return co_await std::move(asking);
}

// The sheet is closed before navigating, so it does not stay open over the new route. The embedded
// form has nothing to close.
void LoginSheet::leaveTo(const QString& location, bool push) {
  auto& router = container_.read(routerProvider);
  if (!embedded_) closeAppBottomSheet(this);
  if (push)
    router.pushDetached(location);
  else
    router.goDetached(location);
}

// ---------------------------------------------------------------------------------------------

LoginScreen::LoginScreen(ProviderContainer& container, std::optional<QString> identifier, QWidget* parent)
    : Page(container,
           {.name = QStringLiteral("login"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false, .hasAppBar = false, .scrollsAsOneWhenLow = false},
           parent),
      container_(container),
      identifier_(std::move(identifier)) {
  // The hero and the form panel side by side, over the whole page.
  auto* stage = new QWidget;
  // The stage fills the whole page: the Page options switch off scrolling, the app bar and any
  // width cap.
  stage->setObjectName("loginStage");
  auto* row = new QHBoxLayout(stage);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* hero = new HeroBackground(stage);
  hero_ = hero;
  auto* heroColumn = new QVBoxLayout(hero_);
  heroColumn->setContentsMargins(32, 28, 32, 28);
  heroColumn->setSpacing(14);

  narrowTop_ = new QWidget(hero_);
  auto* narrowTopRow = new QHBoxLayout(narrowTop_);
  narrowTopRow->setContentsMargins(0, 0, 0, 0);
  narrowTopRow->addWidget(brandMark(narrowTop_));
  narrowTopRow->addStretch();
  auto* heroToggle = new LanguageToggle(container, true, narrowTop_);
  heroToggle->setObjectName("heroLanguageToggle");
  narrowTopRow->addWidget(heroToggle, 0, Qt::AlignVCenter);
  heroColumn->addWidget(narrowTop_);
  desktopBrand_ = brandMark(hero_);
  heroColumn->addWidget(desktopBrand_);
  // The stretch pushes the headline, subtitle and narrow-window buttons to the bottom of the
  // photograph.
  heroColumn->addStretch();

  auto* headline = new QLabel(hero_);
  // The headline is registered before the layout places it, so the band tracks its very first
  // geometry.
  hero->setTextTop(headline);
  headline->setObjectName("loginHeadline");
  headline->setTextFormat(Qt::RichText);
  headline->setWordWrap(true);
  headline->setMaximumWidth(560);
  ShellStyle::setFont(headline, 30, QFont::ExtraBold);
  heroColumn->addWidget(headline);
  auto* subtitleLabel = new QLabel(hero_);
  subtitleLabel->setObjectName("loginSubtitle");
  subtitleLabel->setWordWrap(true);
  subtitleLabel->setMaximumWidth(520);
  setVariant(subtitleLabel, Variant::heroSubtitle);
  heroColumn->addWidget(subtitleLabel);

  narrowActions_ = new QWidget(hero_);
  auto* actions = new QVBoxLayout(narrowActions_);
  actions->setContentsMargins(0, 12, 0, 0);
  actions->setSpacing(10);
  auto* primary = new QPushButton(narrowActions_);
  primary->setObjectName("openSignInButton");
  primary->setCursor(Qt::PointingHandCursor);
  setVariant(primary, Variant::prominent);
  actions->addWidget(primary);
  auto* secondary = new QPushButton(narrowActions_);
  secondary->setObjectName("createBusinessButton");
  secondary->setCursor(Qt::PointingHandCursor);
  setVariant(secondary, Variant::onImage);
  actions->addWidget(secondary);
  auto* heroTerms = new QLabel(narrowActions_);
  heroTerms->setObjectName("termsNote");
  heroTerms->setAlignment(Qt::AlignCenter);
  heroTerms->setWordWrap(true);
  setTextStyle(heroTerms, "bodySmall");
  setTextTone(heroTerms, "onImageFaint");
  actions->addWidget(heroTerms);
  heroColumn->addWidget(narrowActions_);
  row->addWidget(hero_, 1);

  formPanel_ = new QWidget(stage);
  formPanel_->setObjectName("loginFormPanel");
  // Both halves have stretch 1, but the panel stops at 560 px, so on a very wide window the
  // photograph takes the rest.
  formPanel_->setMaximumWidth(560);
  formPanel_->setAutoFillBackground(true);
  // The panel paints its own surface colour and repaints it on every theme change; the page behind
  // it is black.
  followTheme(formPanel_, [panel = formPanel_] {
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, ShellStyle::surface(panel));
    panel->setPalette(pal);
  });
  auto* panelColumn = new QVBoxLayout(formPanel_);
  panelColumn->setContentsMargins(48, 24, 48, 24);
  auto* panelToggle = new LanguageToggle(container, false, formPanel_);
  panelToggle->setObjectName("panelLanguageToggle");
  panelColumn->addWidget(panelToggle, 0, Qt::AlignRight);
  // Equal stretches above and below the form centre it vertically between the language toggle and
  // the terms note.
  panelColumn->addStretch(1);
  embeddedForm_ = new LoginSheet(container, true, formPanel_);
  embeddedForm_->setActionOwner(this);
  // The same identifier is also given to each sheet form in openLoginSheet, so it is present in
  // either layout.
  if (identifier_) embeddedForm_->fillIdentifier(*identifier_);
  panelColumn->addWidget(embeddedForm_);
  panelColumn->addStretch(1);
  auto* panelTerms = new QLabel(formPanel_);
  panelTerms->setObjectName("termsNotePanel");
  panelTerms->setAlignment(Qt::AlignCenter);
  panelTerms->setWordWrap(true);
  setTextStyle(panelTerms, "bodySmall");
  setTextTone(panelTerms, "muted");
  panelColumn->addWidget(panelTerms);
  row->addWidget(formPanel_, 1);
  setContent(stage);

  // An error the session holds (a failed restore at start) shows once, after the frame, and is
  // cleared. A failed sign-in is the form's action: it shows its own failure.
  watchNotifier(container_.read(authProvider), this, [this] { scheduleErrorToast(); });
  // The first call catches an error the session already held before this page was built.
  scheduleErrorToast();

  // The sheet's task runs detached. The click handler returns at once, and the task ends when the
  // sheet closes.
  connect(primary, &QPushButton::clicked, this, [this] { detach(openLoginSheet(), QStringLiteral("sign-in sheet")); });
  connect(secondary, &QPushButton::clicked, this,
          [this] { container_.read(routerProvider).pushDetached(Routes::registerBusiness()); });

  // Both line texts are HTML-escaped before going into the rich-text headline, so characters such
  // as "&" in a translation show as written.
  relabelOnLanguageChange(this, [=, this](const AppLocalizations& l) {
    // On the darkened picture the accent is the dark theme's primary in either theme: the light
    // theme's red is too dark to read on black.
    headline->setText(QStringLiteral("<span style=\"color:white\">%1</span><br><span style=\"color:%2\">%3</span>")
                          .arg(l.text("Your shop,", "Biashara yako,").toHtmlEscaped(), LoginScreen::heroAccent().name(),
                               l.text("simplified.", "kwa urahisi.").toHtmlEscaped()));
    subtitleLabel->setText(l.text(
        "Sell faster, track stock and grow with Zorvek — the friendly POS for everyday business.",
        "Uza haraka, fuatilia stock na ukuze biashara yako na Zorvek — mfumo wa mauzo wa kirafiki kwa biashara ya "
        "kila siku."));
    primary->setText(l.text("Sign in to my shop", "Ingia kwenye duka langu"));
    primary->setAccessibleName(primary->text());
    secondary->setText(l.text("Create a new business", "Sajili biashara mpya"));
    secondary->setAccessibleName(secondary->text());
    const QString terms = l.text("By continuing you agree to our Terms & Privacy Policy",
                                 "Kwa kuendelea, unakubali Masharti na Sera ya Faragha yetu");
    // One terms text serves both layouts' notes, since only one of them is visible at a time.
    heroTerms->setText(terms);
    panelTerms->setText(terms);
  });
}

QColor LoginScreen::heroAccent() { return AppColorScheme::dark().primary; }

void LoginSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The form opens ready to type into, once whoever shows it (navigator, sheet) has placed the
  // focus.
  if (focusedOnce_) return;
  focusedOnce_ = true;
  QLineEdit* first = identifier_->text().isEmpty() ? identifier_ : password_;
  // The focus is set on the next event-loop turn, after whatever the show placed, so it overrides
  // that. A non-empty identifier (for example from fillIdentifier) sends the focus to the
  // password.
  QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
}

void LoginSheet::fillIdentifier(const QString& identifier) { identifier_->setText(identifier); }

QCoro::Task<> LoginScreen::openLoginSheet() {
  // Each opening builds a fresh, parentless form with the identifier filled in. sheet_ is a
  // QPointer, so it reads null once that form is destroyed.
  auto* form = new LoginSheet(container_, false);
  form->setActionOwner(this);
  if (identifier_) form->fillIdentifier(*identifier_);
  sheet_ = form;
  auto sheet = showAppBottomSheet<bool>(this, form);
  // Awaiting ties the task's lifetime to the sheet: it completes when the sheet closes.
  co_await std::move(sheet);
}

void LoginScreen::scheduleErrorToast() {
  // The pending flag merges several notifications within one event-loop turn into a single toast.
  // Without an error there is nothing to schedule.
  if (errorToastPending_ || !container_.read(authProvider).state().errorMessage) return;
  errorToastPending_ = true;
  QTimer::singleShot(0, this, [this] {
    errorToastPending_ = false;
    auto& auth = container_.read(authProvider);
    // The error is read again when the timer fires, because it may have been cleared in the
    // meantime.
    const std::optional<QString> error = auth.state().errorMessage;
    if (!error) return;
    showAppToast(this, *error, true);
    // Clearing notifies the watcher again. scheduleErrorToast then finds no error and returns, so
    // the toast shows once.
    auth.clearError();
  });
}

// Black behind the stage matches the darkened photograph wherever the page shows through.
void LoginScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::black); }

void LoginScreen::showEvent(QShowEvent* event) {
  Page::showEvent(event);
  // Applying on show as well as on resize settles the layout for the first display.
  applyLayout();
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  applyLayout();
}

void LoginScreen::applyLayout() {
  const bool desktop = AppLayout::isDesktop(this);
  // desktop_ starts empty, so the first call always applies a layout; later calls act only when
  // the width crosses the desktop threshold.
  if (desktop_ == desktop) return;
  desktop_ = desktop;
  narrowTop_->setVisible(!desktop);
  desktopBrand_->setVisible(desktop);
  narrowActions_->setVisible(!desktop);
  formPanel_->setVisible(desktop);
  // The wide layout has its own form: the narrow one's sheet goes.
  if (desktop && sheet_) closeAppBottomSheet(sheet_);
  // Sent here with an identifier: on a narrow window the form that holds it opens at once.
  if (!desktop && identifier_ && !openedForIdentifier_) {
    // The flag limits the automatic opening to the first time the page is narrow, so narrowing the
    // window again later does not reopen it.
    openedForIdentifier_ = true;
    QTimer::singleShot(0, this, [this] {
      // Both conditions are checked again when the timer fires. A sheet opened meanwhile, or a
      // switch to desktop width, cancels the automatic opening.
      if (!sheet_ && desktop_ == false) detach(openLoginSheet(), QStringLiteral("sign-in sheet"));
    });
  }
}
