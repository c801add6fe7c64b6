/*
 * Qt Test cases for the display widgets: status badges, section cards, summary stat cards, shimmer
 * skeleton canvases, the icon font and the appearance selector, each class registered with
 * ZORVEK_TEST. Several tests change process-wide state and have to put it back or reset it: the
 * default locale (through ScopedLanguage), the stored settings (cleared before each appearance
 * test), the applied theme (set once for the badges) and the motion mode (held instant by
 * ScopedInstantMotion for the length of a scope). The badge colour expectations depend on the
 * light theme being applied first.
 */
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QRawFont>
#include <QSettings>
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "platform/provider_container.h"
#include "support/test_registry.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "theme/theme_mode.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/appearance_selector.h"
#include "widgets/motion/motion.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/status_badge.h"
#include "widgets/summary_stat_card.h"

namespace {
// Sets the language the components show for the lifetime of the object.
class ScopedLanguage {
 public:
  // The current default locale is captured before it is replaced, so destroying the object
  // restores it and a Swahili row cannot leak into the rows or tests that follow.
  explicit ScopedLanguage(QLocale::Language l) : saved_(QLocale()) { QLocale::setDefault(QLocale(l)); }
  ~ScopedLanguage() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};
}  // namespace

class StatusBadgeTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs once before any badge slot; `resolves` compares against the light colour schemes, so its
  // expectations hold only with this theme applied.
  void initTestCase() { applyAppTheme(AppTheme::lightTheme()); }

  // Each row gives a raw status, its English and Swahili labels and the colour group expected.
  // Matching ignores case ("PAID" resolves like "paid") but not surrounding blanks: " paid" falls
  // outside the table and is shown exactly as given. Unknown words get their first letter
  // capitalised and stay untranslated, so "canceled" reads "Canceled" in both languages.
  void resolves_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("swahili");
    QTest::addColumn<QString>("group");
    QTest::newRow("paid") << "paid" << "Paid" << "Imelipwa" << "success";
    QTest::newRow("upper case") << "PAID" << "Paid" << "Imelipwa" << "success";
    QTest::newRow("completed") << "completed" << "Completed" << "Imekamilika" << "success";
    QTest::newRow("issued") << "issued" << "Issued" << "Imetolewa" << "success";
    QTest::newRow("Active") << "Active" << "Active" << "Hai" << "success";
    QTest::newRow("pending") << "pending" << "Pending" << "Inasubiri" << "warning";
    QTest::newRow("draft") << "draft" << "Draft" << "Rasimu" << "warning";
    QTest::newRow("overdue") << "overdue" << "Overdue" << "Imechelewa" << "warning";
    QTest::newRow("partial") << "Partial" << "Partial" << "Sehemu" << "warning";
    QTest::newRow("cancelled") << "cancelled" << "Cancelled" << "Imeghairiwa" << "error";
    QTest::newRow("inactive") << "inactive" << "Inactive" << "Si hai" << "neutral";
    // Outside the table: capitalised, untranslated, neutral.
    QTest::newRow("one l") << "canceled" << "Canceled" << "Canceled" << "neutral";
    QTest::newRow("void") << "VOID" << "Void" << "Void" << "neutral";
    QTest::newRow("leading blank") << " paid" << " paid" << " paid" << "neutral";
    QTest::newRow("empty") << "" << "" << "" << "neutral";
  }
  void resolves() {
    QFETCH(QString, status);
    QFETCH(QString, english);
    QFETCH(QString, swahili);
    QFETCH(QString, group);
    const auto& c = AppColorScheme::light();
    const auto& s = AppSemanticColors::light();
    // Maps each group name to its (background, text) pair. Success and warning come from the
    // semantic colours, error and neutral from the main scheme.
    const QMap<QString, std::pair<QColor, QColor>> groups = {
        {"success", {s.successContainer, s.success}},
        {"warning", {s.warningContainer, s.warning}},
        {"error", {c.errorContainer, c.error}},
        {"neutral", {c.surfaceContainerHighest, c.onSurfaceVariant}}};
    StatusBadge badge(status);
    QCOMPARE(badge.label(), english);
    QCOMPARE(badge.backgroundColor(), groups[group].first);
    QCOMPARE(badge.textColor(), groups[group].second);
    // The English badge is built before the language switch. The second badge picks up the new
    // default, and only its background is checked again, since the colour group does not depend on
    // the language.
    ScopedLanguage sw(QLocale::Swahili);
    StatusBadge swahiliBadge(status);
    QCOMPARE(swahiliBadge.label(), swahili);
    QCOMPARE(swahiliBadge.backgroundColor(), groups[group].first);
  }

  void emptyStatusIsAnEmptyPill() {
    StatusBadge badge("");
    // With no text the pill still reports a width of 16 and a height above zero.
    QCOMPARE(badge.sizeHint().width(), 16);
    QVERIFY(badge.sizeHint().height() > 0);
  }
};
ZORVEK_TEST(StatusBadgeTest);

