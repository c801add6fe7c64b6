/*
 * Runs the onboarding slideshow shown before login. The slide index lives in the onboarding step
 * notifier: next, back, dot clicks and swipes only call goToStep. render() runs on each notifier
 * change and updates the pager, the dots, the card texts, the buttons and Skip's fade. SlidePager
 * paints the pictures side by side at a fractional position and reports swipes; StepDots animates
 * a wide bar between dots and reports clicks. relayout() places the top bar, pager and card from
 * the stage's size, either side by side on desktop or with the card over a full-bleed picture.
 */
#include "screens/onboarding_screen.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <chrono>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "router/routes.h"
#include "widgets/motion/motion.h"
#include "platform/provider_container.h"
#include "providers/onboarding_step_provider.h"
#include "router/router_provider.h"
#include "screens/shell_style.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_images.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/language_toggle.h"
#include "widgets/text_label.h"

using namespace std::chrono_literals;

namespace onboarding {

// The slides' pictures side by side; shows one page, follows drags and animates page changes.
class SlidePager : public QWidget {
  Q_OBJECT
 public:
  // Two animations drive the painting: move_ slides position_ between pages and zoom_ slowly
  // enlarges the current picture. Every value change stores the value and repaints.
  explicit SlidePager(QWidget* parent)
      : QWidget(parent), move_(new QVariantAnimation(this)), zoom_(new QVariantAnimation(this)) {
    setObjectName("slidePager");
    move_->setEasingCurve(QEasingCurve::OutCubic);
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      position_ = v.toDouble();
      update();
    });
    zoom_->setEasingCurve(QEasingCurve::OutCubic);
    connect(zoom_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      scale_ = v.toDouble();
      update();
    });
  }

  void setImages(const QStringList& images) {
    // An identical list keeps the cached pixmaps; a new list drops them, since an index may now
    // name a different image.
    if (images == images_) return;
    images_ = images;
    cache_.clear();
    update();
  }
  void setRadius(int radius) {
    radius_ = radius;
    update();
  }
  int page() const { return page_; }

  // Shows `index`, animated unless `instant`.
  void showPage(int index, bool instant) {
    // A repeat of the current page is ignored unless instant, so an instant call can still re-snap
    // the position and restart the zoom on the same page.
    if (index == page_ && !instant) return;
    page_ = index;
    move_->stop();
    if (instant) {
      position_ = index;
      update();
    } else {
      move_->setDuration(Motion::ms(420ms));
      move_->setStartValue(position_);
      // The animation starts from the current fractional position, so a change that interrupts a
      // running slide or a released drag continues smoothly from there.
      move_->setEndValue(double(index));
      move_->start();
    }
    zoom_->stop();
    // The zoom restarts from 1.0 on every page change and grows to 1.08 over a six-second base
    // duration, which is passed through Motion::ms.
    zoom_->setDuration(Motion::ms(6000ms));
    zoom_->setStartValue(1.0);
    zoom_->setEndValue(1.08);
    scale_ = 1.0;
    zoom_->start();
  }

 signals:
  void swiped(int index);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (radius_ > 0) {
      QPainterPath clip;
      clip.addRoundedRect(rect(), radius_, radius_);
      p.setClipPath(clip);
    }
    p.fillRect(rect(), Qt::black);
    // drag_ is in pixels and position_ in pages; dividing by the width converts between them, with
    // qMax guarding against a zero width. Example: position 1 with a 100-pixel rightward drag on a
    // 400-pixel pager gives offset 0.75.
    const double offset = position_ - drag_ / qMax(1, width());
    for (int i = 0; i < images_.size(); ++i) {
      const double x = (i - offset) * width();
      // The pictures sit one width apart, and any picture a full width or more off either side is
      // skipped, so at most two are drawn at once.
      if (x <= -width() || x >= width()) continue;
      p.save();
      p.translate(x, 0);
      // Only the current page zooms, scaled about the picture's centre.
      if (i == page_ && scale_ != 1.0) {
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale_, scale_);
        p.translate(-width() / 2.0, -height() / 2.0);
      }
      p.drawPixmap(QRect(0, 0, width(), height()), picture(i));
      p.restore();
    }
    // The shade is dark at the top edge, clear through the middle half, and fully black at the
    // bottom edge.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0.0, QColor(0, 0, 0, 140));
    shade.setColorAt(0.25, QColor(0, 0, 0, 0));
    shade.setColorAt(0.5, QColor(0, 0, 0, 0));
    shade.setColorAt(0.75, QColor(0, 0, 0, 150));
    shade.setColorAt(1.0, QColor(0, 0, 0, 255));
    p.fillRect(rect(), shade);
  }
  // The pixmaps are rendered at the widget's size, so every resize makes them stale.
  void resizeEvent(QResizeEvent*) override { cache_.clear(); }
  // A pressX_ of -1 means no press is in progress, and mouseMoveEvent ignores moves then.
  void mousePressEvent(QMouseEvent* e) override { pressX_ = e->position().x(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (pressX_ < 0) return;
    drag_ = e->position().x() - pressX_;
    update();
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    const double moved = drag_;
    drag_ = 0;
    pressX_ = -1;
    int target = page_;
    // A drag of more than 15 % of the width turns the page, clamped to the first and last page. On
    // a 400-pixel pager, more than 60 pixels to the left goes forward.
    if (moved < -width() * 0.15) target = qMin(page_ + 1, int(images_.size()) - 1);
    if (moved > width() * 0.15) target = qMax(page_ - 1, 0);
    // The drag is folded into position_ so the picture stays where it was dropped once drag_
    // returns to 0. Example: a -60 pixel drag on 400 pixels adds 0.15.
    position_ -= moved / qMax(1, width());
    if (target != page_) {
      // The pager does not change page on its own; the screen's goTo leads back to showPage
      // through the notifier and render().
      emit swiped(target);
    } else {
      showPage(page_, false);
      move_->setStartValue(position_);
      move_->start();
    }
    update();
  }

 private:
  QPixmap picture(int i) {
    // Each picture is loaded once per index, at the pager's size and pixel ratio, until a resize
    // or a new image list clears the cache.
    if (!cache_.contains(i)) cache_[i] = appImage(images_[i], size(), devicePixelRatioF());
    return cache_[i];
  }

  QVariantAnimation* move_;
  QVariantAnimation* zoom_;
  QStringList images_;
  QHash<int, QPixmap> cache_;
  int page_ = 0;
  double position_ = 0;
  double scale_ = 1.0;
  double drag_ = 0;
  double pressX_ = -1;
  int radius_ = 0;
};

