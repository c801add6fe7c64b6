// The setup checklist card as the owner sees it: header, progress, rows, the AI button, the
// dismiss button and where each row leads.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "checklist/checklist_fixture.h"
#include "router/router_provider.h"
#include "screens/home/setup_checklist_card.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"

using namespace checklist_test;

namespace {

// Collects, in findChildren order, the key of each checklistTile_ widget that contains a child
// named childName. The key is the object name with the prefix cut off, so
// checklistTile_add_product gives add_product.
QStringList keysWith(QWidget* card, const char* childName) {
  QStringList keys;
  for (QWidget* tile : card->findChildren<QWidget*>()) {
    if (!tile->objectName().startsWith("checklistTile_")) continue;
    if (tile->findChild<QWidget*>(childName)) keys << tile->objectName().mid(int(strlen("checklistTile_")));
  }
  return keys;
}

// Returns null when no tile has that key.
QWidget* tile(QWidget* card, const QString& key) { return card->findChild<QWidget*>("checklistTile_" + key); }

// An owner signed in, the status fetched, the card built, and a router whose pages are blanks.
struct CardFixture : ChecklistFixture {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  SetupChecklistCard* card = nullptr;
  int servicePagesOpened = 0;
  QStringList suggestionsOpened;

  // Registers blank pages for the five routes a row may open, and points the service and AI
  // suggestion hooks at counters instead of pages. It then serves the status and signs in as
  // owner. It throws when sign-in fails or no status arrives, because every test below needs both.
  explicit CardFixture(const QJsonObject& status, bool swahili = false) {
    RouterConfig config;
    for (const char* path : {"/home", "/business/edit", "/inventory/products/new", "/expenses/new", "/sales/new"})
      config.routes.push_back({path, [](const RouteState&) -> QWidget* { return new QWidget; }});
    config.initialLocation = "/home";
    container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    auto pages = std::make_shared<SetupChecklistPages>();
    pages->openNewService = [this](QWidget*) { ++servicePagesOpened; };
    pages->openAiSuggestions = [this](QWidget*, const QString& type) { suggestionsOpened << type; };
    container->overrideWithValue(setupChecklistPagesProvider, pages);
    container->read(routerProvider).start();

    serveStatus(status);
    if (!login(owner())) throw std::runtime_error("sign-in failed");
    // The locale goes on the window before the card is created as its child.
    if (swahili) window->setLocale(QLocale(QLocale::Swahili));
    window->resize(420, 700);
    card = new SetupChecklistCard(*container, window.get());
    window->show();
    if (!waitUntil([this] { return checklist().state().status.has_value(); })) throw std::runtime_error("no status");
  }
  // The window, and the card in it, are destroyed here, ahead of ChecklistFixture's members and
  // container.
  ~CardFixture() { window.reset(); }

  // Assumes that the card contains a QLabel with that object name.
  QString text(const char* name) const { return card->findChild<QLabel*>(name)->text(); }
  QString location() { return container->read(routerProvider).location(); }
};

}  // namespace


namespace {
// Whether the label as drawn has a line through its text: some row of pixels is inked across
// nearly the whole width of the text, word gaps included.
bool struckThrough(QLabel* label) {
  // The label is rendered to an image, and its top-left pixel is taken as the background.
  const QImage image = label->grab().toImage();
  const QColor background = image.pixelColor(0, 0);
  auto inked = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    // A pixel counts as ink when its lightness differs from the background's by more than 40.
    return std::abs(c.lightness() - background.lightness()) > 40;
  };
  // The horizontal extent of the ink is found first; a span narrower than 20 pixels is treated as
  // no text.
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (inked(x, y)) left = std::min(left, x), right = std::max(right, x);
  if (right - left < 20) return false;
  for (int y = 0; y < image.height(); ++y) {
    int ink = 0;
    for (int x = left; x <= right; ++x) ink += inked(x, y) ? 1 : 0;
    // Letters and word gaps leave holes in any row, so only a line covers 90% of the span. For a
    // span of 200 pixels, 180 inked pixels in one row suffice.
    if (ink >= 0.9 * (right - left + 1)) return true;
  }
  return false;
}
}  // namespace

