#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "platform/notifier.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/load_error_toast.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"

namespace {

LoadStates* makeStates(bool withErrorView, bool keepsContent, bool errorInTitle = false, bool withNoMatch = false) {
  std::optional<MessageView::Options> error;
  if (withErrorView)
    error = MessageView::Options{.name = QStringLiteral("listError"),
                                 .icon = QStringLiteral("error_outline"),
                                 .error = true,
                                 .title = QStringLiteral("Failed to load")};
  std::optional<MessageView::Options> noMatch;
  if (withNoMatch)
    noMatch = MessageView::Options{
        .name = QStringLiteral("listNoMatch"), .icon = QStringLiteral("search"), .hasAction = false};
  auto* content = new QLabel(QStringLiteral("rows"));
  content->setObjectName(QStringLiteral("listRows"));
  return new LoadStates({.name = QStringLiteral("listStates"),
                         .empty = MessageView::Options{.name = QStringLiteral("listEmpty"),
                                                       .icon = QStringLiteral("inbox"),
                                                       .title = QStringLiteral("Nothing yet"),
                                                       .hasAction = false},
                         .noMatch = std::move(noMatch),
                         .error = std::move(error),
                         .errorInTitle = errorInTitle,
                         .keepsContent = keepsContent},
                        content);
}

// A notifier whose load error is dropped by every state it publishes next, as the list
// notifiers' `copyWith` does, and taken out by `clearError`.
struct ErrorState {
  std::optional<QString> errorMessage;
  int rows = 0;
};
class ErrorNotifier : public StateNotifier<ErrorState> {
 public:
  void publish(std::optional<QString> error, int rows = 0) { setState({std::move(error), rows}); }
  void clearError() {
    ++clears;
    setState({std::nullopt, state().rows});
  }
  int clears = 0;
};

QCoro::Task<> countPull(int* pulls) {
  ++*pulls;
  co_return;
}

}  // namespace

class LoadStatesTest : public QObject {
  Q_OBJECT

 private slots:
  // Which view a state shows: loading wins over a failure, a failure over an empty list. Without
  // an error view a failure shows what is there; keepsContent leaves rows shown in place while a
  // reload runs and after it fails, but not an empty list. A list emptied by a filter shows the
  // no-match view where there is one.
  void viewForEachState_data() {
    QTest::addColumn<bool>("errorView");
    QTest::addColumn<bool>("noMatchView");
    QTest::addColumn<bool>("keepsContent");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("shown");
    // clang-format off
    //                                                   error  noMatch keeps  loading failed empty  filtered
    QTest::newRow("first load")                       << true  << false << false << true  << false << true  << false << "listLoading";
    QTest::newRow("reload over rows")                 << true  << false << false << true  << false << false << false << "listLoading";
    QTest::newRow("loading and failed")               << true  << false << false << true  << true  << true  << false << "listLoading";
    QTest::newRow("failed")                           << true  << false << false << false << true  << true  << false << "listError";
    QTest::newRow("failed with rows")                 << true  << false << false << false << true  << false << false << "listError";
    QTest::newRow("empty")                            << true  << false << false << false << false << true  << false << "listEmpty";
    QTest::newRow("rows")                             << true  << false << false << false << false << false << false << "listRows";
    QTest::newRow("no error view: failed")            << false << false << false << false << true  << true  << false << "listEmpty";
    QTest::newRow("no error view: failed with rows")  << false << false << false << false << true  << false << false << "listRows";
    QTest::newRow("kept: reload over rows")           << true  << false << true  << true  << false << false << false << "listRows";
    QTest::newRow("kept: failed with rows")           << true  << false << true  << false << true  << false << false << "listRows";
    QTest::newRow("kept: first load")                 << true  << false << true  << true  << false << true  << false << "listLoading";
    QTest::newRow("kept: failed, nothing")            << true  << false << true  << false << true  << true  << false << "listError";
    QTest::newRow("filtered")                         << true  << true  << false << false << false << true  << true  << "listNoMatch";
    QTest::newRow("filtered, no such view")           << true  << false << false << false << false << true  << true  << "listEmpty";
    QTest::newRow("empty, not filtered")              << true  << true  << false << false << false << true  << false << "listEmpty";
    QTest::newRow("filtered while loading")           << true  << true  << false << true  << false << true  << true  << "listLoading";
    QTest::newRow("filtered and failed")              << true  << true  << false << false << true  << true  << true  << "listError";
    // clang-format on
  }
  void viewForEachState() {
    QFETCH(bool, errorView);
    QFETCH(bool, noMatchView);
    QFETCH(bool, keepsContent);
    QFETCH(bool, loading);
    QFETCH(bool, failed);
    QFETCH(bool, empty);
    QFETCH(bool, filtered);
    QFETCH(QString, shown);
    ScreenWorld w;
    LoadStates* states = w.show(makeStates(errorView, keepsContent, false, noMatchView));
    states->loadingView()->setObjectName(QStringLiteral("listLoading"));
    states->showLoad({.loading = false, .error = std::nullopt, .empty = false});  // a state before
    states->showLoad({.loading = loading,
                      .error = failed ? std::optional<QString>(QStringLiteral("Network error")) : std::nullopt,
                      .empty = empty,
                      .filtered = filtered});
    QCOMPARE(states->currentWidget()->objectName(), shown);
    QVERIFY(states->currentWidget()->isVisible());
  }