// One dot per slide; the current one a wide bar. A click on a dot asks for its slide.
class StepDots : public QWidget {
  Q_OBJECT
 public:
  // The fixed width fits the wide bar plus count-1 small dots and gaps; with 5 dots that is 22 +
  // 24 + 24 = 70 pixels.
  explicit StepDots(int count, QWidget* parent) : QWidget(parent), count_(count), anim_(new QVariantAnimation(this)) {
    setObjectName("stepDots");
    setCursor(Qt::PointingHandCursor);
    setFixedSize(width(count), 14);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      progress_ = v.toDouble();
      update();
    });
  }
  // Moves the wide bar to `index`, animated unless `instant`.
  void setCurrent(int index, bool instant) {
    if (index == current_) return;
    // previous_ keeps the bar's old slot so that dot can shrink while the new one widens.
    previous_ = current_;
    current_ = index;
    anim_->stop();
    if (instant) {
      // With no animation the new bar is drawn at full width straight away.
      progress_ = 1.0;
      update();
      return;
    }
    anim_->setDuration(Motion::ms(280ms));
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    progress_ = 0;
    anim_->start();
  }
  // The x range of dot `i` for a hit test.
  QRectF dotRect(int i) const {
    double x = 0;
    // The dot widths change during the animation, so each dot's x is summed from the dots before
    // it.
    for (int k = 0; k < i; ++k) x += dotWidth(k) + gap;
    // Each dot is 6 pixels tall and centred vertically in the 14-pixel widget.
    return QRectF(x, (height() - 6) / 2.0, dotWidth(i), 6);
  }

 signals:
  void dotClicked(int index);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count_; ++i) {
      QColor c = i == current_ ? ShellStyle::primary(this) : ShellStyle::outlineVariant(this);
      p.setBrush(c);
      p.drawRoundedRect(dotRect(i), 3, 3);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    for (int i = 0; i < count_; ++i)
      if (dotRect(i).adjusted(-4, -6, 4, 6).contains(e->position())) emit dotClicked(i);
  }

 private:
  static constexpr double gap = 6;
  static int width(int count) { return 22 + (count - 1) * 6 + (count - 1) * int(gap); }
  double dotWidth(int i) const {
    // As progress_ runs from 0 to 1, the new bar grows from 6 to 22 and the old one shrinks from
    // 22 to 6. Their sum stays 28, so the total always matches width(count).
    if (i == current_) return 6 + 16 * progress_;
    if (i == previous_) return 22 - 16 * progress_;
    return 6;
  }
  int count_;
  int current_ = 0;
  // -1 means there is no previous bar; at first every dot except the current one is 6 wide.
  int previous_ = -1;
  // Starts at 1.0 so the first bar is drawn fully wide.
  double progress_ = 1.0;
  QVariantAnimation* anim_;
};

}  // namespace onboarding