class SectionCardTest : public QObject {
  Q_OBJECT
 private slots:
  void padsItsChild_data() {
    QTest::addColumn<bool>("zero");
    QTest::addColumn<int>("inset");
    // No margins given (std::nullopt) means a 16-pixel inset on every side. An explicit empty
    // QMargins turns the inset off entirely.
    QTest::newRow("default") << false << 16;
    QTest::newRow("zero padding") << true << 0;
  }
  void padsItsChild() {
    QFETCH(bool, zero);
    QFETCH(int, inset);
    auto* child = new QLabel("content");
    SectionCard card("Details", child, zero ? std::optional<QMargins>(QMargins()) : std::nullopt);
    card.resize(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(child->geometry().left(), inset);
    // QRect::right() and bottom() are inclusive, hence the extra 1 when measuring the gap to the
    // card's edge.
    QCOMPARE(card.width() - child->geometry().right() - 1, inset);
    QCOMPARE(card.height() - child->geometry().bottom() - 1, inset);
    QCOMPARE(card.findChild<QLabel*>("sectionCardTitle")->text(), QString("Details"));
  }
};
ZORVEK_TEST(SectionCardTest);

class SummaryStatCardTest : public QObject {
  Q_OBJECT
 private:
  // Every card gets the same fixed fields. Only the tap action and the optional subtitle vary
  // between tests.
  static SummaryStatCard::Data data(std::function<void()> onTap = {}, std::optional<QString> subtitle = {}) {
    return {0, "Products", "248", std::move(subtitle), "inventory_2", Qt::white, Qt::red, Qt::black, Qt::gray,
            std::move(onTap)};
  }

