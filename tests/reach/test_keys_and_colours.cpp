// The keyboard and the colours every screen shares: Enter and Return press the focused button,
// labels on status fills and status texts read at 4.5:1 (read from rendered pixels), and a
// destructive question sets its two answers apart.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/form_submit_button.h"
#include "widgets/motion/motion.h"
#include "widgets/status_badge.h"
#include "widgets/toggle_switch.h"

namespace {

void applyTheme(bool dark) { applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme()); }

// A button of `kind` as the application makes them: "tool" (a tool button that takes the focus),
// "switch", "link", "text", "outlined", "disabled" or a filled push button.
QAbstractButton* buttonOfKind(const QString& kind, QWidget* parent) {
  if (kind == "tool") {
    auto* tool = new QToolButton(parent);
    tool->setText("+");
    tool->setFocusPolicy(Qt::StrongFocus);
    return tool;
  }
  if (kind == "switch") return new ToggleSwitch(parent);
  auto* push = new QPushButton(kind == "link" ? "Forgot password?" : kind == "text" ? "Add Service" : "Create Product", parent);
  if (kind == "link") setVariant(push, Variant::link);
  if (kind == "text") setVariant(push, Variant::text);
  if (kind == "outlined") setVariant(push, Variant::outlined);
  push->setEnabled(kind != "disabled");
  return push;
}

// The colour of `image` inside `area` that stands out most from `fill`: a label's own colour
// (its antialiased edges only blend towards the fill).
QColor strongestAgainst(const QImage& image, const QRect& area, const QColor& fill) {
  QColor best = fill;
  double bestRatio = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const double ratio = contrastRatio(pixel, fill);
      if (ratio > bestRatio) {
        bestRatio = ratio;
        best = pixel;
      }
    }
  return best;
}

bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage picture(QWidget* w) {
  QImage image = w->grab().toImage();
  image.setDevicePixelRatio(1.0);
  return image.scaled(w->size());
}

}  // namespace

class KeysAndColoursTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { applyTheme(false); }
  void cleanup() { applyTheme(false); }

  // Enter and Return press the focused button of any kind, once; with a modifier they stay
  // shortcuts; a disabled button stays unpressed.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    for (const char* kind : {"filled", "link", "tool", "switch"}) {
      QTest::addRow("%s, Return", kind) << QString(kind) << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
      QTest::addRow("%s, Enter", kind) << QString(kind) << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    }
    QTest::newRow("filled, Ctrl+Return") << "filled" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("disabled") << "disabled" << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
  }
  void enterPressesTheFocusedButton() {
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QPushButton("Before", &window);
    row->addWidget(before);
    QAbstractButton* button = buttonOfKind(kind, &window);
    row->addWidget(button);
    int clicked = 0;
    int beforeClicked = 0;
    connect(button, &QAbstractButton::clicked, &window, [&clicked] { ++clicked; });
    connect(before, &QAbstractButton::clicked, &window, [&beforeClicked] { ++beforeClicked; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    (kind == "disabled" ? static_cast<QWidget*>(before) : button)->setFocus();
    if (kind == "disabled") {
      QTest::keyClick(before, Qt::Key_Tab);  // the disabled button takes no focus
      QCOMPARE(QApplication::focusWidget(), before);
      QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    QCOMPARE(clicked, presses);
    QCOMPARE(beforeClicked, 0);
  }

  // A button pressed with the mouse shows no focus ring (it does not take the keyboard focus, which
  // stays where it was); reached with Tab, it does. Every kind of button, as the style sheet or its
  // own painting rings it.
  void aMouseClickLeavesNoRing_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"filled", "text", "link", "outlined", "tool", "switch"}) QTest::newRow(kind) << QString(kind);
  }
  void aMouseClickLeavesNoRing() {
    QFETCH(QString, kind);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    row->addWidget(before);
    QAbstractButton* button = buttonOfKind(kind, &window);
    row->addWidget(button);
    int clicked = 0;
    connect(button, &QAbstractButton::clicked, &window, [&clicked] { ++clicked; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    before->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(before->hasFocus());
    const QImage idle = button->grab().toImage();
    QTest::mouseClick(button, Qt::LeftButton);
    if (kind == "switch") QTest::mouseClick(button, Qt::LeftButton);  // and back to how it was
    QCOMPARE(clicked, kind == "switch" ? 2 : 1);
    QVERIFY2(!button->hasFocus(), qPrintable(kind));
    QCOMPARE(QApplication::focusWidget(), before);
    QTest::mouseMove(&window, QPoint(1, 1));  // no hover look left on it
    QCoreApplication::processEvents();
    QVERIFY2(button->grab().toImage() == idle, qPrintable(kind + ": a ring after the click"));
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY2(button->hasFocus(), qPrintable(kind));
    QVERIFY2(button->grab().toImage() != idle, qPrintable(kind + ": no ring from the keyboard"));
  }

  // A label on a status fill reads at 4.5:1 or more; the fill stays the theme's status colour.
  void labelsOnStatusFillsRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("fill");
    for (bool dark : {false, true})
      for (const char* fill : {"warning", "success", "error", "primary"})
        QTest::addRow("%s, %s", dark ? "dark" : "light", fill) << dark << QString(fill);
  }
  void labelsOnStatusFillsRead() {
    QFETCH(bool, dark);
    QFETCH(QString, fill);
    applyTheme(dark);
    QWidget window;
    window.resize(320, 100);
    const AppSemanticColors& s = semanticColors(&window);
    const AppColorScheme& c = colors(&window);
    const QColor colour = fill == "warning" ? s.warning : fill == "success" ? s.success : fill == "error" ? c.error : c.primary;
    auto* button = new FormSubmitButton({.label = "Confirm Credit Sale", .color = colour}, &window);
    button->setGeometry(10, 10, 300, 52);
    window.show();
    const QImage image = picture(button);
    QVERIFY(near(image.pixelColor(6, 26), colour));
    const QColor label = strongestAgainst(image, QRect(12, 8, 276, 36), colour);
    QVERIFY2(contrastRatio(label, colour) >= 4.5,
             qPrintable(QString("%1 on %2: %3").arg(label.name(), colour.name()).arg(contrastRatio(label, colour))));
  }

  // Status badges: their words read at 4.5:1 on their tinted fill in both themes, the fill stays.
  void statusBadgesRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("status");
    for (bool dark : {false, true})
      for (const char* status : {"pending", "completed", "cancelled", "draft"})
        QTest::addRow("%s, %s", dark ? "dark" : "light", status) << dark << QString(status);
  }
  void statusBadgesRead() {
    QFETCH(bool, dark);
    QFETCH(QString, status);
    applyTheme(dark);
    QWidget window;
    window.resize(200, 60);
    auto* badge = new StatusBadge(status, &window);
    badge->move(10, 10);
    badge->resize(badge->sizeHint());
    window.show();
    const QImage image = picture(badge);
    const QColor fill = image.pixelColor(3, badge->height() / 2);
    const AppSemanticColors& s = semanticColors(&window);
    if (status == "pending") QVERIFY(near(fill, s.warningContainer));
    if (status == "completed") QVERIFY(near(fill, s.successContainer));
    const QColor text = strongestAgainst(image, badge->rect().adjusted(4, 2, -4, -2), fill);
    QVERIFY2(contrastRatio(text, fill) >= 4.5,
             qPrintable(QString("%1 on %2: %3").arg(text.name(), fill.name()).arg(contrastRatio(text, fill))));
  }

  // The darker (or lighter) tone keeps the hue, and a tone that reads already stays as it is.
  void readableToneKeepsTheHue() {
    const AppSemanticColors& s = AppSemanticColors::light();
    const QColor white(Qt::white);
    for (const QColor& tone : {s.warning, s.success}) {
      const QColor text = readableOn(tone, white);
      QVERIFY(contrastRatio(text, white) >= 4.5);
      QVERIFY(std::abs(text.toHsl().hslHue() - tone.toHsl().hslHue()) <= 3);
      QVERIFY(text.lightness() < tone.lightness());
    }
    QCOMPARE(readableOn(QColor(Qt::black), white), QColor(Qt::black));
  }

  // In a destructive question the destructive answer is filled in the error colour with its
  // on-colour label, and the safe one is outlined in neutral colours: no pixel of it is red.
  void destructiveQuestionSetsTheAnswersApart_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void destructiveQuestionSetsTheAnswersApart() {
    QFETCH(bool, dark);
    applyTheme(dark);
    ScopedInstantMotion instant;
    QWidget window;
    window.resize(600, 400);
    auto* sheet = new ConfirmationSheet(
        {.title = "Cancel Order", .message = "Cancel order #SO-0001?", .confirmLabel = "Cancel Order", .isDestructive = true},
        &window);
    sheet->setGeometry(0, 0, 600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* confirm = sheet->findChild<QPushButton*>("confirmationConfirm");
    auto* cancel = sheet->findChild<QPushButton*>("confirmationCancel");
    const AppColorScheme& c = colors(&window);
    const QImage yes = picture(confirm);
    QVERIFY2(near(yes.pixelColor(yes.width() / 2, 5), c.error),
             qPrintable(yes.pixelColor(yes.width() / 2, 5).name() + " vs " + c.error.name()));
    const QColor yesLabel = strongestAgainst(yes, confirm->rect().adjusted(8, 8, -8, -8), c.error);
    QVERIFY(contrastRatio(yesLabel, c.error) >= 4.5);
    const QImage no = picture(cancel);
    int red = 0;
    for (int y = 0; y < no.height(); ++y)
      for (int x = 0; x < no.width(); ++x)
        if (near(no.pixelColor(x, y), c.error, 40) || near(no.pixelColor(x, y), c.primary, 40)) ++red;
    QCOMPARE(red, 0);
    // Outlined: its edge differs from the sheet around it.
    const QColor edge = no.pixelColor(no.width() / 2, 0);
    const QColor inside = no.pixelColor(no.width() / 2, 4);
    QVERIFY2(!near(edge, inside, 10), qPrintable(edge.name() + " / " + inside.name()));
  }
};

ZORVEK_TEST(KeysAndColoursTest);
#include "test_keys_and_colours.moc"