using onboarding::SlidePager;
using onboarding::StepDots;

// Builds the slides in the language of `l`, in step order. Each slide pairs a picture path with a
// kicker, the two halves of the headline and a body.
QVector<OnboardingSlide> OnboardingScreen::slidesFor(const AppLocalizations& l) {
  return {
      {"assets/images/outside_shop.webp", l.text("Welcome to Zorvek", "Karibu Zorvek"),
       l.text("Run your business with", "Endesha biashara yako kwa"), l.text("confidence.", "ujasiri."),
       l.text("A modern point of sale built for retailers — from boutique shoe stores to busy duka counters.",
              "Mfumo wa kisasa wa mauzo uliojengwa kwa wafanyabiashara — kuanzia maduka ya viatu hadi makaunta ya "
              "maduka yenye shughuli nyingi.")},
      {"assets/images/inventory_store.webp", l.text("Inventory", "Stoki"), l.text("Every box,", "Jua kila bidhaa,"),
       l.text("always in sync.", "wakati wote."),
       l.text("Track stock movement, categories and opening balances. Know exactly what you have, wherever you are.",
              "Fuatilia mwendo wa stoki, makundi na salio za ufunguzi. Jua hasa unachomiliki, popote ulipo.")},
      {"assets/images/sale_pos.webp", l.text("Point of Sale", "Mauzo"), l.text("Serve customers,", "Hudumia wateja,"),
       l.text("in seconds.", "kwa wepesi."),
       l.text("A fast, friendly checkout that keeps the queue short and the receipts flowing — online or offline.",
              "Mfumo wa malipo wa haraka na wa kirafiki unaohifadhi foleni fupi na risiti zikipita — mtandaoni au nje "
              "ya mtandao.")},
      {"assets/images/customer_mgt.webp", l.text("Customers", "Wateja"), l.text("Know who", "Jua nani"),
       l.text("keeps coming back.", "anarudi mara kwa mara."),
       l.text("Build customer profiles, capture purchase history, and turn one-time buyers into loyal regulars.",
              "Jenga maelezo ya wateja, hifadhi historia ya manunuzi, na ugeuze wateja wa mara moja kuwa wateja "
              "waaminifu.")},
      {"assets/images/happy_customer.webp", l.text("Grow", "Kukua"), l.text("Ready to grow your", "Uko tayari kukuza"),
       l.text("business?", "biashara yako?"),
       l.text("Sign in to start managing stock, sales and staff — all from one beautifully simple app.",
              "Ingia uanze kusimamia stoki, mauzo na wafanyakazi — yote kutoka kwenye programu moja rahisi na nzuri.")},
  };
}

