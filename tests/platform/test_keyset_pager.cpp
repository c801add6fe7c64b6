#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

#include "platform/pop_completion.h"
#include "providers/keyset_pager.h"
#include "support/test_registry.h"
#include "utils/api_error.h"

namespace {

// A page read that answers when the test says: with a page number, or with a failure (no value).
QCoro::Task<int> gatedPage(std::shared_ptr<PopCompletion> gate) {
  co_await qCoro(gate.get(), &PopCompletion::completed);
  if (!gate->value().has_value()) throw std::runtime_error("page failed");
  co_return std::any_cast<int>(gate->value());
}

// A notifier's shape: the pager is a member, so it goes with its owner.
struct Owner : QObject {
  KeysetPager pager;
};

struct Pages {
  QPointer<Owner> owner = new Owner;
  QList<int> appended;
  QStringList failures;
  int reads = 0;

  ~Pages() { delete owner.data(); }

  // Asks for the next page; answers the gate of the read it started (or of none).
  std::shared_ptr<PopCompletion> next() {
    auto gate = std::make_shared<PopCompletion>();
    owner->pager.readNext<int>(
        owner,
        [this, gate] {
          ++reads;
          return gatedPage(gate);
        },
        [this](int page) { appended << page; },
        [this](std::exception_ptr failure) {
          try {
            std::rethrow_exception(failure);
          } catch (const std::exception& e) {
            failures << QString::fromUtf8(e.what());
          }
        },
        QStringLiteral("test page"));
    return gate;
  }
  static void answer(const std::shared_ptr<PopCompletion>& gate, std::any page) {
    gate->complete(std::move(page));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

struct ListState {
  QList<int> rows;
  bool hasMore = false;
  std::optional<QString> errorMessage;
};
struct RowPage {
  QList<int> rows;
  bool hasMore = false;
};

QCoro::Task<RowPage> gatedRows(std::shared_ptr<PopCompletion> gate) {
  co_await qCoro(gate.get(), &PopCompletion::completed);
  if (!gate->value().has_value()) throw std::runtime_error("page failed");
  co_return std::any_cast<RowPage>(gate->value());
}

// A list notifier whose loadMore is the pager's appendNext.
class ListNotifier : public StateNotifier<ListState> {
 public:
  using StateNotifier::StateNotifier;
  std::optional<int> readAfter;  // the last row a page was read after
  qsizetype shownWhenAdopted = -1;
  std::shared_ptr<PopCompletion> gate = std::make_shared<PopCompletion>();

  void loadMore() {
    pager_.appendNext(
        this, &ListNotifier::setState, &ListState::rows, &RowPage::rows,
        [this](const int& last) {
          readAfter = last;
          return gatedRows(gate);
        },
        [this](ListState& next, const RowPage&) { shownWhenAdopted = next.rows.size(); }, QStringLiteral("test list"));
  }

 private:
  KeysetPager pager_;
};

}  // namespace

class KeysetPagerTest : public QObject {
  Q_OBJECT
 private slots:
  // One page at a time, appended when it answers; a failure goes to its handler and the next
  // read may start.
  void readsOnePageAtATime() {
    Pages p;
    auto first = p.next();
    p.next();
    QCOMPARE(p.reads, 1);
    QVERIFY(p.owner->pager.isReading());
    Pages::answer(first, 1);
    QCOMPARE(p.appended, QList<int>{1});
    QVERIFY(!p.owner->pager.isReading());
    auto failing = p.next();
    Pages::answer(failing, {});
    QCOMPARE(p.failures, QStringList{"page failed"});
    QVERIFY(!p.owner->pager.isReading());
    Pages::answer(p.next(), 2);
    QCOMPARE(p.appended, QList<int>({1, 2}));
    QCOMPARE(p.reads, 3);
  }

  // A page that answers after the rows it followed were replaced, after a reset, or after its
  // owner went is dropped, its failure too.
  void aPageOvertakenMeanwhileIsDropped_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("fails");
    for (const char* what : {"rows replaced", "reset", "owner gone"}) {
      QTest::addRow("%s", what) << QString(what) << false;
      QTest::addRow("%s, failing", what) << QString(what) << true;
    }
  }
  void aPageOvertakenMeanwhileIsDropped() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, fails);
    Pages p;
    auto old = p.next();
    std::shared_ptr<PopCompletion> fresh;
    if (meanwhile == "rows replaced") {
      p.owner->pager.rowsReplaced();
    } else if (meanwhile == "reset") {
      // A reset lets the next read start at once; the old answer must leave it under way.
      p.owner->pager.reset();
      fresh = p.next();
      QCOMPARE(p.reads, 2);
    } else {
      delete p.owner.data();
    }
    Pages::answer(old, fails ? std::any() : std::any(1));
    QVERIFY(p.appended.isEmpty());
    QVERIFY(p.failures.isEmpty());
    if (!p.owner) return;
    if (fresh) {
      QVERIFY(p.owner->pager.isReading());
      Pages::answer(fresh, 2);
      QCOMPARE(p.appended, QList<int>{2});
    }
    QVERIFY(!p.owner->pager.isReading());
  }

  // A list's next page: read after its last row only when there is more and a row is shown; its
  // rows appended and its hasMore taken, the error shown kept; a failure shown as the error with
  // the rows and hasMore left as they were.
  void appendsTheNextPageOfAList_data() {
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<bool>("hasMore");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QList<int>>("rows");  // after the page
    QTest::addColumn<bool>("read");
    QTest::newRow("a page") << QList<int>{1, 2} << true << false << QList<int>{1, 2, 3, 4} << true;
    QTest::newRow("a failure") << QList<int>{1, 2} << true << true << QList<int>{1, 2} << true;
    QTest::newRow("no more") << QList<int>{1, 2} << false << false << QList<int>{1, 2} << false;
    QTest::newRow("nothing shown") << QList<int>{} << true << false << QList<int>{} << false;
  }
  void appendsTheNextPageOfAList() {
    QFETCH(QList<int>, shown);
    QFETCH(bool, hasMore);
    QFETCH(bool, fails);
    QFETCH(QList<int>, rows);
    QFETCH(bool, read);
    ListNotifier list(ListState{shown, hasMore, QStringLiteral("shown before")});
    list.loadMore();
    QCOMPARE(list.readAfter.has_value(), read);
    if (!read) return;
    QCOMPARE(*list.readAfter, shown.constLast());
    Pages::answer(list.gate, fails ? std::any() : std::any(RowPage{{3, 4}, false}));
    QCOMPARE(list.state().rows, rows);
    if (fails) {
      QVERIFY(list.state().hasMore);
      QCOMPARE(list.state().errorMessage,
               ApiError::message(std::make_exception_ptr(std::runtime_error("page failed"))));
      QCOMPARE(list.shownWhenAdopted, -1);
    } else {
      QVERIFY(!list.state().hasMore);
      QCOMPARE(list.state().errorMessage, QString("shown before"));
      QCOMPARE(list.shownWhenAdopted, 4);
    }
  }
};

ZORVEK_TEST(KeysetPagerTest);
#include "test_keyset_pager.moc"
