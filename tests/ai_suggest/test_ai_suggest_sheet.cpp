// The AI suggestions sheet against the fake server: the category step of product suggestions,
// every kind of suggestion answer, what an add run sends and in which order, what it shows and
// refreshes afterwards, and a sheet closed while its calls are under way.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/detach.h"
#include "providers/ai_suggest_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/setup_checklist_provider.h"
#include "screens/catalog/ai_suggest_sheet.h"
#include "screens/catalog/filter_chip.h"
#include "services/onboarding_service.h"
#include "sync/sync_engine.h"
#include "support/await_task.h"
#include "support/scoped_connection.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/enter_presses_buttons.h"
#include "widgets/form_submit_button.h"

namespace {

const QString suggestPath = QStringLiteral("/api/v1/onboarding/ai/suggest");
const QString categoriesPath = QStringLiteral("/api/v1/inventory/categories");
const QString productsPath = QStringLiteral("/api/v1/inventory/products");

QJsonObject suggestion(const QString& en, const QString& sw, const QJsonValue& unit = QJsonValue(),
                       const QJsonValue& price = QJsonValue()) {
  return QJsonObject{{"name_en", en}, {"name_sw", sw}, {"unit", unit}, {"price_hint", price}};
}

QJsonObject answer(const QJsonArray& suggestions, const QJsonValue& errorCode = QJsonValue()) {
  return QJsonObject{{"suggestions", suggestions}, {"ai_enabled", true}, {"cached", false}, {"error_code", errorCode}};
}

const QJsonArray threeCategories{suggestion("Drinks", "Vinywaji"), suggestion("Snacks", "Vitafunio"),
                                 suggestion("Soap & Care", "Sabuni na Usafi")};

// The demo business with its owner signed in, and a blank page to open the sheet over.
struct SheetWorld : ScreenWorld {
  QWidget* page = nullptr;

  explicit SheetWorld(bool swahili = false) : ScreenWorld(AppWorld::Options{.demoRoutes = true}) {
    signInAsDemoOwner();
    page = show(new QWidget, 800, swahili);
  }

  AiSuggestSheet* open(const QString& type) {
    detach(AiSuggestSheet::open(page, *container, type), QStringLiteral("test AI sheet"));
    if (!waitUntil([this] { return sheet() != nullptr; })) return nullptr;
    return sheet();
  }
  AiSuggestSheet* sheet() const { return window ? window->findChild<AiSuggestSheet*>() : nullptr; }
  bool settled() {
    return waitUntil([this] {
      AiSuggestSheet* s = sheet();
      return s && s->isVisible() && !s->state().loading && !s->state().loadingCategories;
    });
  }
  // Closed and gone, as after the event loop's next turn: a sheet opened again right after must
  // not meet the hidden one (and the notifier it still holds).
  bool closed() {
    if (!waitUntil([this] { return !sheet() || !sheet()->isVisible(); })) return false;
    return waitUntil([this] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return !sheet();
    });
  }
  QString message() const {
    auto* label = sheet()->findChild<QLabel*>(QStringLiteral("aiSuggestMessage"));
    return label && label->isVisible() ? label->text() : QString();
  }
  QList<FilterChip*> chips(const QString& prefix) const {
    QList<FilterChip*> out;
    for (int i = 0;; ++i) {
      auto* chip = sheet()->findChild<FilterChip*>(prefix + QString::number(i));
      if (!chip || !chip->isVisible()) return out;
      out << chip;
    }
  }
  QStringList labels(const QString& prefix) const {
    QStringList out;
    for (FilterChip* chip : chips(prefix)) out << chip->label();
    return out;
  }
  FormSubmitButton* addButton() const { return sheet()->findChild<FormSubmitButton*>(QStringLiteral("aiSuggestAdd")); }
  QStringList postedNames(const QString& path) const {
    QStringList names;
    for (const RecordedRequest& r : server.requestsTo("POST", path)) names << r.json().toObject().value("name").toString();
    return names;
  }
  void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

}  // namespace