OnboardingScreen::OnboardingScreen(ProviderContainer& container, QWidget* parent)
    : Page(container,
           {.name = QStringLiteral("onboarding"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false, .hasAppBar = false, .scrollsAsOneWhenLow = false},
           parent),
      container_(container) {
  // The screen itself takes focus, so the arrow keys and Enter reach keyPressEvent when no button
  // has it.
  setFocusPolicy(Qt::StrongFocus);
  stage_ = new QWidget;
  stage_->setObjectName("onboardingStage");
  // The stage's size places the picture and the card.
  stage_->installEventFilter(this);

  // The pager, top bar and card scroll are children of the stage with no layout; relayout() sets
  // their geometry by hand.
  pager_ = new SlidePager(stage_);

  // Top bar: brand pill, language slot, Skip.
  topBar_ = new QFrame(stage_);
  topBar_->setObjectName("onboardingTopBar");
  auto* bar = new QHBoxLayout(topBar_);
  bar->setContentsMargins(20, 16, 20, 16);
  auto* brand = new QFrame(topBar_);
  brand->setObjectName("brandPill");
  setVariant(brand, Variant::brandPill);
  auto* brandRow = new QHBoxLayout(brand);
  brandRow->setContentsMargins(8, 6, 14, 6);
  auto* logo = new QLabel(brand);
  logo->setPixmap(appImage("assets/zorvek-red-logo.png", QSize(24, 24), devicePixelRatioF()));
  brandRow->addWidget(logo);
  auto* brandName = new QLabel("Zorvek", brand);
  ShellStyle::setFont(brandName, 12, QFont::Bold);
  setTextTone(brandName, "ink");
  brandRow->addWidget(brandName);
  bar->addWidget(brand);
  bar->addSpacing(10);
  auto* languageToggle = new LanguageToggle(container, true, topBar_);
  languageToggle->setObjectName("onboardingLanguageToggle");
  bar->addWidget(languageToggle, 0, Qt::AlignVCenter);
  bar->addStretch();
  skipButton_ = new QPushButton(topBar_);
  skipButton_->setObjectName("skipButton");
  skipButton_->setFlat(true);
  skipButton_->setCursor(Qt::PointingHandCursor);
  setVariant(skipButton_, Variant::onImageText);
  skipButton_->setIcon(AppIcons::icon("arrow_forward", Qt::white, 18));  // on the photograph in either theme
  skipButton_->setLayoutDirection(Qt::RightToLeft);                      // the arrow after the label
  // The opacity effect lets render() fade Skip out on the last slide instead of hiding it at once.
  skipOpacity_ = new QGraphicsOpacityEffect(skipButton_);
  skipOpacity_->setOpacity(1.0);
  skipButton_->setGraphicsEffect(skipOpacity_);
  bar->addWidget(skipButton_);
  connect(skipButton_, &QPushButton::clicked, this, &OnboardingScreen::skip);

  // The card.
  // The card scrolls when the window is too low for it.
  cardScroll_ = new QScrollArea(stage_);
  cardScroll_->setObjectName("onboardingCardScroll");
  cardScroll_->setFrameShape(QFrame::NoFrame);
  cardScroll_->setWidgetResizable(true);
  cardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cardScroll_->viewport()->setAutoFillBackground(false);
  card_ = new QFrame(cardScroll_);
  card_->setObjectName("onboardingCard");
  setVariant(card_, Variant::panel);
  // No shadow effect here: the content's fade is one, and graphics effects do not nest.
  auto* cardLayout = new QVBoxLayout(card_);
  cardLayout->setContentsMargins(24, 24, 24, 24);
  cardContent_ = new QWidget(card_);
  // The effect sits on the inner content, not the card, so the panel stays in place while only its
  // content fades and rises.
  cardOpacity_ = new QGraphicsOpacityEffect(cardContent_);
  cardOpacity_->setOpacity(1.0);
  cardContent_->setGraphicsEffect(cardOpacity_);
  auto* content = new QVBoxLayout(cardContent_);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(12);
  auto* headRow = new QHBoxLayout;
  kicker_ = new QLabel(cardContent_);
  kicker_->setObjectName("slideKicker");
  setVariant(kicker_, Variant::kicker);
  headRow->addWidget(kicker_);
  headRow->addStretch();
  counter_ = new QLabel(cardContent_);
  counter_->setObjectName("slideCounter");
  setTextTone(counter_, "muted");
  headRow->addWidget(counter_);
  content->addLayout(headRow);
  headline_ = new QLabel(cardContent_);
  headline_->setObjectName("slideHeadline");
  headline_->setTextFormat(Qt::RichText);
  headline_->setWordWrap(true);
  ShellStyle::setFont(headline_, 20, QFont::ExtraBold);
  content->addWidget(headline_);
  body_ = makeLabel(cardContent_, "bodyMedium", {}, "muted");
  body_->setObjectName("slideBody");
  body_->setWordWrap(true);
  content->addWidget(body_);
  content->addSpacing(8);
  auto* actions = new QHBoxLayout;
  // The dot count comes from the notifier's slideCount, the same bound that next() uses.
  dots_ = new StepDots(OnboardingStepNotifier::slideCount, cardContent_);
  actions->addWidget(dots_, 0, Qt::AlignVCenter);
  actions->addStretch();
  backButton_ = new QToolButton(cardContent_);
  backButton_->setObjectName("backButton");
  // The back arrow is recoloured on every theme change.
  followTheme(backButton_,
              [this] { backButton_->setIcon(AppIcons::icon("arrow_back", ShellStyle::onSurface(this), 22)); });
  backButton_->setIconSize(QSize(22, 22));
  backButton_->setFixedSize(48, 48);
  backButton_->setCursor(Qt::PointingHandCursor);
  backButton_->setFocusPolicy(Qt::StrongFocus);
  setVariant(backButton_, Variant::outlined);
  actions->addWidget(backButton_);
  primaryButton_ = new QPushButton(cardContent_);
  primaryButton_->setObjectName("primaryAction");
  primaryButton_->setFixedHeight(48);
  primaryButton_->setCursor(Qt::PointingHandCursor);
  primaryButton_->setLayoutDirection(Qt::RightToLeft);  // the icon after the label
  primaryButton_->setIconSize(QSize(18, 18));
  setVariant(primaryButton_, Variant::prominentCompact);
  actions->addWidget(primaryButton_);
  content->addLayout(actions);
  cardLayout->addWidget(cardContent_);
  cardScroll_->setWidget(card_);
  // The card follows its texts' height (a language change re-wraps them) once their layout has
  // settled.
  card_->installEventFilter(this);
  // Enter presses the focused button and the arrow keys keep turning the slides with a button
  // focused (a button would move the focus with them).
  for (QWidget* button :
       {static_cast<QWidget*>(skipButton_), static_cast<QWidget*>(backButton_), static_cast<QWidget*>(primaryButton_)})
    button->installEventFilter(this);
  // Tab moves from Skip to Back to the primary button.
  setTabOrder(skipButton_, backButton_);
  setTabOrder(backButton_, primaryButton_);

  cardAnimation_ = new QVariantAnimation(this);
  cardAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  // The card's content fades in on each change of slide and rises from 8 % of its height.
  connect(cardAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    cardOpacity_->setOpacity(t);
    const int top = card_->layout()->contentsMargins().top();
    // Example: for 300-pixel-high content, t = 0 puts it 24 pixels below the card's top margin, t
    // = 0.5 puts it 12 pixels below, and t = 1 puts it on the margin.
    cardContent_->move(cardContent_->x(), top + qRound((1.0 - t) * 0.08 * cardContent_->height()));
  });

  // The primary icon's colour follows the theme as well as the slide.
  followTheme(primaryButton_, [this] { paintPrimaryIcon(); });
  connect(primaryButton_, &QPushButton::clicked, this, &OnboardingScreen::next);
  connect(backButton_, &QToolButton::clicked, this, &OnboardingScreen::back);
  connect(dots_, &StepDots::dotClicked, this, &OnboardingScreen::goTo);
  connect(pager_, &SlidePager::swiped, this, [this](int index) { goTo(index); });

  setContent(stage_);

  // The step notifier is the only source of the slide index, and render() runs on every change of
  // it.
  auto& step = container_.read(onboardingStepProvider);
  watchNotifier(step, this, [this] { render(); });
  // The pager snaps to the stored step before any images exist, so a non-zero starting step does
  // not slide in from the first picture.
  pager_->showPage(step.state(), true);

  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    slides_ = slidesFor(l10n);
    QStringList images;
    for (const auto& s : slides_) images << s.image;
    // setImages ignores an unchanged list, so a language change keeps the cached pictures.
    pager_->setImages(images);
    skipButton_->setText(l10n.text("Skip", "Ruka"));
    skipButton_->setAccessibleName(l10n.text("Skip", "Ruka"));
    backButton_->setAccessibleName(l10n.text("Back", "Rudi"));
    shownIndex_ = -1;  // redraw the card's texts in the new language, without animation
    render();
  });
}