  // The failure's text goes into the error view (its text, or its title when asked); Retry asks
  // the page to load again.
  void errorViewTellsAndRetries_data() {
    QTest::addColumn<bool>("inTitle");
    QTest::newRow("text") << false;
    QTest::newRow("title") << true;
  }
  void errorViewTellsAndRetries() {
    QFETCH(bool, inTitle);
    ScreenWorld w;
    LoadStates* states = w.show(makeStates(true, false, inTitle));
    QSignalSpy retries(states, &LoadStates::retryPressed);
    states->showLoad({.error = QStringLiteral("Network error"), .empty = true});
    QCOMPARE(states->shown(), LoadStates::Shown::error);
    QCOMPARE(w.find<QLabel>(inTitle ? "listErrorTitle" : "listErrorText")->text(), QStringLiteral("Network error"));
    if (!inTitle) QCOMPARE(w.find<QLabel>("listErrorTitle")->text(), QStringLiteral("Failed to load"));
    QTest::mouseClick(w.find<QPushButton>("listErrorAction"), Qt::LeftButton);
    QCOMPARE(retries.count(), 1);
    QCOMPARE(w.find<QPushButton>("listErrorAction")->text(), QStringLiteral("Retry"));
  }

  // A page with nothing to be empty of (a detail page) shows a blank page when the record is not
  // there: neither the skeleton nor the content's stale rows.
  void withoutAnEmptyViewNothingIsBlank() {
    ScreenWorld w;
    auto* content = new QLabel(QStringLiteral("record"));
    auto* states = w.show(new LoadStates({.name = QStringLiteral("detailStates")}, content));
    states->showLoad({});
    QCOMPARE(states->currentWidget(), content);
    states->showLoad({.empty = true});
    QCOMPARE(states->shown(), LoadStates::Shown::empty);
    QVERIFY(!states->emptyView());
    QVERIFY(states->currentWidget() != content);
    QVERIFY(states->currentWidget() != states->loadingView());
    QVERIFY(states->currentWidget()->findChildren<QWidget*>().isEmpty());
  }