class SetupChecklistCardTest : public QObject {
  Q_OBJECT
 private slots:
  // Rows pair the counts and language with the expected title and subtitle, and with whether the
  // dismiss button exists; only the complete rows allow dismissal.
  void header_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("canDismiss");
    QTest::newRow("five of seven") << 5 << 7 << false << "Set up your business" << "5 of 7 complete" << false;
    QTest::newRow("five of seven, sw") << 5 << 7 << true << "Sanidi biashara yako" << "5 kati ya 7 zimekamilika" << false;
    QTest::newRow("all seven") << 7 << 7 << false << "Setup complete" << "7 of 7 complete" << true;
    QTest::newRow("all seven, sw") << 7 << 7 << true << "Usanidi umekamilika" << "7 kati ya 7 zimekamilika" << true;
    QTest::newRow("nothing required") << 0 << 0 << false << "Set up your business" << "0 of 0 complete" << false;
  }
  void header() {
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(bool, swahili);
    QFETCH(bool, canDismiss);
    // "Nothing required" still lists steps: the card shows and is never complete.
    const QJsonObject status = total == 0 ? statusJson({{"business_profile", true}, {"add_product", false}}, 0, 0)
                                          : progressJson(done, total);
    CardFixture f(status, swahili);
    QVERIFY(f.card->isVisible());
    QTEST(f.text("setupChecklistTitle"), "title");
    QTEST(f.text("setupChecklistSubtitle"), "subtitle");
    // The dismiss button is checked by its existence, not its visibility.
    QCOMPARE(f.card->findChild<QToolButton*>("setupChecklistDismiss") != nullptr, canDismiss);
  }

  // The click must both hide the card and write true to the secure store.
  void dismissingHidesTheCardAndStoresIt() {
    CardFixture f(progressJson(7, 7));
    auto* dismiss = f.card->findChild<QToolButton*>("setupChecklistDismiss");
    QCOMPARE(dismiss->toolTip(), QStringLiteral("Dismiss"));
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !f.card->isVisible(); }));
    QCOMPARE(f.storedDismissal(), std::optional<QString>("true"));
  }

  void aiButtonOnlyForUnfinishedSuggestibleSteps_data() {
    QTest::addColumn<bool>("aiEnabled");
    QTest::addColumn<QStringList>("withButton");
    QTest::newRow("off") << false << QStringList{};
    // add_product_category is done, so only the other two of the three keep the button.
    QTest::newRow("on") << true << QStringList{"add_product", "add_expense_category"};
  }
  void aiButtonOnlyForUnfinishedSuggestibleSteps() {
    QFETCH(bool, aiEnabled);
    QFETCH(QStringList, withButton);
    // Only add_product_category is done; business_profile and add_service get no button in either
    // row.
    CardFixture f(statusJson({{"business_profile", false},
                              {"add_product_category", true},
                              {"add_product", false},
                              {"add_service", false},
                              {"add_expense_category", false}},
                             1, 5, aiEnabled));
    QCOMPARE(keysWith(f.card, "checklistAiButton"), withButton);
    if (aiEnabled) {
      // The add_expense_category button asks for suggestions of type expense_categories.
      QTest::mouseClick(tile(f.card, "add_expense_category")->findChild<QPushButton*>("checklistAiButton"), Qt::LeftButton);
      QCOMPARE(f.suggestionsOpened, QStringList{"expense_categories"});
      QCOMPARE(f.location(), QStringLiteral("/home"));  // the button, not the row
    }
  }

  void rowsLeadWhereTheStepIsDone() {
    // The strike-through check reads drawn pixels, so the theme is applied before anything is
    // drawn.
    applyAppTheme(AppTheme::lightTheme());  // drawn with the application's style sheet
    CardFixture f(statusJson({{"add_product", true}, {"add_service", false}, {"scan_barcodes", false}, {"record_first_sale", false}}, 1, 3));
    // A completed row still opens its form; its title is struck through.
    auto* done = tile(f.card, "add_product");
    QVERIFY(struckThrough(done->findChild<QLabel*>("checklistTileTitle")));
    QVERIFY(!struckThrough(tile(f.card, "add_service")->findChild<QLabel*>("checklistTileTitle")));
    // A completed row has no arrow, yet clicking it still navigates, to the product form.
    QVERIFY(!done->findChild<QWidget*>("checklistTileArrow"));
    QTest::mouseClick(done, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.location() == "/inventory/products/new"; }));

    QTest::mouseClick(tile(f.card, "add_service"), Qt::LeftButton);
    // add_service goes through the pages hook rather than the router, so only the counter rises.
    QCOMPARE(f.servicePagesOpened, 1);

    // A step this version does not know: its key as the title, an arrow, and no action.
    auto* unknown = tile(f.card, "scan_barcodes");
    QCOMPARE(unknown->findChild<QLabel*>("checklistTileTitle")->text(), QStringLiteral("scan_barcodes"));
    QVERIFY(unknown->findChild<QWidget*>("checklistTileArrow"));
    QTest::mouseClick(unknown, Qt::LeftButton);
    // The wait gives any navigation time to happen; the location must still be the product form
    // from before.
    QTest::qWait(20);
    QCOMPARE(f.location(), QStringLiteral("/inventory/products/new"));

    // record_first_sale leads to the route for the new sale form.
    QTest::mouseClick(tile(f.card, "record_first_sale"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.location() == "/sales/new"; }));
  }

  // A status without steps hides the card even though three steps are required.
  void noStepsNoCard() {
    CardFixture f(statusJson({}, 0, 3));
    QVERIFY(!f.card->isVisible());
  }
};

ZORVEK_TEST(SetupChecklistCardTest);
#include "test_setup_checklist_card.moc"