int OnboardingScreen::current() const { return container_.read(onboardingStepProvider).state(); }

void OnboardingScreen::goTo(int index) { container_.read(onboardingStepProvider).goToStep(index); }

// On the last slide, next() leaves onboarding the same way Skip does.
void OnboardingScreen::next() {
  const int index = current();
  if (index + 1 >= OnboardingStepNotifier::slideCount) {
    skip();
    return;
  }
  goTo(index + 1);
}

void OnboardingScreen::back() {
  const int index = current();
  // back() does nothing on the first slide.
  if (index >= 1) goTo(index - 1);
}

void OnboardingScreen::skip() { container_.read(routerProvider).goDetached(Routes::login()); }

void OnboardingScreen::render() {
  // There is nothing to show until the language callback has filled slides_.
  if (slides_.isEmpty()) return;
  const int index = current();
  // shownIndex_ of -1 means the card has not shown this index yet, either on the first render or
  // after a language change; that does not count as a change and does not animate.
  const bool changed = shownIndex_ != -1 && shownIndex_ != index;
  const bool last = index + 1 == slides_.size();
  const auto& slide = slides_[index];
  const auto& l10n = AppLocalizations::of(this);

  // The pager snaps only when the card is fresh and the pager is already on this index. A step
  // from 1 to 2 animates; a language change on slide 2 re-snaps there and restarts the zoom.
  pager_->showPage(index, shownIndex_ == -1 && pager_->page() == index);
  // The dots move without animation unless the slide really changed.
  dots_->setCurrent(index, !changed);
  kicker_->setText(slide.kicker.toUpper());
  counter_->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(slides_.size()));
  // The headline is rich text: both halves are HTML-escaped, and the second half is coloured with
  // the theme's primary colour.
  headline_->setText(QStringLiteral("%1 <span style=\"color:%2\">%3</span>")
                         .arg(slide.headlineStart.toHtmlEscaped(), ShellStyle::primary(this).name(),
                              slide.headlineEnd.toHtmlEscaped()));
  // The accessible name uses the plain halves, without markup.
  headline_->setAccessibleName(slide.headlineStart + " " + slide.headlineEnd);
  body_->setText(slide.body);
  backButton_->setVisible(index >= 1);
  primaryButton_->setText(last ? l10n.text("Get Started", "Anza") : l10n.text("Continue", "Endelea"));
  paintPrimaryIcon();
  primaryButton_->setAccessibleName(primaryButton_->text());
  // On the last slide Skip is disabled as well as faded, so the invisible button cannot be
  // clicked.
  skipButton_->setEnabled(!last);
  // A new fade is created on every render, parented to the effect and deleted when it stops. It
  // starts from the current opacity, so a render on the same slide fades from 1 to 1.
  auto* fade = new QVariantAnimation(skipOpacity_);
  fade->setDuration(Motion::ms(200ms));
  fade->setStartValue(skipOpacity_->opacity());
  fade->setEndValue(last ? 0.0 : 1.0);
  connect(fade, &QVariantAnimation::valueChanged, skipOpacity_,
          [this](const QVariant& v) { skipOpacity_->setOpacity(v.toDouble()); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);

  relayout();  // the card's height follows its texts
  if (changed) {
    cardAnimation_->stop();
    cardAnimation_->setDuration(Motion::ms(300ms));
    cardAnimation_->setStartValue(0.0);
    cardAnimation_->setEndValue(1.0);
    cardAnimation_->start();
  }
  // Recording the index lets the next render tell a real slide change from a repeat.
  shownIndex_ = index;
}