class AiSuggestSheetTest : public QObject {
  Q_OBJECT
 private slots:
  // Products start with the category pick: the categories are read before anything is asked of
  // the AI, a pick asks with the category's name, and the sheet never goes back to the step. A
  // failed read shows the same text as an empty list, and no error.
  void productsPickACategoryFirst() {
    SheetWorld w;
    w.server.onJson("GET", categoriesPath, 200,
                    QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "cat-a"}, {"name", "Food"}, {"tenant_id", "t"}},
                                                     QJsonObject{{"id", "cat-b"}, {"name", "Drinks & Ice"}, {"tenant_id", "t"}}}},
                                {"total", 2}});
    w.server.onResponse("POST", suggestPath, FakeResponse::empty(500));
    AiSuggestSheet* sheet = w.open("products");
    QVERIFY(w.settled());
    QCOMPARE(w.server.countOf("POST", suggestPath), 0);
    QCOMPARE(sheet->findChild<QLabel*>("aiSuggestTitle")->text(), QStringLiteral("Pick a category"));
    QCOMPARE(w.labels("aiCategoryChip_"), QStringList({"Food", "Drinks & Ice"}));
    QVERIFY(!w.addButton()->isVisible());

    w.click(w.chips("aiCategoryChip_").at(1));
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", suggestPath) == 1; }));
    QVERIFY(w.settled());
    const QJsonObject body = w.server.requestsTo("POST", suggestPath).at(0).json().toObject();
    QCOMPARE(body, (QJsonObject{{"type", "products"}, {"context", QJsonObject{{"category_name", "Drinks & Ice"}}}}));
    // The AI failed: its error shows, not the categories again.
    QCOMPARE(sheet->findChild<QLabel*>("aiSuggestTitle")->text(), QStringLiteral("Suggested products"));
    QCOMPARE(w.message(), QStringLiteral("AI service is unavailable. Please try again."));
    QVERIFY(w.chips("aiCategoryChip_").isEmpty());
    QVERIFY(w.addButton()->isVisible());

    w.close();
    SheetWorld failed(/*swahili=*/true);
    failed.server.onResponse("GET", categoriesPath, FakeResponse::empty(500));
    failed.open("products");
    QVERIFY(failed.settled());
    QCOMPARE(failed.message(), QStringLiteral("Ongeza kategoria ya bidhaa"));
    QCOMPARE(failed.toasts.count(), 0);
    QCOMPARE(failed.server.countOf("POST", suggestPath), 0);
  }

  void suggestionAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("retry");
    const QString unavailable = QStringLiteral("AI service is unavailable. Please try again.");
    QTest::newRow("suggestions beside an error code")
        << 200 << answer(threeCategories, "rate_limited") << false << QStringList{"Drinks", "Snacks", "Soap & Care"}
        << QString() << false;
    QTest::newRow("empty without a code") << 200 << answer({}) << false << QStringList()
                                          << QStringLiteral("No suggestions right now. Try again later.") << false;
    QTest::newRow("rate limited") << 200 << answer({}, "rate_limited") << false << QStringList()
                                  << QStringLiteral("Too many requests. Please wait a moment.") << true;
    QTest::newRow("another code") << 200 << answer({}, "quota_exceeded") << false << QStringList() << unavailable << true;
    QTest::newRow("server failure") << 503 << QJsonObject{{"detail", "down"}} << false << QStringList() << unavailable
                                    << true;
    QTest::newRow("answer without ai_enabled")
        << 200 << QJsonObject{{"suggestions", threeCategories}} << false << QStringList() << unavailable << true;
    QTest::newRow("connection lost") << 200 << answer(threeCategories) << true << QStringList() << unavailable << true;
  }
  void suggestionAnswers() {
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    QFETCH(bool, dropped);
    QFETCH(QStringList, chips);
    QFETCH(QString, message);
    QFETCH(bool, retry);
    SheetWorld w;
    FakeResponse response = FakeResponse::json(status, body);
    response.dropConnection = dropped;
    w.server.onResponse("POST", suggestPath, response);
    w.open("expense_categories");
    QVERIFY(w.settled());
    QCOMPARE(w.server.requestsTo("POST", suggestPath).at(0).json().toObject(),
             (QJsonObject{{"type", "expense_categories"}, {"context", QJsonObject{}}}));
    QCOMPARE(w.labels("aiSuggestionChip_"), chips);
    QCOMPARE(w.message(), message);
    auto* tryAgain = w.sheet()->findChild<QPushButton*>("aiSuggestRetry");
    QCOMPARE(tryAgain && tryAgain->isVisible(), retry);
    QVERIFY(!w.addButton()->isEnabled());
    if (!retry) return;
    // "Try again" asks again and shows the new answer.
    w.server.onJson("POST", suggestPath, 200, answer(threeCategories));
    w.click(tryAgain);
    QVERIFY(waitUntil([&] { return w.labels("aiSuggestionChip_").size() == 3; }));
    QCOMPARE(w.server.countOf("POST", suggestPath), 2);
  }

  // Swahili chips create entries under their English names, in the order they were selected: a
  // chip deselected and selected again goes to the end. The chips follow a language switch.
  void selectionOrderAndEnglishNames() {
    SheetWorld w(/*swahili=*/true);
    w.server.onJson("POST", suggestPath, 200, answer(threeCategories));
    w.open("product_categories");
    QVERIFY(w.settled());
    QCOMPARE(w.labels("aiSuggestionChip_"), QStringList({"Vinywaji", "Vitafunio", "Sabuni na Usafi"}));
    for (int i : {0, 1, 2, 0, 0}) w.click(w.chips("aiSuggestionChip_").at(i));
    QCOMPARE(w.sheet()->state().selected, QList<int>({1, 2, 0}));
    QVERIFY(w.chips("aiSuggestionChip_").at(0)->isSelected());
    QCOMPARE(w.addButton()->label(), QStringLiteral("Ongeza 3 zilizochaguliwa"));

    w.window->setLocale(LocaleNotifier::english());
    QVERIFY(waitUntil([&] { return w.labels("aiSuggestionChip_").value(0) == "Drinks"; }));
    QCOMPARE(w.labels("aiSuggestionChip_"), QStringList({"Drinks", "Snacks", "Soap & Care"}));
    QCOMPARE(w.sheet()->state().selected, QList<int>({1, 2, 0}));
    QVERIFY(w.chips("aiSuggestionChip_").at(2)->isSelected());
    QCOMPARE(w.addButton()->label(), QStringLiteral("Add 3 selected"));

    w.click(w.addButton());
    QVERIFY(w.closed());
    QCOMPARE(w.postedNames(categoriesPath), QStringList({"Snacks", "Soap & Care", "Drinks"}));
    QCOMPARE(w.toasts.shown, QStringList({"notice: Added 3 entries"}));
  }

  // A product suggestion goes out with its keys in order: no unit becomes "piece", and a selling
  // price only comes with a price hint; nothing else is sent.
  void productBodies() {
    SheetWorld w;
    w.clock->set(QDateTime::fromMSecsSinceEpoch(1765843212345));
    w.server.onJson("GET", categoriesPath, 200,
                    QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "cat-9"}, {"name", "Food"}, {"tenant_id", "t"}}}},
                                {"total", 1}});
    w.server.onJson("POST", suggestPath, 200,
                    answer({suggestion("Bar soap", "Sabuni"), suggestion("Sugar 1kg", "Sukari", "kg", 3500.5)}));
    w.open("products");
    QVERIFY(w.settled());
    w.click(w.chips("aiCategoryChip_").at(0));
    QVERIFY(waitUntil([&] { return w.chips("aiSuggestionChip_").size() == 2; }));
    w.click(w.chips("aiSuggestionChip_").at(0));
    w.click(w.chips("aiSuggestionChip_").at(1));
    w.click(w.addButton());
    QVERIFY(w.closed());
    const auto posts = w.server.requestsTo("POST", productsPath);
    QCOMPARE(posts.size(), size_t(2));
    QCOMPARE(posts[0].body, QByteArray(R"({"name":"Bar soap","sku":"BAR-SOAP-12345","unit":"piece","category_id":"cat-9"})"));
    QCOMPARE(posts[1].body, QByteArray(R"({"name":"Sugar 1kg","sku":"SUGAR-1KG-12345","unit":"kg","category_id":"cat-9","selling_price":3500.5})"));
  }

  void suggestSku_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sku");
    QTest::newRow("words and digits") << "Sugar 1kg" << "SUGAR-1KG-12345";
    QTest::newRow("runs and ends") << "  --Maziwa  (500ml)!! " << "MAZIWA-500ML-12345";
    QTest::newRow("no Latin letter") << QString::fromUtf8("Чай") << "SKU-12345";
    QTest::newRow("empty") << "" << "SKU-12345";
  }
  void suggestSku() {
    QFETCH(QString, name);
    QFETCH(QString, sku);
    ScopedManualClock clock(QDateTime::fromMSecsSinceEpoch(1765843212345));
    QCOMPARE(AiSuggestNotifier::suggestSku(name), sku);
  }

  // One of three made: the count and the first failure as an error toast, then the checklist
  // and, once it is done, the dashboard refreshed. None made: the first failure's own text, and
  // nothing refreshed. The sheet closes either way.
  void partialAndTotalFailure() {
    SheetWorld w;
    const QString expensePath = QStringLiteral("/api/v1/accounting/expense-categories");
    w.server.onJson("POST", suggestPath, 200, answer(threeCategories));
    int posted = 0;
    w.server.on("POST", expensePath, [&posted](const RecordedRequest&) {
      return ++posted == 2 ? FakeResponse::json(201, QJsonObject{{"id", "c-2"}, {"name", "Snacks"}, {"tenant_id", "t"}})
                           : FakeResponse::json(409, QJsonObject{{"detail", "exists"}});
    });
    auto& checklist = w.container->read(setupChecklistProvider);
    auto& dashboard = w.container->read(dashboardProvider);
    w.open("expense_categories");
    QVERIFY(w.settled());
    QVERIFY(waitUntil([&] { return !dashboard.state().isLoading && !checklist.state().isLoading; }));
    QStringList order;
    const ScopedConnection checklistWatch(
        QObject::connect(&checklist, &SetupChecklistNotifier::changed, w.sheet(),
                         [&] { order << (checklist.state().isLoading ? "checklist busy" : "checklist idle"); }));
    const ScopedConnection dashboardWatch(QObject::connect(&dashboard, &DashboardNotifier::changed, w.sheet(), [&] {
      if (order.isEmpty() || !order.last().startsWith("dashboard")) order << "dashboard";
    }));
    for (int i : {0, 1, 2}) w.click(w.chips("aiSuggestionChip_").at(i));
    w.click(w.addButton());
    QVERIFY(w.closed());
    QCOMPARE(w.postedNames(expensePath), QStringList({"Drinks", "Snacks", "Soap & Care"}));
    QCOMPARE(w.toasts.shown, QStringList({"error: Added 1 entries\nException: exists"}));
    // The dashboard may also change on its own (a reload on reconnecting, on a busy machine late):
    // what counts is that the checklist was refreshed, and the dashboard after it had finished.
    const qsizetype busy = order.indexOf("checklist busy");
    const qsizetype idle = order.lastIndexOf("checklist idle");
    QVERIFY2(busy >= 0 && busy < idle && idle < order.size() - 1 && order.last() == "dashboard",
             qPrintable(order.join(", ")));

    w.close();
    SheetWorld none;
    none.server.onJson("POST", suggestPath, 200, answer(threeCategories));
    none.server.onJson("POST", categoriesPath, 400, QJsonObject{{"detail", "bad"}});
    none.open("product_categories");
    QVERIFY(none.settled());
    none.click(none.chips("aiSuggestionChip_").at(2));
    none.click(none.chips("aiSuggestionChip_").at(0));
    const int statusBefore = none.server.countOf("GET", "/api/v1/onboarding/status");
    none.click(none.addButton());
    QVERIFY(none.closed());
    QCOMPARE(none.postedNames(categoriesPath), QStringList({"Soap & Care", "Drinks"}));
    QCOMPARE(none.toasts.shown, QStringList({"error: Exception: bad"}));
    QTest::qWait(50);
    QCOMPARE(none.server.countOf("GET", "/api/v1/onboarding/status"), statusBefore);
  }

  // Keyboard only, against the demo server: Tab to the chips, Space selects, Enter on the add
  // button adds; the demo then holds the new categories, the checklist counts the step done, and
  // the local table holds them too. Esc closes a sheet.
  void keyboardAddThenStored() {
    SheetWorld w;
    installEnterPressesButtons(qApp);
    w.window->activateWindow();
    w.open("product_categories");
    QVERIFY(w.settled());
    const QStringList names = w.labels("aiSuggestionChip_");
    QVERIFY(names.size() >= 2);
    // From the sheet as it opens, each Tab goes one chip further, then to the add button.
    for (int i = 0; i < names.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("aiSuggestionChip_%1").arg(i));
      if (i < 2) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    }
    QCOMPARE(w.sheet()->state().selected, QList<int>({0, 1}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.addButton());
    QTest::keyClick(w.addButton(), Qt::Key_Return);
    QVERIFY(w.closed());
    QCOMPARE(w.toasts.shown, QStringList({"notice: Added 2 entries"}));
    QCOMPARE(w.postedNames(categoriesPath), names.mid(0, 2));
    auto& checklist = w.container->read(setupChecklistProvider);
    QVERIFY(waitUntil([&] { return !checklist.state().isLoading && checklist.state().status; }));
    QVERIFY(waitUntil([&] { return w.localIds("local_product_categories") == w.demoIds("categories"); }));

    w.open("expense_categories");
    QVERIFY(w.settled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(w.closed());
  }

  // Each entry made is stored from the server's answer as the run makes it: when the sheet closes,
  // the local table holds what the server holds, and no sync pass was needed for it.
  void madeEntriesAreStoredFromTheAnswers_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("collection");
    QTest::newRow("product categories") << "product_categories" << "local_product_categories" << "categories";
    QTest::newRow("expense categories") << "expense_categories" << "local_expense_categories" << "expense_categories";
    QTest::newRow("products") << "products" << "local_products" << "products";
  }
  void madeEntriesAreStoredFromTheAnswers() {
    QFETCH(QString, type);
    QFETCH(QString, table);
    QFETCH(QString, collection);
    SheetWorld w;
    SyncEngine& engine = w.container->read(syncEngineProvider);
    QVERIFY(waitUntil([&] { return !engine.isFlushing() && w.localIds(table) == w.demoIds(collection); }));
    const auto pulls = w.server.countOf("GET", "/api/v1/sync/pull");
    const qsizetype before = w.demoIds(collection).size();
    w.server.onJson("POST", suggestPath, 200, answer({suggestion("Drinking water", "Maji"), suggestion("Juice", "Juisi")}));
    w.open(type);
    QVERIFY(w.settled());
    if (type == "products") {
      w.click(w.chips("aiCategoryChip_").at(0));
      QVERIFY(waitUntil([&] { return w.chips("aiSuggestionChip_").size() == 2; }));
    }
    w.click(w.chips("aiSuggestionChip_").at(0));
    w.click(w.chips("aiSuggestionChip_").at(1));
    w.click(w.addButton());
    QVERIFY(w.closed());
    QCOMPARE(w.toasts.shown, QStringList({"notice: Added 2 entries"}));
    QCOMPARE(w.demoIds(collection).size(), before + 2);
    QCOMPARE(w.localIds(table), w.demoIds(collection));
    QCOMPARE(w.server.countOf("GET", "/api/v1/sync/pull"), pulls);
  }

  // The server stored an added suggestion but its answer was lost: the same suggestion added again
  // from a new opening of the sheet goes out as the first one did (same key, same body, the SKU
  // too) and the demo holds it once.
  void addedAgainAfterALostAnswer_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QJsonObject>("suggested");
    QTest::newRow("product category") << "product_categories" << categoriesPath << "categories"
                                      << suggestion("Cold Drinks", "Vinywaji Baridi");
    QTest::newRow("product") << "products" << productsPath << "products"
                             << suggestion("Fresh Milk 500ml", "Maziwa Fresh", "piece", 1500);
    QTest::newRow("expense category") << "expense_categories" << "/api/v1/accounting/expense-categories"
                                      << "expense_categories" << suggestion("Generator Fuel", "Mafuta ya Jenereta");
  }
  void addedAgainAfterALostAnswer() {
    QFETCH(QString, type);
    QFETCH(QString, path);
    QFETCH(QString, collection);
    QFETCH(QJsonObject, suggested);
    SheetWorld w;
    w.server.onJson("POST", suggestPath, 200, answer({suggested}));
    w.server.setIdempotencyDedup(true);
    const QString name = suggested.value("name_en").toString();
    auto addOnce = [&] {
      if (!w.open(type) || !w.settled()) return false;
      if (type == QLatin1String("products")) {
        w.click(w.chips("aiCategoryChip_").at(0));
        if (!waitUntil([&] { return w.chips("aiSuggestionChip_").size() == 1; })) return false;
      }
      w.click(w.chips("aiSuggestionChip_").at(0));
      w.click(w.addButton());
      return w.closed();
    };
    const auto stored = [&] {
      return w.demo.with([&](QJsonObject& d) {
        int n = 0;
        for (const QJsonValue& record : d.value(collection).toArray()) n += record.toObject().value("name") == name;
        return n;
      });
    };

    // No pull brings the server's copy meanwhile (a pull that does makes the sheet offer the entry
    // no more, which is right too): the entry is added again, as a person presses once more.
    w.server.onResponse("GET", "/api/v1/sync/pull", FakeResponse::json(503, QJsonObject{{"detail", "Busy"}}));
    w.server.setLoseAnswersTo("POST", path, true);
    QVERIFY(addOnce());
    QCOMPARE(w.toasts.count(), 1);
    QVERIFY(w.toasts.last().startsWith("error: "));
    QCOMPARE(stored(), 1);

    w.server.setLoseAnswersTo("POST", path, false);
    w.clock->advance(std::chrono::milliseconds(4321));  // a product's SKU is made from the clock
    QVERIFY(addOnce());
    QCOMPARE(w.toasts.last(), QStringLiteral("notice: Added 1 entries"));
    QCOMPARE(stored(), 1);
    const auto posts = w.server.requestsTo("POST", path);
    QVERIFY(!posts.front().header("X-Idempotency-Key").isEmpty());
    QCOMPARE(posts.back().header("X-Idempotency-Key"), posts.front().header("X-Idempotency-Key"));
    QCOMPARE(posts.back().body, posts.front().body);
  }

  // Closed while the AI is asked, and while entries are made: nothing shows and nothing breaks;
  // what the server made stays made.
  void closedWhileRunning() {
    SheetWorld w;
    FakeResponse waiting = FakeResponse::json(200, answer(threeCategories));
    waiting.hang = true;
    w.server.onResponse("POST", suggestPath, waiting);
    w.open("expense_categories");
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", suggestPath) == 1; }));
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    QVERIFY(w.closed());
    w.server.releaseHangs();
    QTest::qWait(100);

    w.server.onJson("POST", suggestPath, 200, answer(threeCategories));
    FakeResponse slow = FakeResponse::json(201, QJsonObject{{"id", "e-1"}, {"name", "Drinks"}, {"tenant_id", "t"}});
    slow.hang = true;
    w.server.onResponse("POST", "/api/v1/accounting/expense-categories", slow);
    w.open("expense_categories");
    QVERIFY(w.settled());
    w.click(w.chips("aiSuggestionChip_").at(0));
    w.click(w.chips("aiSuggestionChip_").at(1));
    w.click(w.addButton());
    QVERIFY(w.addButton()->isLoading());
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", "/api/v1/accounting/expense-categories") == 1; }));
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    QVERIFY(w.closed());
    w.server.releaseHangs();
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", "/api/v1/accounting/expense-categories") == 2; }));
    w.server.releaseHangs();
    QTest::qWait(100);
    QCOMPARE(w.toasts.count(), 0);
  }
};