 private slots:
  void tapsOnlyWithAnAction() {
    ScopedInstantMotion instant;
    int taps = 0;
    SummaryStatCard tappable(data([&] { ++taps; }));
    SummaryStatCard inert(data());
    tappable.resize(160, 100);
    inert.resize(160, 100);
    // The click on the inert card must not fire anything, and that card shows neither a hand
    // cursor nor keyboard focus.
    QTest::mouseClick(&tappable, Qt::LeftButton);
    QTest::mouseClick(&inert, Qt::LeftButton);
    QCOMPARE(taps, 1);
    QCOMPARE(inert.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(inert.focusPolicy(), Qt::NoFocus);
  }

  void subtitleTakesRoomOnlyWhenGiven() {
    SummaryStatCard without(data());
    SummaryStatCard with(data({}, QString("12 low")));
    QVERIFY(with.sizeHint().height() > without.sizeHint().height());
  }

  // Under instant motion the entrance goes from 0 to 1 when the card is shown. Replacing the data
  // later must not replay it.
  void entranceRunsOnceOnly() {
    ScopedInstantMotion instant;
    SummaryStatCard card(data());
    QCOMPARE(card.entrance(), 0.0);
    card.show();
    QCOMPARE(card.entrance(), 1.0);
    card.setData(data({}, QString("new figures")));
    QCOMPARE(card.entrance(), 1.0);
  }

  // Each index starts 50 ms after the one before, capped at 300 ms; uncapped, index 9 would wait
  // 450 ms. An expected value of -1 means the value must lie strictly between 0 and 1. With a 500
  // ms total, every index reaches 1 at 500 ms.
  void staggerTiming_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("elapsedMs");
    QTest::addColumn<double>("expected");
    QTest::newRow("first starts at once") << 0 << 1.0 << -1.0;
    QTest::newRow("second waits 50 ms") << 1 << 50.0 << 0.0;
    QTest::newRow("third waits 100 ms") << 2 << 100.0 << 0.0;
    QTest::newRow("fourth waits 150 ms") << 3 << 150.0 << 0.0;
    QTest::newRow("tenth capped at 300 ms") << 9 << 300.0 << 0.0;
    QTest::newRow("tenth moving after 300 ms") << 9 << 310.0 << -1.0;
    QTest::newRow("all end together") << 9 << 500.0 << 1.0;
  }
  void staggerTiming() {
    QFETCH(int, index);
    QFETCH(double, elapsedMs);
    QFETCH(double, expected);
    const double v = Motion::staggerValue(index, elapsedMs, 500);
    if (expected < 0)
      QVERIFY2(v > 0.0 && v < 1.0, qPrintable(QString::number(v)));
    else
      QCOMPARE(v, expected);
  }
};
ZORVEK_TEST(SummaryStatCardTest);

class ShimmerTest : public QObject {
  Q_OBJECT
 private slots:
  void listBodyShapes() {
    ShimmerListBody list(8);
    const auto layout = list.layoutFor(400);
    // Eight rows of four shapes and seven dividers, below a gap of 8.
    QCOMPARE(layout.shapes.size(), std::size_t(8 * 4 + 7));
    // A gap of 8, plus 8 rows of 50, plus 7 one-pixel dividers, gives 8 + 400 + 7 = 415.
    QCOMPARE(layout.height, 8 + 8 * 50 + 7);
    // No shape may reach outside the canvas at the requested width.
    for (const auto& s : layout.shapes) QVERIFY(QRectF(0, 0, 400, layout.height).contains(s.rect));
  }

  void pageSkeletonsFitTheirWidth_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("phone") << 320;
    QTest::newRow("desktop") << 1280;
  }
  void pageSkeletonsFitTheirWidth() {
    QFETCH(int, width);
    ShimmerDetailBody detail;
    ShimmerFormBody form;
    ShimmerReportBody report;
    ShimmerDropdownList dropdown;
    ShimmerInlineList inlineList;
    // The detail, form and report bodies expose their canvas through canvas(), while the dropdown
    // and inline lists are canvases themselves.
    const std::vector<const ShimmerCanvas*> canvases = {detail.canvas(), form.canvas(), report.canvas(), &dropdown,
                                                        &inlineList};
    for (const ShimmerCanvas* canvas : canvases) {
      const auto layout = canvas->layoutFor(width);
      QVERIFY(!layout.shapes.empty());
      for (const auto& s : layout.shapes) QVERIFY(QRectF(0, 0, width, layout.height).contains(s.rect));
    }
  }

  void bandKeepsMoving() {
    {
      // Instant motion (tests, pictures) holds the band in the middle.
      ScopedInstantMotion instant;
      // Instant motion pins the phase at 0.5. Once that scope ends, the phase must advance by
      // itself while a shimmer is shown, and QTRY_VERIFY polls until it does.
      QCOMPARE(ShimmerCanvas::phase(), 0.5);
    }
    ShimmerInlineList list;
    list.resize(300, 200);
    list.show();
    const double before = ShimmerCanvas::phase();
    QTRY_VERIFY(ShimmerCanvas::phase() != before);
    // The shimmer takes no focus and lets mouse events pass through to whatever lies beneath.
    QVERIFY(!list.focusPolicy());
    QVERIFY(list.testAttribute(Qt::WA_TransparentForMouseEvents));
  }
};
ZORVEK_TEST(ShimmerTest);

