// Colours that must read in both themes, measured with the theme's contrast function on what the
// real widgets draw: check boxes and switches in every state against the surface they sit on,
// status texts on the page, the status pills and marks of the staff, audit and agent screens, and
// the focus of the controls that draw their own.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "screens/agent/agent_parts.h"
#include "screens/home/action_tile.h"
#include "screens/audit/audit_widgets.h"
#include "screens/sales/tint_button.h"
#include "screens/staff/staff_card_delegate.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/language_toggle.h"
#include "widgets/motion/motion.h"
#include "widgets/option_card.h"
#include "widgets/registration/otp_input.h"
#include "widgets/registration/otp_resend_timer.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

namespace {

void applyTheme(bool dark) { applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme()); }

// The pixel of `image` inside `area` that stands out most from `fill`, as a ratio.
double strongestRatio(const QImage& image, const QRect& area, const QColor& fill) {
  double best = 1.0;
  for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
      best = std::max(best, contrastRatio(image.pixelColor(x, y), fill));
  return best;
}

// A window painted in `fill` holding `child` at 10,10; answers the child's picture, cut from the
// window's so that what shows through it is the fill.
QImage onFill(QWidget& window, QWidget* child, const QColor& fill) {
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, fill);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  child->setParent(&window);
  child->move(10, 10);
  child->resize(child->sizeHint().expandedTo(QSize(24, 24)));
  window.resize(child->width() + 20, child->height() + 20);
  window.show();
  QCoreApplication::processEvents();
  QImage image = window.grab().toImage();
  image.setDevicePixelRatio(1.0);
  return image.scaled(window.size()).copy(child->geometry());
}

const char* themeName(bool dark) { return dark ? "dark" : "light"; }

// Whether the pixels that change by 3:1 or more from `before` to `after` are closed into a box
// along its four sides (corners, which a rounded ring leaves open, aside): on each side every
// step shows such a change or another mark as strong against the ground (a link's underline
// over the ring's lower side).
bool ringIsUnbroken(const QImage& before, const QImage& after) {
  const QColor ground = before.pixelColor(0, 0);
  auto changed = [&](int x, int y) { return contrastRatio(after.pixelColor(x, y), before.pixelColor(x, y)) >= 3.0; };
  auto marked = [&](int x, int y) { return changed(x, y) || contrastRatio(after.pixelColor(x, y), ground) >= 3.0; };
  QRect box;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (changed(x, y)) box |= QRect(x, y, 1, 1);
  if (box.width() < 16 || box.height() < 12) return false;
  constexpr int corner = 5;
  auto anyIn = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (marked(x, y)) return true;
    return false;
  };
  for (int x = box.left() + corner; x <= box.right() - corner; ++x)
    if (!anyIn(x, x, box.top(), box.top() + 1) || !anyIn(x, x, box.bottom() - 1, box.bottom())) return false;
  for (int y = box.top() + corner; y <= box.bottom() - corner; ++y)
    if (!anyIn(box.left(), box.left() + 1, y, y) || !anyIn(box.right() - 1, box.right(), y, y)) return false;
  return true;
}


QColor surfaceNamed(const QString& name) {
  const AppThemeData& t = currentAppTheme();
  if (name == "page") return t.background;
  if (name == "card") return t.colors.surfaceContainerLow;
  return t.colors.surface;
}

}  // namespace

class ReadableStatesTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { applyTheme(false); }

  // Every state of a check box and a switch stands out at 3:1 from the page, a sheet's surface
  // and a card (the unticked box vanished on the dark surface at 1.13:1).
  void togglesStandOut_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("surface");
    for (bool dark : {false, true})
      for (const char* kind : {"check box", "switch"})
        for (bool on : {false, true})
          for (const char* surface : {"page", "surface", "card"})
            QTest::addRow("%s, %s %s, on %s", themeName(dark), kind, on ? "on" : "off", surface)
                << dark << QString(kind) << on << QString(surface);
  }
  void togglesStandOut() {
    QFETCH(bool, dark);
    QFETCH(QString, kind);
    QFETCH(bool, on);
    QFETCH(QString, surface);
    applyTheme(dark);
    const QColor fill = surfaceNamed(surface);
    QWidget window;
    QAbstractButton* toggle = kind == "switch" ? static_cast<QAbstractButton*>(new ToggleSwitch)
                                               : static_cast<QAbstractButton*>(new QCheckBox);
    toggle->setChecked(on);
    const QImage image = onFill(window, toggle, fill);
    const double ratio = strongestRatio(image, image.rect(), fill);
    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1:1 on %2").arg(ratio, 0, 'f', 2).arg(fill.name())));
  }

  // Status texts read at 4.5:1 on the page, a surface and a card: the label tones ("Import
  // Complete", a payment's amount), the resend countdown and the order's "Pay" action.
  void statusTextsRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("surface");
    for (bool dark : {false, true})
      for (const char* place : {"success label", "warning label", "error label", "info label", "primary label",
                                "resend countdown", "pay text"})
        for (const char* surface : {"page", "surface", "card"})
          QTest::addRow("%s, %s, on %s", themeName(dark), place, surface)
              << dark << QString(place) << QString(surface);
  }
  void statusTextsRead() {
    QFETCH(bool, dark);
    QFETCH(QString, place);
    QFETCH(QString, surface);
    applyTheme(dark);
    ScopedInstantMotion instant;
    const QColor fill = surfaceNamed(surface);
    QWidget window;
    QWidget* shown = nullptr;
    if (place.endsWith(" label")) {
      const QString tone = place.section(' ', 0, 0);
      shown = makeLabel(nullptr, "titleSmall", QStringLiteral("Import Complete TZS 12,500"),
                        tone.toLatin1().constData());
    } else if (place == "resend countdown") {
      shown = new OtpResendTimer(60, OtpResendTimer::Resend{});
    } else {
      auto* pay = new SuccessButton(SuccessButton::Kind::text, QStringLiteral("payment"));
      pay->setText(QStringLiteral("Pay"));
      shown = pay;
    }
    const QImage image = onFill(window, shown, fill);
    const double ratio = strongestRatio(image, image.rect(), fill);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1 on %2").arg(ratio, 0, 'f', 2).arg(fill.name())));
  }

  // The pills the list and log screens paint: their words read at 4.5:1 on their fills; a role
  // is never drawn in the error red ("Staff" beside "Inactive" read as two faults); the agent's
  // "done" mark is a success, not the red of a failure.
  void pillsReadAndKeepTheirMeaning_data() {
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) QTest::addRow("%s", themeName(dark)) << dark;
  }
  void pillsReadAndKeepTheirMeaning() {
    QFETCH(bool, dark);
    applyTheme(dark);
    QWidget context;
    const AppColorScheme& c = colors(&context);
    using Chip = StaffCardDelegate::Chip;
    for (Chip chip : {Chip::role, Chip::inactive, Chip::pendingLogin}) {
      const auto style = StaffCardDelegate::chipColors(chip, &context);
      QVERIFY2(contrastRatio(style.text, style.fill) >= 4.5, qPrintable(QString::number(int(chip))));
    }
    const auto role = StaffCardDelegate::chipColors(Chip::role, &context);
    QVERIFY(role.fill != c.errorContainer && role.fill != c.primaryContainer);
    QVERIFY(contrastRatio(role.text, c.error) > 1.5);
    for (const QString& action : audit::knownActions() + QStringList{QStringLiteral("exported")}) {
      const audit::BadgeStyle badge = audit::badgeStyleFor(action, &context);
      QVERIFY2(contrastRatio(badge.text, badge.background) >= 4.5,
               qPrintable(QStringLiteral("%1: %2:1").arg(action).arg(contrastRatio(badge.text, badge.background))));
    }
    QWidget window;
    QLabel* mark = agent_parts::doneMark(&window);
    window.resize(100, 100);
    window.show();
    QImage image = mark->grab().toImage();
    image.setDevicePixelRatio(1.0);
    image = image.scaled(mark->size());
    const QColor fill = image.pixelColor(8, 36);
    QCOMPARE(fill.rgb(), semanticColors(&context).successContainer.rgb());
    QVERIFY(strongestRatio(image, QRect(18, 18, 36, 36), fill) >= 3.0);
  }

  // The one rule for status text: a tone that reads everywhere stays, another takes a shade of
  // its hue that reads on every surface of the theme.
  void readableOnSurfacesReadsEverywhere_data() {
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) QTest::addRow("%s", themeName(dark)) << dark;
  }
  void readableOnSurfacesReadsEverywhere() {
    QFETCH(bool, dark);
    const AppThemeData theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    const AppColorScheme& c = theme.colors;
    const AppSemanticColors& s = theme.semanticColors;
    for (const QColor& tone : {s.success, s.warning, s.info, c.error, c.onSurfaceVariant}) {
      const QColor text = theme.readableText(tone);
      for (const QColor& surface : {theme.background, c.surface, c.surfaceContainerLow, c.surfaceContainer,
                                    c.surfaceContainerHigh, c.surfaceContainerHighest})
        QVERIFY2(contrastRatio(text, surface) >= 4.5, qPrintable(text.name() + " on " + surface.name()));
      QVERIFY(std::abs(text.toHsl().hslHue() - tone.toHsl().hslHue()) <= 3 || tone.hslSaturationF() < 0.3);
    }
    QCOMPARE(theme.readableText(c.onSurface), c.onSurface);
  }

  // A control given the keyboard shows it in pixels that change by 3:1 or more, none of them in the
  // error red (the primary here): the language pills ringed red on a red fill, the theme picker
  // showed nothing, the code cell being typed in, an option card or a red tile looked refused.
  void focusShowsWithoutRed_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("kind");
    for (bool dark : {false, true})
      for (const char* kind : {"check box", "ticked check box", "plain picker", "chosen language",
                               "chosen language on a picture", "code cell", "option card", "red action tile",
                               "link in a sentence"})
        QTest::addRow("%s, %s", themeName(dark), kind) << dark << QString(kind);
  }
  void focusShowsWithoutRed() {
    QFETCH(bool, dark);
    QFETCH(QString, kind);
    applyTheme(dark);
    ScopedInstantMotion instant;
    ScreenWorld w;
    auto* host = w.show(new QWidget, 400, false, 200);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, kind.endsWith("picture") ? QColor(40, 40, 40) : currentAppTheme().background);
    host->setPalette(palette);
    host->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(host);
    QWidget* shown = nullptr;
    QWidget* focused = nullptr;
    if (kind.endsWith("check box")) {
      auto* box = new QCheckBox(QStringLiteral("I agree"), host);
      box->setChecked(kind.startsWith("ticked"));
      shown = focused = box;
    } else if (kind == "plain picker") {
      auto* picker = new QComboBox(host);
      picker->addItem(QStringLiteral("Dark"));
      setVariant(picker, Variant::plain);
      shown = focused = picker;
    } else if (kind.startsWith("chosen language")) {
      auto* toggle = new LanguageToggle(*w.container, kind.endsWith("picture"), host);
      shown = toggle;
      focused = toggle->findChild<QWidget*>(QStringLiteral("languageToggleEn"));
    } else if (kind == "option card") {
      auto* card = new OptionCard(QStringLiteral("inventory_2"), 44, host);
      card->setFixedSize(160, 120);
      shown = focused = card;
    } else if (kind == "link in a sentence") {
      // As the sign-up's terms sentence: a link the keyboard reaches with Tab.
      auto* sentence = new QLabel(host);
      sentence->setTextFormat(Qt::RichText);
      sentence->setText(QStringLiteral("I agree to the <a href=\"terms\" style=\"color:%1;\">Terms</a>.")
                            .arg(currentAppTheme().colors.primary.name()));
      sentence->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
      shown = focused = sentence;
    } else if (kind == "red action tile") {
      auto* tile = new ActionTile({QStringLiteral("add_shopping_cart"), QStringLiteral("Sell"),
                                   currentAppTheme().colors.error, [] {}},
                                  host);
      shown = focused = tile;
    } else {
      auto* code = new OtpInput(6, host);
      code->setFixedWidth(360);
      shown = focused = code;
    }
    auto* away = new QPushButton(QStringLiteral("Elsewhere"), host);
    column->addWidget(shown, 0, Qt::AlignLeft);
    column->addWidget(away);
    column->addStretch(1);
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    const auto picture = [&] {
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      QImage image = host->grab(shown->geometry().adjusted(-4, -4, 4, 4)).toImage();
      image.setDevicePixelRatio(1.0);
      return image.scaled(shown->size() + QSize(8, 8));
    };
    picture();  // the code input takes the keyboard once shown
    away->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return away->hasFocus(); }));
    const QImage before = picture();
    focused->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return focused->hasFocus(); }));
    // In a sentence, Tab moves on to the link.
    if (kind == "link in a sentence") QTest::keyClick(focused, Qt::Key_Tab);
    const QImage after = picture();
    const QColor red = currentAppTheme().colors.error;
    int changed = 0;
    int redChanged = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) {
        const QColor now = after.pixelColor(x, y);
        if (contrastRatio(now, before.pixelColor(x, y)) < 3.0) continue;
        ++changed;
        if (std::abs(now.red() - red.red()) < 40 && std::abs(now.green() - red.green()) < 40 &&
            std::abs(now.blue() - red.blue()) < 40)
          ++redChanged;
      }
    QVERIFY2(changed >= 20, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
    QCOMPARE(redChanged, 0);
    // A link's ring is unbroken along its straight sides (the style's own mark was a dotted box).
    if (kind == "link in a sentence") QVERIFY2(ringIsUnbroken(before, after), "a broken ring");
  }
};

ZORVEK_TEST(ReadableStatesTest);
#include "test_readable_states.moc"