void OnboardingScreen::paintPrimaryIcon() {
  // This reads the notifier's slideCount rather than slides_, so it also works before slides_ is
  // filled.
  const bool last = current() + 1 == OnboardingStepNotifier::slideCount;
  primaryButton_->setIcon(AppIcons::icon(last ? "login" : "arrow_forward", colors(this).onPrimary, 18));
}

bool OnboardingScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == stage_) {
    // A stage resize re-places everything, and the event still passes on to the page.
    if (event->type() == QEvent::Resize) relayout();
    return Page::eventFilter(watched, event);
  }
  if (watched == card_) {
    // The relayout is queued so it runs after the pending layout pass; running it inside the event
    // would read the card's old height.
    if (event->type() == QEvent::LayoutRequest)
      QMetaObject::invokeMethod(
          this, [this] { relayout(); }, Qt::QueuedConnection);
    return Page::eventFilter(watched, event);
  }
  // Only key presses on the three buttons get past this point; every other event goes to the page.
  if (event->type() != QEvent::KeyPress) return Page::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter clicks the focused button only if it is enabled, but it is consumed either way, so
      // Enter on the disabled Skip of the last slide does nothing.
      if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isEnabled()) button->click();
      return true;
    case Qt::Key_Left:
      back();
      return true;
    case Qt::Key_Right:
      next();
      return true;
    default:
      return Page::eventFilter(watched, event);
  }
}