class IconSetTest : public QObject {
  Q_OBJECT
 private slots:
  // Every name of the table maps to a glyph the shipped font really has.
  void everyNameHasAGlyph() {
    // Skipped when the icon font was not loaded, because no glyph could be checked.
    if (!AppFonts::iconFontLoaded()) QSKIP("the icon font is not embedded in this build");
    const QRawFont raw = QRawFont::fromFont(AppIcons::font(24));
    QVERIFY(raw.isValid());
    const QStringList names = AppIcons::names();
    QVERIFY(names.contains("dark_mode"));
    for (const QString& n : names) QVERIFY2(raw.supportsCharacter(AppIcons::codepoint(n)), qPrintable(n));
    // A name missing from the table yields codepoint 0 rather than some other glyph.
    QCOMPARE(AppIcons::codepoint("no_such_icon"), char32_t(0));
  }

  void drawsInTheGivenColour() {
    if (!AppFonts::iconFontLoaded()) QSKIP("the icon font is not embedded in this build");
    const QImage img = AppIcons::pixmap("circle", 24, Qt::red).toImage();
    // The filled circle colours the centre pixel, and the corner outside it stays fully
    // transparent.
    QCOMPARE(img.pixelColor(12, 12), QColor(Qt::red));
    QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
  }
};
ZORVEK_TEST(IconSetTest);

class AppearanceSelectorTest : public QObject {
  Q_OBJECT
 private slots:
  // Settings are cleared before each test so no stored theme preference exists and the selector
  // starts at "System".
  void init() { QSettings().clear(); }

  void choosesAndFollowsTheMode() {
    ProviderContainer c;
    AppearanceSelector selector(c);
    auto* choice = selector.findChild<QComboBox*>("appearanceChoice");
    auto* icon = selector.findChild<AppIcon*>("appearanceIcon");
    QCOMPARE(choice->count(), 3);
    QCOMPARE(choice->itemText(0), QString("System"));
    QCOMPARE(choice->currentIndex(), 0);
    QCOMPARE(icon->name(), QString("brightness_auto"));

    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the test
    // emits it itself to stand for a user's choice.
    choice->setCurrentIndex(2);
    emit choice->activated(2);
    QCOMPARE(c.read(themeModeProvider).state(), ThemeMode::dark);
    QCOMPARE(icon->name(), QString("dark_mode"));
    // The choice is persisted under the preference key as the text "dark".
    QCOMPARE(QSettings().value(ThemePreferenceService::key).toString(), QString("dark"));

    // A change made elsewhere shows here.
    QCoro::waitFor(c.read(themeModeProvider).setThemeMode(ThemeMode::light));
    QCOMPARE(choice->currentIndex(), 1);
    QCOMPARE(icon->name(), QString("light_mode"));
  }

  // Switching the language relabels the row and the badges shown in it at once.
  void relabelsOnLanguageChange() {
    ProviderContainer c;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* selector = new AppearanceSelector(c);
    auto* badge = new StatusBadge("paid");
    layout->addWidget(selector);
    layout->addWidget(badge);
    QCOMPARE(selector->findChild<QLabel*>("appearanceTitle")->text(), QString("Appearance"));
    QCOMPARE(badge->label(), QString("Paid"));
    // Qt propagates a widget's locale to its children, and both widgets relabel on that change
    // without being rebuilt.
    window.setLocale(QLocale(QLocale::Swahili));
    QCOMPARE(selector->findChild<QLabel*>("appearanceTitle")->text(), QString("Mwonekano"));
    auto* choice = selector->findChild<QComboBox*>("appearanceChoice");
    QCOMPARE(QStringList({choice->itemText(0), choice->itemText(1), choice->itemText(2)}),
             QStringList({"Mfumo", "Mwangaza", "Giza"}));
    QCOMPARE(badge->label(), QString("Imelipwa"));
    // The badge's accessible name follows its translated label.
    QCOMPARE(badge->accessibleName(), QString("Imelipwa"));
  }
};
ZORVEK_TEST(AppearanceSelectorTest);

#include "test_display_components.moc"
