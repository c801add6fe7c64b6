/*
 * Shows a floating button that opens the how-to videos sheet for the visible tab, with a small
 * close badge on its top-right corner that hides it. refresh recomputes visibility whenever the
 * visible-button setting, the visible tab name or that tab's video list changes. The widget is
 * shown only when the setting allows it and the list has loaded with at least one video.
 * RoundIconButton paints both circles itself, with theme colours read at paint time.
 */
#include "screens/tutorial/tutorial_fab.h"

#include <QAbstractButton>
#include <QPainter>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/provider_container.h"
#include "providers/navigation_provider.h"
#include "providers/tutorial_provider.h"
#include "router/navigator_stack.h"
#include "screens/tutorial/tutorial_videos_sheet.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "platform/detach.h"

namespace {

// A focus mark only for focus that came from the keyboard, not for the widget that happens to
// take the focus when the window opens.
bool showsFocus(const QWidget* w) { return w->hasFocus() && w->window()->testAttribute(Qt::WA_KeyboardFocusChange); }

// A filled circle with one icon in its middle.
class RoundIconButton : public QAbstractButton {
 public:
  enum class Look { fab, badge };

  RoundIconButton(Look look, QString icon, int size, QWidget* parent)
      : QAbstractButton(parent), look_(look), icon_(std::move(icon)) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets both the Tab key and a click give these buttons keyboard focus.
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    // The circle is inset by 1 px, so the focus and outline pens are not clipped at the widget's
    // edge.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor glyphColor;
    if (look_ == Look::fab) {
      QColor fill = c.primary;
      // The fill is darker while pressed and slightly lighter while hovered. Pressed takes
      // precedence.
      if (isDown())
        fill = fill.darker(115);
      else if (underMouse())
        fill = fill.lighter(108);
      p.setPen(showsFocus(this) ? QPen(c.onSurface, 2) : Qt::NoPen);
      p.setBrush(fill);
      glyphColor = c.onPrimary;
    } else {
      p.setPen(QPen(showsFocus(this) ? c.primary : c.outlineVariant, 1.5));
      p.setBrush(c.surface);
      glyphColor = c.onSurfaceVariant;
    }
    p.drawEllipse(circle);
    const int glyph = look_ == Look::fab ? 26 : 14;
    const QPixmap pixmap = AppIcons::pixmap(icon_, glyph, glyphColor, devicePixelRatioF());
    p.drawPixmap(QPoint((width() - glyph) / 2, (height() - glyph) / 2), pixmap);
  }
  // update() repaints the button so the underMouse() hover look appears as soon as the pointer
  // enters.
  void enterEvent(QEnterEvent* e) override {
    update();
    QAbstractButton::enterEvent(e);
  }
  // The hover look is cleared in the same way when the pointer leaves.
  void leaveEvent(QEvent* e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

 private:
  Look look_;
  QString icon_;
};

}  // namespace

TutorialFab::TutorialFab(ProviderContainer& container, ValueNotifier<QString>& visibleTabName, QWidget* parent)
    : QWidget(parent), container_(container), visibleTabName_(visibleTabName) {
  setObjectName(QStringLiteral("tutorialFab"));
  setAttribute(Qt::WA_TranslucentBackground);
  // The widget is the button plus badgeOverhang on each axis. The button sits badgeOverhang down
  // from the top. The badge sits at y 0 and x = buttonSize + badgeOverhang - badgeSize, so its
  // right edge meets the widget's right edge.
  setFixedSize(sizeHint());

  button_ = new RoundIconButton(RoundIconButton::Look::fab, QStringLiteral("ondemand_video"), buttonSize, this);
  button_->setObjectName(QStringLiteral("tutorialFabButton"));
  // Floating over the page, it follows the page's own controls in the Tab order, and is not where
  // the keyboard lands when the page opens (after the sign-up's last button, it was).
  button_->setProperty(kNoOpeningFocus, true);
  button_->move(0, badgeOverhang);
  badge_ = new RoundIconButton(RoundIconButton::Look::badge, QStringLiteral("close"), badgeSize, this);
  badge_->setObjectName(QStringLiteral("tutorialFabHide"));
  badge_->move(buttonSize + badgeOverhang - badgeSize, 0);

  connect(button_, &QAbstractButton::clicked, this, &TutorialFab::openVideos);
  // hide() is started without waiting for it. Once the visible-button notifier changes, the watch
  // below calls refresh, and that hides the widget.
  connect(badge_, &QAbstractButton::clicked, this, [this] {
    detach(container_.read(tutorialButtonVisibleProvider).hide(), QStringLiteral("how-to button badge"));
  });

  // The tooltip and the accessible names are set again on every language change, so they follow
  // the current language.
  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    const QString label = l10n.text(QStringLiteral("Watch how-to videos"), QStringLiteral("Tazama video za maelekezo"));
    button_->setToolTip(label);
    button_->setAccessibleName(label);
    const QString hideLabel = l10n.text(QStringLiteral("Hide"), QStringLiteral("Ficha"));
    badge_->setAccessibleName(hideLabel);
  });

  watchNotifier(container_.read(tutorialButtonVisibleProvider), this, [this] { refresh(); });
  watchNotifier(visibleTabName_, this, [this] { refresh(); });
  refresh();
}

TutorialFab::TutorialFab(ProviderContainer& container, QWidget* parent)
    : TutorialFab(container, container.read(visibleTabNameProvider), parent) {}

QSize TutorialFab::sizeHint() const { return {buttonSize + badgeOverhang, buttonSize + badgeOverhang}; }

void TutorialFab::setSteppedAside(bool aside) {
  // Calling this again with the same value changes nothing.
  if (aside == steppedAside_) return;
  steppedAside_ = aside;
  button_->setVisible(!aside);
  badge_->setVisible(!aside);
  // Clicks go through the empty corner to the rows below it.
  setAttribute(Qt::WA_TransparentForMouseEvents, aside);
}

void TutorialFab::refresh() {
  // When the button is switched off, refresh returns before the video provider is read, so no list
  // is fetched.
  if (!container_.read(tutorialButtonVisibleProvider).state()) {
    setVisible(false);
    return;
  }
  // Read only while the button is wanted: this first read is what fetches the list.
  auto& videos = container_.read(tutorialVideosForTabProvider, visibleTabName_.value());
  // watchedTabs_ makes sure each tab's notifier is watched only once. Without it, every refresh
  // would add another connection for the same tab.
  if (watchedTabs_.insert(&videos).second) watchNotifier(videos, this, [this] { refresh(); });
  const AsyncValue<TutorialVideoList>& state = videos.state();
  const bool shown = state.hasValue() && !state.value->isEmpty();
  setVisible(shown);
  // raise keeps the floating widget above sibling widgets that were added after it.
  if (shown) raise();
}

void TutorialFab::openVideos() {
  // The sheet opens for the tab that is visible at the moment of the click, and is run without
  // waiting for it to close.
  detach(TutorialVideosSheet::show(this, container_, visibleTabName_.value()), QStringLiteral("how-to videos sheet"));
}
