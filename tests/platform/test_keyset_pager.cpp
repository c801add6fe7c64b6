#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

#include "platform/pop_completion.h"
#include "providers/keyset_pager.h"
#include "support/test_registry.h"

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
};

ZORVEK_TEST(KeysetPagerTest);
#include "test_keyset_pager.moc"
