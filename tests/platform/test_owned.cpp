#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <memory>
#include <stdexcept>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "platform/owned.h"
#include "support/test_registry.h"

// `owned(owner, task)`: while the owner lives, the task's value or exception reaches the awaiting
// coroutine unchanged; once the owner is gone, the awaiting coroutine is never resumed, neither
// after the await nor in the catch around it.
namespace {

// Opened by the test: the awaited "request" finishes then.
class Gate : public QObject {
  Q_OBJECT
 signals:
  void opened(bool fail);
};

// `answered` is set as it finishes; the relay has run once the task is done.
QCoro::Task<int> request(Gate* gate, bool* answered) {
  const bool fail = co_await qCoro(gate, &Gate::opened);
  *answered = true;
  if (fail) throw std::runtime_error("request aborted");
  co_return 42;
}

// What the owner's coroutine got to; it lives in the test, not in the owner.
struct Reached {
  bool resumed = false;
  int value = 0;
  bool caught = false;
  QString error;
};

// The owner's coroutine touches its own member after the await and in its catch, as a notifier
// does; `reached` tells the test what ran.
QCoro::Task<int> finished() { co_return 7; }

template <class Owner>
QCoro::Task<> awaitRequest(Owner* owner, QCoro::Task<int> sent, Reached* reached) {
  try {
    const int value = co_await owned(owner, std::move(sent));
    owner->touched = true;
    reached->resumed = true;
    reached->value = value;
  } catch (const std::exception& e) {
    owner->touched = true;
    reached->caught = true;
    reached->error = QString::fromUtf8(e.what());
  }
}

class NotifierOwner : public QObject {
 public:
  bool touched = false;
};

class PlainOwner : public LifeTracked {
 public:
  bool touched = false;
};

// Starts the owner's coroutine, opens the gate (after deleting the owner when asked) and lets
// the relay run.
template <class Owner>
Reached run(std::unique_ptr<Owner> owner, bool fail, bool deleteOwnerFirst) {
  Gate gate;
  Reached reached;
  bool answered = false;
  auto sent = request(&gate, &answered);
  QCoro::Task<> awaiting = awaitRequest(owner.get(), std::move(sent), &reached);
  if (deleteOwnerFirst) owner.reset();
  emit gate.opened(fail);
  if (!QTest::qWaitFor([&answered] { return answered; })) qFatal("the request never finished");
  QCoreApplication::processEvents();
  return reached;
}

}  // namespace

class OwnedTest : public QObject {
  Q_OBJECT

 private slots:
  void passesThroughOrEndsQuietly_data() {
    QTest::addColumn<bool>("qobjectOwner");
    QTest::addColumn<bool>("fail");
    QTest::addColumn<bool>("ownerGone");
    for (const bool qobjectOwner : {true, false}) {
      const char* kind = qobjectOwner ? "QObject owner" : "LifeTracked owner";
      QTest::addRow("%s alive, value", kind) << qobjectOwner << false << false;
      QTest::addRow("%s alive, exception", kind) << qobjectOwner << true << false;
      QTest::addRow("%s gone, value", kind) << qobjectOwner << false << true;
      QTest::addRow("%s gone, exception", kind) << qobjectOwner << true << true;
    }
  }
  void passesThroughOrEndsQuietly() {
    QFETCH(bool, qobjectOwner);
    QFETCH(bool, fail);
    QFETCH(bool, ownerGone);
    const Reached reached = qobjectOwner ? run(std::make_unique<NotifierOwner>(), fail, ownerGone)
                                         : run(std::make_unique<PlainOwner>(), fail, ownerGone);
    if (ownerGone) {
      QVERIFY(!reached.resumed);
      QVERIFY(!reached.caught);
      return;
    }
    QCOMPARE(reached.resumed, !fail);
    QCOMPARE(reached.caught, fail);
    if (fail) {
      QCOMPARE(reached.error, QStringLiteral("request aborted"));
    } else {
      QCOMPARE(reached.value, 42);
    }
  }

  // A task that has already finished when it is awaited passes its value through at once.
  void aFinishedTaskPassesThrough() {
    NotifierOwner owner;
    Reached reached;
    auto sent = finished();
    QCoro::Task<> awaiting = awaitRequest(&owner, std::move(sent), &reached);
    QVERIFY(reached.resumed);
    QCOMPARE(reached.value, 7);
    QVERIFY(owner.touched);
  }

  // A copied owner has its own life: the copy's death does not end the original's awaits.
  void aCopiedOwnerLivesOnItsOwn() {
    PlainOwner original;
    Gate gate;
    Reached reached;
    bool answered = false;
    auto sent = request(&gate, &answered);
    QCoro::Task<> awaiting = awaitRequest(&original, std::move(sent), &reached);
    { const PlainOwner copy = original; }
    emit gate.opened(false);
    QTRY_VERIFY(reached.resumed);
  }
};

ZORVEK_TEST(OwnedTest);

#include "test_owned.moc"