  // A message view claims its height only while shown: hidden behind a short list it would make
  // a low page scroll as one for nothing.
  void hiddenMessagesTakeNoHeight() {
    ScreenWorld w;
    auto* content = new QLabel(QStringLiteral("rows"));
    auto* loading = new QLabel(QStringLiteral("loading"));
    auto* states = w.show(new LoadStates({.name = QStringLiteral("listStates"),
                                          .loading = loading,
                                          .empty = MessageView::Options{.name = QStringLiteral("listEmpty"),
                                                                        .icon = QStringLiteral("inbox"),
                                                                        .title = QStringLiteral("Nothing yet"),
                                                                        .text = QStringLiteral("Add the first one")},
                                          .error = MessageView::Options{.name = QStringLiteral("listError"),
                                                                        .icon = QStringLiteral("error_outline"),
                                                                        .error = true,
                                                                        .title = QStringLiteral("Failed to load")}},
                                         content));
    const int messageHeight = states->emptyView()->minimumSizeHint().height();
    QVERIFY(messageHeight > content->minimumSizeHint().height());
    states->showLoad({});
    QVERIFY2(states->minimumSizeHint().height() < messageHeight,
             qPrintable(QString::number(states->minimumSizeHint().height())));
    states->showLoad({.empty = true});
    QVERIFY(states->minimumSizeHint().height() >= messageHeight);
    states->showLoad({.error = QStringLiteral("Network error"), .empty = true});
    QVERIFY(states->minimumSizeHint().height() >= states->errorView()->minimumSizeHint().height());
  }

  // A list that refreshes when pulled does so when empty too: the empty view scrolls inside its
  // own pull area.
  void emptyViewPullsWhenAsked() {
    ScreenWorld w;
    int pulls = 0;
    auto* states = w.show(new LoadStates({.name = QStringLiteral("listStates"),
                                          .empty = MessageView::Options{.name = QStringLiteral("listEmpty"),
                                                                        .icon = QStringLiteral("inbox"),
                                                                        .title = QStringLiteral("Nothing yet"),
                                                                        .hasAction = false},
                                          .pullEmpty = [&pulls] { return countPull(&pulls); }},
                                         new QLabel(QStringLiteral("rows"))));
    states->showLoad({.empty = true});
    auto* pull = w.find<PullToRefreshArea>("listEmptyPull");
    QVERIFY(pull);
    QCOMPARE(states->currentWidget(), pull);
    QVERIFY(w.shows("listEmptyTitle"));
    QVERIFY(pull->refresh());
    QTRY_COMPARE(pulls, 1);
  }

  // A notifier that drops its failure with its next state: the failure is toasted once, after the
  // turn, with the text it was published with, and then taken out. One already there when the
  // page opens is told too (nobody told it yet).
  void clearedErrorsToastOnceAfterTheTurn() {
    ScreenWorld w;
    ErrorNotifier notifier;
    notifier.publish(QStringLiteral("Old failure"), 2);
    auto* host = w.show(new QWidget);
    toastLoadErrors(
        host, notifier, [](const ErrorState& s) { return s.errorMessage; }, [&notifier] { notifier.clearError(); });
    QVERIFY(w.toasts.shown.isEmpty());
    QTRY_COMPARE(notifier.clears, 1);
    QCOMPARE(w.toasts.shown, QStringList({"error: Old failure"}));
    QCOMPARE(notifier.state().errorMessage, std::nullopt);
    QCOMPARE(notifier.state().rows, 2);

    notifier.publish(QStringLiteral("Network error"));
    notifier.publish(std::nullopt, 3);  // the next state no longer carries it
    QVERIFY(w.toasts.shown.size() == 1);
    QTRY_COMPARE(w.toasts.shown.size(), 2);
    QCOMPARE(w.toasts.shown.last(), QStringLiteral("error: Network error"));
    QCOMPARE(notifier.clears, 1);  // nothing left to take out

    notifier.publish(QStringLiteral("Timed out"), 3);
    QTRY_COMPARE(notifier.clears, 2);
    QCOMPARE(w.toasts.shown, QStringList({"error: Old failure", "error: Network error", "error: Timed out"}));
    QCOMPARE(notifier.state().rows, 3);
  }
};

ZORVEK_TEST(LoadStatesTest);
#include "test_load_states.moc"
