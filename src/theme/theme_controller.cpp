#include "theme/theme_controller.h"

#include <QApplication>
#include <QWidget>

#include "theme/app_fonts.h"
#include "theme/app_style.h"
#include "platform/provider_container.h"
#include "theme/app_typography.h"
#include "widgets/buttons_focus_by_keyboard.h"
#include "widgets/enter_presses_buttons.h"
#include "widgets/keyboard_reveals_focus.h"
#include "widgets/scroll_bars_keep_focus.h"
#include "widgets/motion/cross_fade.h"
#include "widgets/motion/motion.h"

namespace {
AppThemeData& current() {
  static AppThemeData theme = AppTheme::lightTheme();
  return theme;
}
// Calls its function when the application's palette, which a theme change replaces, reaches
// the widget it watches.
class ThemeFollower : public QObject {
 public:
  ThemeFollower(QWidget* owner, std::function<void()> apply) : QObject(owner), apply_(std::move(apply)) {
    owner->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange) apply_();
    return false;
  }

 private:
  std::function<void()> apply_;
};
}  // namespace

void followTheme(QWidget* owner, std::function<void()> apply) {
  apply();
  new ThemeFollower(owner, std::move(apply));
}

// The theme's images live in a static library; make sure its resources are registered.
// (Q_INIT_RESOURCE must be used at global namespace scope.)
static void initThemeResources() {
  static const bool done = [] {
    Q_INIT_RESOURCE(theme);
    return true;
  }();
  (void)done;
}

void applyAppTheme(const AppThemeData& theme) {
  initThemeResources();
  AppFonts::load();
  current() = theme;
  if (!qApp) return;
  // Once, and before the palette: a new style starts from its own palette.
  static const bool styled = [] {
    QApplication::setStyle(new AppStyle);
    return true;
  }();
  (void)styled;
  QApplication::setFont(AppTypography::bodyMedium().font());
  QApplication::setPalette(theme.palette);
  qApp->setStyleSheet(theme.styleSheet);
  // Part of the one look and feel of buttons: Enter presses the focused one, as Space does.
  installEnterPressesButtons(qApp);
  // ... and the ring marks where the keyboard is, not the last button the mouse pressed.
  installButtonsFocusByKeyboard(qApp);
  // ... and Tab brings what it reaches into view from anywhere.
  installKeyboardRevealsFocus(qApp);
  // ... and a press on a scroll bar leaves it where it is.
  installScrollBarsKeepFocus(qApp);
}

const AppThemeData& currentAppTheme() { return current(); }

const AppColorScheme& colors(const QWidget*) { return current().colors; }
const AppSemanticColors& semanticColors(const QWidget*) { return current().semanticColors; }
QColor appBackground(const QWidget*) { return current().background; }
QColor readableText(const QWidget*, const QColor& tone) { return current().readableText(tone); }
const ChartPalette& chartColors(const QWidget*) { return chartPalette(current().colors.brightness); }

ThemeController::ThemeController(ThemeModeNotifier& mode, SystemAppearance& system, QObject* parent)
    : QObject(parent), mode_(&mode), system_(&system) {
  watchNotifier(mode, this, [this] { update(true); });
  connect(&system, &SystemAppearance::changed, this, [this] { update(true); });
  update(false);
}

Brightness ThemeController::resolve(ThemeMode mode, bool systemDark) {
  switch (mode) {
    case ThemeMode::light:
      return Brightness::light;
    case ThemeMode::dark:
      return Brightness::dark;
    case ThemeMode::system:
      break;
  }
  return systemDark ? Brightness::dark : Brightness::light;
}

void ThemeController::update(bool animate) {
  if (!mode_ || !system_) return;
  const Brightness next = resolve(mode_->state(), system_->isDark());
  if (applied_ && next == brightness_) return;
  applied_ = true;
  brightness_ = next;
  if (animate) {
    // The old look fades out over the new one rather than switching in one frame.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      const Qt::WindowType type = w->windowType();
      if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip) CrossFade::over(w, Motion::themeChange);
    }
  }
  applyAppTheme(AppTheme::forBrightness(next));
  emit themeChanged();
}
