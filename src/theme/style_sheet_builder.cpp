#include "theme/style_sheet_builder.h"

#include <QStyle>

#include <utility>

#include "theme/app_theme.h"
#include "theme/app_typography.h"
#include "theme/field_metrics.h"

namespace {
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString rgba(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return rgba(c);
}

// A layer of `over` at `alpha` on `base`, as state overlays (hover, press) are drawn.
QColor blend(const QColor& base, const QColor& over, double alpha) {
  return QColor::fromRgbF(static_cast<float>(base.redF() + (over.redF() - base.redF()) * alpha),
                          static_cast<float>(base.greenF() + (over.greenF() - base.greenF()) * alpha),
                          static_cast<float>(base.blueF() + (over.blueF() - base.blueF()) * alpha));
}

// QLineEdit's own gap between its contents rectangle and its text.
constexpr int kLineEditTextGap = 2;

void repolish(QWidget* w) {
  // A widget not polished yet reads its properties when it is (at the latest when shown): polishing
  // it now as well would run the style sheet over it twice.
  if (!w->testAttribute(Qt::WA_WState_Polished)) return;
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

const std::pair<const char*, AppTextStyle (*)()> kTextStyles[] = {
    {"displayLarge", &AppTypography::displayLarge},     {"displayMedium", &AppTypography::displayMedium},
    {"displaySmall", &AppTypography::displaySmall},     {"headlineLarge", &AppTypography::headlineLarge},
    {"headlineMedium", &AppTypography::headlineMedium}, {"headlineSmall", &AppTypography::headlineSmall},
    {"titleLarge", &AppTypography::titleLarge},         {"titleMedium", &AppTypography::titleMedium},
    {"titleSmall", &AppTypography::titleSmall},         {"bodyLarge", &AppTypography::bodyLarge},
    {"bodyMedium", &AppTypography::bodyMedium},         {"bodySmall", &AppTypography::bodySmall},
    {"labelLarge", &AppTypography::labelLarge},         {"labelMedium", &AppTypography::labelMedium},
    {"labelSmall", &AppTypography::labelSmall},
};

// Text styles of single screens that the type scale has no step for: sheet and card titles,
// sync cards, notification titles, stock pills. Their rules carry the letter spacing as well, so
// these labels keep the spacing given here instead of taking the application font's.
const std::pair<const char*, AppTextStyle> kScreenTextStyles[] = {
    {"sheetTitle", {18, 700, 0, 1.3}},       // the sign-out sheet's title
    {"dialogTitle", {16, 700, 0, 1.3}},      // the conflict sheet's title
    {"itemTitle", {15, 500, 0.1, 1.4}},      // a read notification's title
    {"itemTitleUnread", {15, 700, 0.1, 1.4}},  // an unread one's
    {"rowTitle", {14, 600, 0, 1.3}},         // a sync card's record, a conflict option's title
    {"note", {13, 400, 0, 1.4}},             // warnings and subtitles in sheets
    {"detail", {12, 400, 0, 1.3}},           // an endpoint, an option's description
    {"detailSmall", {11, 400, 0, 1.3}},      // a sync card's age
    {"pill", {12, 600, 0.5, 1.33}},          // the stock pill
};
}  // namespace

StyleSheetBuilder::StyleSheetBuilder(AppColorScheme colors, QColor background, AppSemanticColors semantic)
    : c_(colors), background_(background), s_(std::move(semantic)) {}

QString StyleSheetBuilder::build() const {
  const auto& c = c_;
  QString q;
  auto rule = [&q](const QString& selector, const QString& body) { q += selector + " {" + body + "}\n"; };

  const QString label = QStringLiteral("font-size: 14px; font-weight: 600;");
  rule("QMainWindow, QStackedWidget#page", "background: " + rgba(background_) + ";");
  rule("QDialog", "background: " + rgba(c.surface) + ";");

  // Filled button: 52 px high. Every button keeps a 2 px border (transparent until it has the
  // focus, see the end) so the focus ring changes no size.
  rule("QPushButton",
       "background: " + rgba(c.primary) + "; color: " + rgba(c.onPrimary) +
           "; border: 2px solid transparent; border-radius: 10px; padding: 12px 22px; min-height: 24px; " + label);
  rule("QPushButton:hover", "background: " + rgba(blend(c.primary, c.onPrimary, 0.08)) + ";");
  rule("QPushButton:pressed", "background: " + rgba(blend(c.primary, c.onPrimary, 0.12)) + ";");
  rule("QPushButton:disabled", "background: " + rgba(c.onSurface, 0.12) + "; color: " + rgba(c.onSurface, 0.38) + ";");
  rule("QPushButton:focus", "outline: none;");
  // Outlined button.
  rule("QPushButton[variant=\"outlined\"]", "background: transparent; color: " + rgba(c.primary) +
                                                "; border: 1px solid " + rgba(c.primary) + "; padding: 13px 23px;");
  rule("QPushButton[variant=\"outlined\"]:hover", "background: " + rgba(c.primary, 0.08) + ";");
  rule("QPushButton[variant=\"outlined\"]:pressed", "background: " + rgba(c.primary, 0.12) + ";");
  rule("QPushButton[variant=\"outlined\"]:disabled", "background: transparent; color: " + rgba(c.onSurface, 0.38) +
                                                         "; border-color: " + rgba(c.onSurface, 0.12) + ";");
  // Text button: lower than the filled one, but never below one line of its label, or a layout
  // short of room (a form in a scroll area) squeezes the label out of sight.
  rule("QPushButton[variant=\"text\"]",
       "background: transparent; color: " + rgba(c.primary) + "; padding: 10px 14px; min-height: 18px;");
  rule("QPushButton[variant=\"text\"]:hover", "background: " + rgba(c.primary, 0.08) + ";");
  rule("QPushButton[variant=\"text\"]:pressed", "background: " + rgba(c.primary, 0.12) + ";");
  rule("QPushButton[variant=\"text\"]:disabled", "background: transparent; color: " + rgba(c.onSurface, 0.38) + ";");
  // A line that waits (a resend countdown) is read while it cannot be pressed: muted, not faded.
  rule("QPushButton[variant=\"text\"][tone=\"muted\"]:disabled",
       "color: " + rgba(readableOnSurfaces(c, background_, c.onSurfaceVariant)) + ";");
  // Floating action button.
  rule("QPushButton[variant=\"fab\"]", "border-radius: 12px; padding: 14px; min-width: 24px; min-height: 24px;");
  // Chip.
  rule("QPushButton[variant=\"chip\"]",
       "background: " + rgba(c.surfaceContainerHighest) + "; color: " + rgba(c.onSurface) + "; border: 1px solid " +
           rgba(c.outlineVariant) +
           "; border-radius: 12px; padding: 4px 12px; min-height: 24px; font-size: 12px; font-weight: 500;");
  rule("QPushButton[variant=\"chip\"]:hover",
       "background: " + rgba(blend(c.surfaceContainerHighest, c.onSurface, 0.08)) + ";");
  rule("QPushButton[variant=\"chip\"]:checked",
       "background: " + rgba(c.primaryContainer) + "; color: " + rgba(c.onPrimaryContainer) + ";");
  rule("QToolButton",
       "background: transparent; border: 2px solid transparent; border-radius: 10px; padding: 4px; color: " +
           rgba(c.onSurfaceVariant) + ";");
  rule("QToolButton:hover", "background: " + rgba(c.onSurface, 0.08) + ";");

  // Keyboard focus is ringed in the text colour, never in the error red (the primary colour is
  // that red too): a focused field must not look like a field in error.
  const QString ring = rgba(c.onSurface);

  // Text fields: filled, no line when idle, a 2 px ring when focused; an error is a 1 px red
  // outline at rest (2 px while focused) and always comes with its message under the field.
  const QString fields =
      QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QComboBox");
  rule(fields, "background: " + rgba(c.surfaceContainerHighest) + "; color: " + rgba(c.onSurface) +
                   "; border: 2px solid transparent; border-radius: 12px; padding: 14px; font-size: 16px; "
                   "selection-background-color: " +
                   rgba(c.primary, 0.35) + "; selection-color: " + rgba(c.onSurface) + ";");
  rule(
      "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, "
      "QDateEdit:focus, QTimeEdit:focus, QComboBox:focus",
      "border: 2px solid " + ring + ";");
  rule(
      "QLineEdit[error=\"true\"], QPlainTextEdit[error=\"true\"], QTextEdit[error=\"true\"], QComboBox[error=\"true\"]",
      "border: 1px solid " + rgba(c.error) + "; padding: 15px;");
  rule(
      "QLineEdit[error=\"true\"]:focus, QPlainTextEdit[error=\"true\"]:focus, QTextEdit[error=\"true\"]:focus, "
      "QComboBox[error=\"true\"]:focus",
      "border: 2px solid " + rgba(c.error) + "; padding: 14px;");
  rule("QLineEdit:disabled, QComboBox:disabled", "color: " + rgba(c.onSurface, 0.38) + ";");
  // A picker's choices drop down under it as one list, as many as it holds up to its visible
  // count: the style's own popup laid the current choice over the box and showed one and a half
  // of three between scroll arrows.
  rule("QComboBox", "combobox-popup: 0;");
  rule("QComboBox::drop-down", "border: none; background: transparent; width: 32px;");
  rule("QComboBox::down-arrow",
       QStringLiteral("image: url(:/theme/images/expand_more_%1.svg); width: 20px; height: 20px;")
           .arg(c.isDark() ? "dark" : "light"));
  // A plain picker sits on a row without a frame; focused, it shows the fields' ring in the room a
  // clear border keeps for it.
  rule("QComboBox[variant=\"plain\"]",
       "background: transparent; border: 2px solid transparent; border-radius: 8px; padding: 4px 6px; "
       "font-size: 14px;");
  rule("QComboBox[variant=\"plain\"]:focus", "border: 2px solid " + ring + ";");
  rule("QLineEdit[variant=\"gridCell\"], QComboBox[variant=\"gridCell\"]",
       "background: transparent; border: 2px solid transparent; border-radius: 6px; padding: 4px 6px; font-size: 12px;");
  rule("QPushButton[variant=\"gridCell\"]",
       "background: transparent; border: 2px solid transparent; border-radius: 6px; padding: 4px 6px; "
       "font-size: 12px; text-align: left; color: " + rgba(c.onSurface) + ";");
  rule("QPushButton[variant=\"gridCell\"][tone=\"muted\"]", "color: " + rgba(c.onSurfaceVariant) + ";");
  rule("QLineEdit[variant=\"gridCell\"]:focus, QComboBox[variant=\"gridCell\"]:focus, "
       "QPushButton[variant=\"gridCell\"]:focus",
       "border: 2px solid " + ring + ";");
  rule("QComboBox QAbstractItemView",
       "background: " + rgba(c.surfaceContainer) + "; color: " + rgba(c.onSurface) + "; border: 1px solid " +
           rgba(c.outlineVariant) + "; selection-background-color: " + rgba(c.primaryContainer) +
           "; selection-color: " + rgba(c.onPrimaryContainer) + "; outline: none; padding: 4px;");

  // Check boxes: the native frame follows the palette and vanished on the dark surface. The empty
  // box is outlined in the muted text colour (3:1 or more on every surface), a ticked one filled.
  // A focused box is ringed with its label, as a focused button is: a change of the box's edge
  // alone barely showed on the dark surface.
  rule("QCheckBox", "color: " + rgba(c.onSurface) +
                        "; spacing: 10px; border: 2px solid transparent; border-radius: 6px; padding: 2px 6px 2px 4px; "
                        "outline: none;");
  rule("QCheckBox:focus", "border-color: " + ring + ";");
  rule("QCheckBox::indicator", "width: 16px; height: 16px; border: 2px solid " + rgba(c.onSurfaceVariant) +
                                   "; border-radius: 4px; background: transparent;");
  rule("QCheckBox::indicator:checked",
       QStringLiteral("background: %1; border-color: %1; image: url(:/theme/images/check_%2.svg);")
           .arg(rgba(c.primary), c.isDark() ? "dark" : "light"));
  rule("QCheckBox::indicator:focus", "border-color: " + ring + ";");
  rule("QCheckBox::indicator:checked:focus", "border-color: " + ring + ";");
  rule("QCheckBox::indicator:disabled", "border-color: " + rgba(c.onSurface, 0.38) + ";");
  rule("QCheckBox::indicator:checked:disabled", "background: " + rgba(c.onSurface, 0.38) + ";");

  // Containers.
  rule("QFrame[variant=\"card\"]", "background: " + rgba(c.surfaceContainerLow) + "; border: 1px solid " +
                                       rgba(c.outlineVariant) + "; border-radius: 12px;");
  rule("QFrame[variant=\"divider\"]",
       "background: " + rgba(c.outlineVariant) + "; border: none; min-height: 1px; max-height: 1px;");
  rule("QFrame[variant=\"appBar\"], QToolBar",
       "background: " + rgba(c.surface) + "; color: " + rgba(c.onSurface) + "; border: none;");
  rule("QFrame[variant=\"sheet\"]", "background: " + rgba(c.surface) +
                                        "; border-top-left-radius: 16px; border-top-right-radius: 16px; border: none;");

  // Lists, tabs, progress, menus, tooltips, scroll bars.
  rule("QListView, QTreeView, QTableView",
       "background: " + rgba(c.surface) + "; color: " + rgba(c.onSurface) + "; border: none; outline: none;");
  rule("QListView::item", "padding: 8px 16px; min-height: 24px;");
  // Its cards stand on the page, which also shows below the last one.
  rule("QListView[variant=\"cardList\"]", "background: transparent;");
  rule("QListView::item:selected",
       "background: " + rgba(c.primaryContainer) + "; color: " + rgba(c.onPrimaryContainer) + ";");
  rule("QHeaderView::section", "background: " + rgba(c.surfaceContainer) + "; color: " + rgba(c.onSurfaceVariant) +
                                   "; border: none; border-bottom: 1px solid " + rgba(c.outlineVariant) +
                                   "; padding: 8px; font-weight: 600;");
  rule("QTabWidget::pane", "border: none;");
  rule("QTabBar::tab", "background: transparent; color: " + rgba(c.onSurfaceVariant) +
                           "; padding: 12px 16px; border: none; border-bottom: 1px solid " + rgba(c.outlineVariant) +
                           "; " + label);
  rule("QTabBar::tab:selected", "color: " + rgba(c.primary) + "; border-bottom: 2px solid " + rgba(c.primary) + ";");
  rule("QTabBar:focus", "outline: none;");
  rule("QProgressBar", "background: " + rgba(c.outlineVariant) +
                           "; border: none; border-radius: 2px; max-height: 4px; min-height: 4px; color: transparent;");
  rule("QProgressBar::chunk", "background: " + rgba(c.primary) + "; border-radius: 2px;");
  // A menu's text colour comes from the palette (onSurface), so one entry may take another
  // (a destructive one, see ActionMenu).
  rule("QMenu", "background: " + rgba(c.surfaceContainer) + "; border: 1px solid " +
                    rgba(c.outlineVariant) + "; border-radius: 8px; padding: 4px;");
  rule("QMenu::item", "padding: 8px 16px; border-radius: 6px;");
  rule("QMenu::item:selected", "background: " + rgba(c.onSurface, 0.08) + ";");
  rule("QToolTip", "background: " + rgba(c.inverseSurface()) + "; color: " + rgba(c.onInverseSurface()) +
                       "; border: none; padding: 6px 8px;");
  rule("QScrollBar:vertical", "background: transparent; width: 10px; margin: 2px;");
  rule("QScrollBar:horizontal", "background: transparent; height: 10px; margin: 2px;");
  rule("QScrollBar::handle",
       "background: " + rgba(c.outline, 0.6) + "; border-radius: 3px; min-height: 24px; min-width: 24px;");
  rule("QScrollBar::add-line, QScrollBar::sub-line", "width: 0px; height: 0px;");
  rule("QScrollBar::add-page, QScrollBar::sub-page", "background: transparent;");
  // Month calendars: the navigation bar on the surface, month and year as text buttons.
  rule("QCalendarWidget QWidget#qt_calendar_navigationbar",
       "background: " + rgba(c.surface) + "; border-bottom: 1px solid " + rgba(c.outlineVariant) + ";");
  rule("QCalendarWidget QToolButton", "color: " + rgba(c.onSurface) + "; background: transparent; border: none; " +
                                          label + " padding: 6px 10px; border-radius: 8px;");
  rule("QCalendarWidget QToolButton:hover", "background: " + rgba(c.onSurface, 0.08) + ";");
  rule("QCalendarWidget QToolButton::menu-indicator", "image: none; width: 0px;");
  rule("QCalendarWidget QSpinBox", "color: " + rgba(c.onSurface) + "; background: " + rgba(c.surface) + ";");
  rule("QCalendarWidget QAbstractItemView:enabled",
       "color: " + rgba(c.onSurface) + "; background: " + rgba(c.surface) + "; selection-background-color: " +
           rgba(c.primary) + "; selection-color: " + rgba(c.onPrimary) + "; outline: none;");
  rule("QCalendarWidget QAbstractItemView:disabled", "color: " + rgba(c.onSurface, 0.38) + ";");
  rule("QScrollArea", "background: transparent; border: none;");
  rule("QScrollArea > QWidget > QWidget", "background: transparent;");

  // Text styles and tones for labels.
  for (const auto& [name, style] : kTextStyles) {
    const AppTextStyle s = style();
    rule(QStringLiteral("[textStyle=\"%1\"]").arg(QLatin1String(name)),
         QStringLiteral("font-size: %1px; font-weight: %2;").arg(s.size).arg(s.weight));
  }
  for (const auto& [name, s] : kScreenTextStyles)
    rule(QStringLiteral("[textStyle=\"%1\"]").arg(QLatin1String(name)),
         QStringLiteral("font-size: %1px; font-weight: %2; letter-spacing: %3px;")
             .arg(s.size)
             .arg(s.weight)
             .arg(s.letterSpacing));
  // Plain labels take their colour from the palette (onSurface), so a widget may still colour
  // one through its palette; a tone set with setTextTone wins.
  rule("QLabel[tone=\"muted\"]", "color: " + rgba(c.onSurfaceVariant) + ";");
  // Status tones are fills first; as text they take their shade that reads on every surface.
  const auto text = [&](const QColor& tone) { return rgba(readableOnSurfaces(c, background_, tone)); };
  rule("QLabel[tone=\"primary\"]", "color: " + text(c.primary) + ";");
  rule("QLabel[tone=\"error\"]", "color: " + text(c.error) + ";");
  rule("QLabel[tone=\"success\"]", "color: " + text(s_.success) + ";");
  rule("QLabel[tone=\"warning\"]", "color: " + text(s_.warning) + ";");
  rule("QLabel[tone=\"info\"]", "color: " + text(s_.info) + ";");
  rule("QLabel[tone=\"onImage\"]", "color: white;");
  rule("QLabel[tone=\"onImageFaint\"]", "color: rgba(255,255,255,0.7);");
  rule("QLabel[tone=\"ink\"]", "color: #1a1a1a;");
  rule("QLabel[tone=\"onPrimary\"]", "color: " + rgba(c.onPrimary) + ";");
  rule("QLabel[tone=\"onWarningContainer\"]", "color: " + rgba(s_.onWarningContainer) + ";");
  rule("QLabel[tone=\"done\"]", "color: " + rgba(c.onSurfaceVariant) + "; text-decoration: line-through;");

  // The start-up, intro and sign-in screens. These come last: at equal specificity the later
  // rule wins, so a variant keeps its colours over the generic hover, pressed and disabled looks.
  rule("QLineEdit[variant=\"outlined\"]",
       "border: 1px solid " + rgba(c.outlineVariant) + "; border-radius: 12px; padding: 0px 12px; min-height: 46px;");
  rule("QLineEdit[variant=\"outlined\"]:focus", "border: 2px solid " + ring + ";");
  // A field's error outline stays over the outlined look, in the outlined field's own size (the
  // generic error padding grew a focused field from 46 to 77 px): an error polishes the field
  // anew, so the thicker focused outline takes its pixel from inside.
  rule("QLineEdit[variant=\"outlined\"][error=\"true\"]",
       "border: 1px solid " + rgba(c.error) + "; padding: 0px 12px;");
  rule("QLineEdit[variant=\"outlined\"][error=\"true\"]:focus",
       "border: 2px solid " + rgba(c.error) + "; padding: 0px 11px; min-height: 44px;");
  // A field that leads with an icon (addFieldLeadingIcon) starts its text in the fields' value
  // column whatever its border: the generic look's clear 2 px, the outlined 1 px at rest and in
  // error, and 2 px with the focus.
  const auto lineTextAfter = [](int border) {
    return QStringLiteral("padding-left: %1px;").arg(FieldMetrics::valueInset - border - kLineEditTextGap);
  };
  rule("QLineEdit[leadingIcon=\"true\"]", lineTextAfter(2));
  rule("QLineEdit[leadingIcon=\"true\"][error=\"true\"]", lineTextAfter(1));
  rule("QLineEdit[leadingIcon=\"true\"][error=\"true\"]:focus", lineTextAfter(2));
  rule("QLineEdit[variant=\"outlined\"][leadingIcon=\"true\"]", lineTextAfter(1));
  rule("QLineEdit[variant=\"outlined\"][leadingIcon=\"true\"]:focus", lineTextAfter(2));
  // The main buttons are the filled button in a heavier weight.
  rule("QPushButton[variant=\"prominent\"]", "font-weight: 700;");
  rule("QPushButton[variant=\"prominentCompact\"]",
       "font-weight: 700; padding: 0px 18px; min-height: 44px; max-height: 44px;");
  rule("QPushButton[variant=\"appBarFilled\"]", "padding: 0px 16px; min-height: 40px; max-height: 40px;");
  rule("QPushButton[variant=\"link\"]",
       "background: transparent; color: " + rgba(c.primary) + "; font-weight: 600; padding: 2px; border-radius: 6px;");
  rule("QPushButton[variant=\"link\"]:disabled", "color: " + rgba(c.onSurfaceVariant) + ";");
  rule("QPushButton[variant=\"segment\"]",
       "background: transparent; color: " + rgba(c.onSurfaceVariant) + "; border-radius: 9px;");
  rule("QPushButton[variant=\"segmentSelected\"]",
       "background: " + rgba(c.primary) + "; color: " + rgba(c.onPrimary) + "; border-radius: 9px; font-weight: 600;");
  // Over a photograph: white on the picture whatever the theme.
  rule("QPushButton[variant=\"onImage\"]",
       "background: rgba(255,255,255,0.12); color: white; border: 1px solid rgba(255,255,255,0.5); padding: 13px 23px;"
       " font-weight: 700;");
  rule("QPushButton[variant=\"onImageText\"]",
       "color: white; background: transparent; font-weight: 600; padding: 4px 10px; min-height: 0px;");
  rule("QLabel[variant=\"heroSubtitle\"]", "color: rgba(255,255,255,0.85); font-size: 15px;");
  rule("QFrame[variant=\"brandPill\"]", "background: rgba(255,255,255,0.92); border-radius: 18px;");
  rule("QFrame[variant=\"panel\"]", "background: " + rgba(c.surface) + "; border-radius: 24px;");
  rule("QFrame[variant=\"outlinedBox\"]", "border: 1px solid " + rgba(c.outlineVariant) + "; border-radius: 12px;");
  rule("QToolButton[variant=\"outlined\"]",
       "border: 1px solid " + rgba(c.outlineVariant) + "; border-radius: 12px; font-size: 18px;");
  rule("QToolButton[variant=\"appBarBack\"]", "font-size: 20px; padding: 4px 8px;");
  rule("QFrame[variant=\"dragHandle\"]", "background: " + rgba(c.outlineVariant) + "; border-radius: 2px;");
  rule("QLabel[variant=\"halo\"]", "background: " + rgba(c.primary, 30 / 255.0) + "; border-radius: 32px;");
  rule("QLabel[variant=\"kicker\"]", "color: " + rgba(c.primary) + "; background: " + rgba(c.primary, 30 / 255.0) +
                                         "; border-radius: 10px; padding: 3px 10px; font-weight: 700;");

  // Smaller pieces of the home, shell, sync and sheet widgets; last, so they keep their looks over
  // the generic hover, pressed, focus and disabled rules.
  rule("QMenu[variant=\"menuWithIcons\"]::item", "min-height: 32px; padding: 8px 16px 8px 8px;");
  rule("QPushButton[variant=\"aiSuggest\"]", "background: " + rgba(c.primaryContainer, 0.6) +
                                                 "; color: " + rgba(c.primary) +
                                                 "; border-radius: 14px; padding: 2px 10px; min-height: 20px;");
  const auto sheetAction = [&](const char* name, const QColor& color) {
    const QString selector = QStringLiteral("QPushButton[variant=\"%1\"]").arg(QLatin1String(name));
    rule(selector, "color: " + rgba(color) + "; background: transparent; padding: 8px 10px; border-radius: 20px;");
    rule(selector + ":hover", "background: " + rgba(color, 20 / 255.0) + ";");
  };
  sheetAction(Variant::sheetAction, c.primary);
  sheetAction(Variant::sheetActionDestructive, c.error);
  rule("QPushButton[variant=\"sheetActionDanger\"]", "color: " + rgba(c.onError) + "; background: " + rgba(c.error) +
                                                      "; padding: 8px 16px; border-radius: 20px; min-height: 24px;");
  rule("QPushButton[variant=\"sheetActionDanger\"]:hover", "background: " + rgba(blend(c.error, c.onError, 0.08)) + ";");
  rule("QPushButton[variant=\"sheetActionDanger\"]:pressed", "background: " + rgba(blend(c.error, c.onError, 0.12)) + ";");
  rule("QPushButton[variant=\"sheetActionSafe\"]", "color: " + rgba(c.onSurface) +
                                                    "; background: transparent; border: 1px solid " + rgba(c.outline) +
                                                    "; padding: 9px 17px; border-radius: 20px; min-height: 24px;");
  rule("QPushButton[variant=\"sheetActionSafe\"]:hover", "background: " + rgba(c.onSurface, 0.08) + ";");
  rule("QPushButton[variant=\"sheetActionPrimary\"]", "color: " + rgba(c.onPrimary) + "; background: " +
                                                       rgba(c.primary) +
                                                       "; padding: 8px 16px; border-radius: 20px; min-height: 24px;");
  rule("QPushButton[variant=\"sheetActionPrimary\"]:hover",
       "background: " + rgba(blend(c.primary, c.onPrimary, 0.08)) + ";");
  rule("QPushButton[variant=\"sheetActionPrimary\"]:pressed",
       "background: " + rgba(blend(c.primary, c.onPrimary, 0.12)) + ";");
  rule("QLineEdit[variant=\"searchField\"]", "border: 1px solid " + rgba(c.outline) +
                                                 "; border-radius: 8px; padding: 10px 8px; background: " +
                                                 rgba(c.surface) + "; color: " + rgba(c.onSurface) + ";");
  rule("QLineEdit[variant=\"searchField\"]:focus", "border: 2px solid " + ring + ";");
  rule("QListWidget[variant=\"searchResults\"]",
       "background: " + rgba(c.surface) + "; color: " + rgba(c.onSurface) + "; border: none;");
  rule("QListWidget[variant=\"searchResults\"]::item",
       "padding-top: 14px; padding-bottom: 14px; padding-left: 16px; padding-right: 16px; border: none;");
  rule("QListWidget[variant=\"searchResults\"]::item:hover", "background: " + rgba(c.surfaceContainerHigh) + ";");
  rule("QListWidget[variant=\"searchResults\"]::item:selected",
       "background: " + rgba(c.primaryContainer) + "; color: " + rgba(c.onPrimaryContainer) + ";");
  // A field that opens a picker (a time, a date): neutral like a field at rest, not a red button.
  rule("QPushButton[variant=\"fieldButton\"]", "background: transparent; color: " + rgba(c.onSurface) +
                                                   "; border: 1px solid " + rgba(c.outline) +
                                                   "; border-radius: 12px; padding: 13px 13px; text-align: left; "
                                                   "font-size: 16px; font-weight: 400;");
  rule("QPushButton[variant=\"fieldButton\"]:hover", "background: " + rgba(c.onSurface, 0.04) + ";");
  rule("QPushButton[variant=\"fieldButton\"]:pressed", "background: " + rgba(c.onSurface, 0.08) + ";");
  // Round buttons in a status colour (sync errors): filled, or as text.
  const auto toneFilled = [&](const char* name, const QColor& tone, const QColor& label) {
    const QString selector = QStringLiteral("QPushButton[variant=\"%1\"]").arg(QLatin1String(name));
    rule(selector, "background: " + rgba(tone) + "; color: " + rgba(label) +
                       "; border-radius: 18px; padding: 6px 14px; min-height: 20px; font-weight: 600;");
    rule(selector + ":hover", "background: " + rgba(tone.darker(110)) + ";");
    rule(selector + ":disabled", "background: " + rgba(tone, tone.alphaF() * 0.38) + ";");
  };
  const auto toneText = [&](const char* name, const QColor& tone) {
    const QString selector = QStringLiteral("QPushButton[variant=\"%1\"]").arg(QLatin1String(name));
    rule(selector, "background: transparent; color: " + rgba(tone) +
                       "; border-radius: 18px; padding: 6px 10px; min-height: 20px; font-weight: 600;");
    rule(selector + ":hover", "background: " + rgba(tone, tone.alphaF() * 0.08) + ";");
  };
  toneFilled(Variant::toneFilledPrimary, c.primary, c.onPrimary);
  toneFilled(Variant::toneFilledWarning, s_.warning, s_.onWarning);
  toneText(Variant::toneTextPrimary, c.primary);
  toneText(Variant::toneTextError, c.error);

  // Keyboard focus: a ring on every button, drawn in the border each one keeps for it. Last, so
  // it wins over every variant; the ones with a line of their own thicken it instead.
  rule("QPushButton:focus, QToolButton:focus", "border-color: " + ring + ";");
  rule("QPushButton[variant=\"outlined\"]:focus", "border: 2px solid " + ring + "; padding: 12px 22px;");
  rule("QPushButton[variant=\"chip\"]:focus", "border: 2px solid " + ring + "; padding: 3px 11px;");
  rule("QPushButton[variant=\"fieldButton\"]:focus", "border: 2px solid " + ring + "; padding: 12px 12px;");
  rule("QPushButton[variant=\"sheetActionSafe\"]:focus", "border: 2px solid " + ring + "; padding: 8px 16px;");
  rule("QPushButton[variant=\"sheetActionPrimary\"]:focus", "border: 2px solid " + ring + "; padding: 6px 14px;");
  rule("QToolButton[variant=\"outlined\"]:focus", "border: 2px solid " + ring + ";");
  // The current tab of a focused tab bar (the catalog's segments) carries the ring too.
  rule("QTabBar::tab:selected:focus", "border: 2px solid " + ring + "; border-radius: 8px; padding: 10px 14px 12px 14px;");
  rule("QPushButton[variant=\"onImage\"]:focus", "border: 2px solid white; padding: 12px 22px;");
  rule("QPushButton[variant=\"onImageText\"]:focus", "border-color: white;");
  // A button drawn as a field that leads with an icon starts its label in the fields' value column,
  // with its 1 px line at rest and its 2 px ring with the focus.
  const auto buttonTextAfter = [](int border) {
    return QStringLiteral("padding-left: %1px;").arg(FieldMetrics::valueInset - border);
  };
  rule("QPushButton[variant=\"fieldButton\"][leadingIcon=\"true\"]", buttonTextAfter(1));
  rule("QPushButton[variant=\"fieldButton\"][leadingIcon=\"true\"]:focus", buttonTextAfter(2));
  return q;
}

void setVariant(QWidget* w, const char* variant) {
  w->setProperty("variant", QString::fromLatin1(variant));
  repolish(w);
}

void setTextStyle(QWidget* w, const char* styleName) {
  w->setProperty("textStyle", QString::fromLatin1(styleName));
  repolish(w);
}

void setTextTone(QWidget* w, const char* tone) {
  w->setProperty("tone", QString::fromLatin1(tone));
  repolish(w);
}

void setLeadingIconRoom(QWidget* w, bool room) {
  w->setProperty("leadingIcon", room);
  repolish(w);
}

void setFieldError(QWidget* w, bool error) {
  w->setProperty("error", error);
  repolish(w);
}