// The demo server's suggestions and its new business, as the application reads them.
class AiSuggestDemoTest : public QObject {
  Q_OBJECT
 private slots:
  void suggestionsThenRateLimited() {
    AppWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    auto& onboarding = w.container->read(onboardingServiceProvider);
    const AISuggestResult products = awaitTask(onboarding.suggest("products", QJsonObject{{"category_name", "Food"}}));
    QVERIFY(!products.errorCode);
    QVERIFY(products.suggestions.size() >= 3);
    bool withoutUnit = false, withPrice = false;
    for (const AISuggestion& s : products.suggestions) {
      QVERIFY(!s.nameEn.isEmpty() && !s.nameSw.isEmpty() && s.nameEn != s.nameSw);
      withoutUnit = withoutUnit || !s.unit;
      withPrice = withPrice || s.priceHint;
    }
    QVERIFY(withoutUnit && withPrice);
    // Within the minute, whatever the type.
    const AISuggestResult again = awaitTask(onboarding.suggest("expense_categories", QJsonObject{}));
    QCOMPARE(again.errorCode, std::optional<QString>("rate_limited"));
    QVERIFY(again.suggestions.isEmpty());
  }

  void newBusiness() {
    AppWorld w(AppWorld::Options{.demoRoutes = true});
    makeNewBusiness(w.demo);
    w.signInAsDemoOwner();
    for (const char* collection : {"categories", "products", "services", "expense_categories"})
      QVERIFY2(w.demoIds(collection).isEmpty(), collection);
    const OnboardingStatus status = awaitTask(w.container->read(onboardingServiceProvider).getStatus());
    QVERIFY(status.aiEnabled);
    for (const ChecklistItem& item : status.items)
      if (item.key != "business_profile") QVERIFY2(!item.completed, qPrintable(item.key));
  }
};

ZORVEK_TEST(AiSuggestSheetTest);
ZORVEK_TEST(AiSuggestDemoTest);
#include "test_ai_suggest_sheet.moc"