void OnboardingScreen::keyPressEvent(QKeyEvent* event) {
  // With no button focused (as the slides open), Enter goes on as the slide's own button does.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Clicking instead of calling next() keeps one path for Enter and the button, including the
    // move to login on the last slide.
    primaryButton_->click();
    return;
  }
  if (event->key() == Qt::Key_Right) {
    next();
    return;
  }
  if (event->key() == Qt::Key_Left) {
    back();
    return;
  }
  Page::keyPressEvent(event);
}

// Black under the picture, as behind a photograph.
void OnboardingScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::black); }

void OnboardingScreen::showEvent(QShowEvent* event) {
  Page::showEvent(event);
  // Taking focus at once lets the arrow keys work as soon as the screen opens.
  setFocus(Qt::OtherFocusReason);
  // Once more after the navigator has settled on this page: it keeps the keyboard for itself
  // when the window was not active yet, and the arrow keys would reach no slide.
  QTimer::singleShot(0, this, [this] {
    QWidget* focus = window()->focusWidget();
    // Focus is taken again only when the window's focus lies outside this screen, so a button
    // focused by then keeps it.
    if (isVisible() && (!focus || !isAncestorOf(focus))) setFocus(Qt::OtherFocusReason);
  });
  // The stage may already have its size before the first show, so placement is not left to a
  // resize event alone.
  relayout();
}

int OnboardingScreen::cardHeightFor(int width) const {
  const int forWidth = card_->heightForWidth(width);
  // Word-wrapped labels give a height for a given width; when none is given (0 or less), the size
  // hint's height is used instead.
  return forWidth > 0 ? forWidth : card_->sizeHint().height();
}

void OnboardingScreen::relayout() {
  const int w = stage_->width();
  const int h = stage_->height();
  const int barHeight = topBar_->sizeHint().height();
  topBar_->setGeometry(0, 0, w, barHeight);
  if (AppLayout::isDesktop(this)) {
    // Example: a 1440-pixel stage gives an area of 1320 at left 60; the pager takes (1320 - 24) *
    // 6 / 11 = 706 pixels and the card 1320 - 24 - 706 = 590.
    const int areaWidth = qMin(1320, w - 48);
    const int left = (w - areaWidth) / 2;
    const int top = barHeight;
    const int areaHeight = h - top - 24;
    const int pagerWidth = (areaWidth - 24) * 6 / 11;
    const int cardWidth = areaWidth - 24 - pagerWidth;
    pager_->setRadius(24);
    pager_->setGeometry(left, top, pagerWidth, areaHeight);
    // The card never exceeds the area's height and is centred vertically in it; a taller card
    // scrolls inside cardScroll_.
    const int cardHeight = qMin(areaHeight, cardHeightFor(cardWidth));
    cardScroll_->setGeometry(left + pagerWidth + 24, top + (areaHeight - cardHeight) / 2, cardWidth, cardHeight);
  } else {
    pager_->setRadius(0);
    pager_->setGeometry(0, 0, w, h);
    // Narrow windows put the picture under everything, with a card at most 640 wide, 16-pixel side
    // and bottom margins, and never reaching into the top bar. A 400-pixel stage gives a 368-pixel
    // card at x = 16.
    const int cardWidth = qMin(w - 32, 640);
    const int cardHeight = qMin(h - barHeight - 16, cardHeightFor(cardWidth));
    cardScroll_->setGeometry((w - cardWidth) / 2, h - cardHeight - 16, cardWidth, cardHeight);
  }
  // The pager is lowered so the bar and the card, its siblings on the stage, paint over it.
  pager_->lower();
  // Activating the layout applies the card's new size to its children now instead of on a later
  // pass.
  if (card_->layout()) card_->layout()->activate();
}

#include "onboarding_screen.moc"
