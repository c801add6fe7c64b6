/*
 * Tests SearchableDropdown's search sheet against ScriptedSearch, which records every query and
 * either answers at once with two items or holds each query until the test answers or fails it.
 * Fixture builds a window holding one dropdown whose search forwards to ScriptedSearch and whose
 * selection callback records the chosen value and the overlay depth at that moment. Its helpers
 * look the open sheet, query field, result list and visible page up by object name, so they are
 * valid only while a sheet exists under the window.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "providers/locale_provider.h"
#include "widgets/overlay_host.h"
#include "platform/pop_completion.h"
#include "widgets/searchable_dropdown.h"
#include "support/test_registry.h"

namespace {

// A search whose answers the test gives one query at a time (or at once, unless `hold`).
class ScriptedSearch : public QObject {
  Q_OBJECT
 public:
  // Every query passed to run, in call order, including the empty one sent when the sheet opens.
  QStringList calls;
  bool hold = false;

  // Without hold, the query "ab" answers at once with "ab1" and "ab2"; with hold, the coroutine
  // waits on a completion kept under the query's text.
  QCoro::Task<QList<QString>> run(QString query) {
    calls << query;
    if (!hold) co_return QList<QString>{query + "1", query + "2"};
    auto gate = std::make_shared<PopCompletion>();
    // A second held run of the same query text replaces the earlier gate, which then can no longer
    // be answered.
    gates_[query] = gate;
    co_await qCoro(gate.get(), &PopCompletion::completed);
    // An empty completion value, as sent by fail, becomes a thrown failure of the search task.
    if (!gate->value().has_value()) throw std::runtime_error("search failed");
    co_return std::any_cast<QList<QString>>(gate->value());
  }
  // The query must still be held: map::at throws std::out_of_range for one never run with hold
  // set.
  void answer(const QString& query, QList<QString> items) {
    gates_.at(query)->complete(std::move(items));
    settle();
  }
  void fail(const QString& query) {
    // Completing with an empty value is what makes run throw.
    gates_.at(query)->complete({});
    settle();
  }

 private:
  // Lets the awaiting coroutines resume (signal awaiters resume through the event loop).
  static void settle() {
    // Five rounds of event processing let the awaiting coroutine resume and the sheet apply its
    // answer before the test checks it.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::map<QString, std::shared_ptr<PopCompletion>> gates_;
};

struct Fixture {
  Fixture() {
    window.resize(800, 700);
    // The search and selection lambdas capture this, so they rely on the Fixture outliving the
    // dropdown's use of them.
    dropdown = new SearchableDropdown<QString>({.hint = "Select Product",
                                                .search = [this](QString q) { return search.run(std::move(q)); },
                                                .itemLabel = [](const QString& s) { return s; },
                                                .onSelected =
                                                    [this](const QString& s) {
                                                      selected << s;
                                                      // Recording the overlay depth here lets tests show
                                                      // the sheet was already closed when the callback
                                                      // ran: 0 means no overlay open.
                                                      depthWhenSelected = OverlayHost::of(&window)->depth();
                                                    }},
                                               &window);
    window.show();
  }
  // findChild returns the first matching sheet under the window, so a closed sheet not yet deleted
  // can still be found.
  SearchSheet* sheet() { return window.findChild<SearchSheet*>(); }
  QLineEdit* query() { return sheet()->findChild<QLineEdit*>("searchQuery"); }
  QStringList shown() {
    auto* list = sheet()->findChild<QListWidget*>("searchResults");
    QStringList out;
    // While the loading or empty page is showing, the list's old rows are not reported.
    if (sheet()->findChild<QStackedWidget*>()->currentWidget() != list) return out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  QWidget* visiblePage() { return sheet()->findChild<QStackedWidget*>()->currentWidget(); }

  QWidget window;
  ScriptedSearch search;
  SearchableDropdown<QString>* dropdown;
  QStringList selected;
  int depthWhenSelected = -1;
};

}  // namespace

class SearchableDropdownTest : public QObject {
  Q_OBJECT
 private slots:
  void searchesOnOpenAndAtEachChange() {
    Fixture f;
    QTest::mouseClick(f.dropdown, Qt::LeftButton);
    QVERIFY(f.sheet());
    // Opening the sheet searches once with the empty query before anything is typed.
    QCOMPARE(f.search.calls, QStringList({""}));
    QCOMPARE(f.query()->placeholderText(), QString("Search select product..."));
    QTest::keyClicks(f.query(), "ab");
    QCOMPARE(f.search.calls, QStringList({"", "a", "ab"}));
    QCOMPARE(f.shown(), QStringList({"ab1", "ab2"}));
    // Untrimmed, and on a bottom sheet even on a wide window.
    f.window.resize(1300, 700);
    QTest::keyClick(f.query(), Qt::Key_Space);
    QCOMPARE(f.search.calls.last(), QString("ab "));
    // Overlay 0 is the sheet; isDialog being false means it still opens as a bottom sheet at 1300
    // pixels wide.
    QVERIFY(!OverlayHost::of(&f.window)->isDialog(0));
  }

  // The hint's prefix follows the language of the window the sheet opens in: a Swahili window
  // reads "Tafuta ...", never "Search chagua ...".
  void hintPrefixFollowsTheLanguage_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("placeholder");
    QTest::newRow("en") << false << "Search select product...";
    QTest::newRow("sw") << true << "Tafuta select product...";
  }
  void hintPrefixFollowsTheLanguage() {
    QFETCH(bool, swahili);
    QFETCH(QString, placeholder);
    Fixture f;
    f.window.setLocale(swahili ? LocaleNotifier::swahili() : LocaleNotifier::english());
    QTest::mouseClick(f.dropdown, Qt::LeftButton);
    QVERIFY(f.sheet());
    QCOMPARE(f.query()->placeholderText(), placeholder);
    QCOMPARE(f.query()->accessibleName(), placeholder);
  }

  void staleAnswerIsDropped() {
    Fixture f;
    f.search.hold = true;
    f.dropdown->openSheet();
    f.search.answer("", {"x", "y"});
    // Typing "ab" sends two held queries, "a" then "ab", so the sheet keeps loading until the
    // newest is answered.
    QTest::keyClicks(f.query(), "ab");
    QVERIFY(f.sheet()->isLoading());
    f.search.answer("ab", {"newest"});
    QCOMPARE(f.shown(), QStringList({"newest"}));
    // The answer to "a" comes after the one to "ab" and must not replace it.
    f.search.answer("a", {"older"});  // arrives last, answers an older query
    QCOMPARE(f.shown(), QStringList({"newest"}));
    QVERIFY(!f.sheet()->isLoading());

    // A stale answer while the newest is still out keeps the loading state.
    QTest::keyClicks(f.query(), "c");
    QTest::keyClicks(f.query(), "d");
    // With "abc" and "abcd" both out, answering only the older "abc" leaves the loading page up.
    f.search.answer("abc", {"older"});
    QVERIFY(f.sheet()->isLoading());
    QCOMPARE(f.visiblePage()->objectName(), QString("searchLoading"));
  }

  void failedSearchKeepsTheListAndEmptyAnswerSaysSo() {
    Fixture f;
    f.search.hold = true;
    f.dropdown->openSheet();
    f.search.answer("", {"kept"});
    QTest::keyClicks(f.query(), "z");
    // The failure leaves the earlier answer to the empty query on screen instead of clearing it.
    f.search.fail("z");
    QVERIFY(!f.sheet()->isLoading());
    QCOMPARE(f.shown(), QStringList({"kept"}));

    QTest::keyClicks(f.query(), "q");
    // An empty answer switches to the searchEmpty page rather than showing an empty list.
    f.search.answer("zq", {});
    QCOMPARE(f.visiblePage()->objectName(), QString("searchEmpty"));
    QCOMPARE(qobject_cast<QLabel*>(f.visiblePage())->text(), QString("No results found"));
  }

  void choosingClosesTheSheetFirst() {
    Fixture f;
    f.dropdown->openSheet();
    auto* list = f.sheet()->findChild<QListWidget*>("searchResults");
    // Unheld, the opening search of "" answers "1" and "2", so item 1 is "2".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(f.selected, QStringList({"2"}));
    QCOMPARE(f.depthWhenSelected, 0);

    // Dismissed without a choice: nothing is called.
    f.dropdown->openSheet();
    QTest::keyClick(f.query(), Qt::Key_Escape);
    QCOMPARE(OverlayHost::of(&f.window)->depth(), 0);
    QCOMPARE(f.selected, QStringList({"2"}));
  }

  // From the keyboard: Enter in the query takes the first result; Down walks the results and
  // Enter takes the highlighted one.
  void keyboardChoosesAResult() {
    Fixture f;
    QTest::keyClick(f.dropdown, Qt::Key_Return);
    QTest::keyClicks(f.query(), "s");
    QTest::keyClick(f.query(), Qt::Key_Return);
    QCOMPARE(f.selected, QStringList({"s1"}));
    QCOMPARE(f.depthWhenSelected, 0);
    // Deleting the closed sheet now keeps sheet() below from finding it instead of the newly
    // opened one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed sheet goes

    f.dropdown->openSheet();
    QTest::keyClicks(f.query(), "t");
    // Down from the query moves into the results; the next Down in the list goes from "t1" to
    // "t2", which Enter takes.
    QTest::keyClick(f.query(), Qt::Key_Down);
    auto* list = f.sheet()->findChild<QListWidget*>("searchResults");
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.selected, QStringList({"s1", "t2"}));
  }

  void fieldShowsHintOrSelection() {
    Fixture f;
    auto* text = f.dropdown->findChild<QLabel*>("searchableDropdownText");
    QCOMPARE(text->text(), QString("Select Product"));
    // The muted property marks the hint text, and it is cleared once a selection label is set.
    QVERIFY(text->property("muted").toBool());
    f.dropdown->setSelectedLabel(QString("Sugar 1kg"));
    QCOMPARE(text->text(), QString("Sugar 1kg"));
    QVERIFY(!text->property("muted").toBool());
  }
};

ZORVEK_TEST(SearchableDropdownTest);
#include "test_searchable_dropdown.moc"
