#include <QTest>
#include <QCoroTimer>
#include <QTimer>

#include <stdexcept>

#include "support/await_task.h"
#include "support/test_registry.h"

namespace {
// Fails after a real trip through the event loop, as a network or database task does.
QCoro::Task<int> failAfterALoopTurn(QString text) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(0);
  co_await timer;
  throw std::runtime_error(text.toStdString());
}
}  // namespace

class AwaitTaskTest : public QObject {
  Q_OBJECT
 private slots:
  // The task's own exception comes back, text intact, and the test's main learns which test
  // function it was thrown in, so it can report it and go on should nobody catch it.
  void passesTheTasksExceptionOnAndNotesTheFunction() {
    std::string caught;
    try {
      awaitTask(failAfterALoopTurn("stock went below zero"));
    } catch (const std::runtime_error& e) {
      caught = e.what();
      QVERIFY(test_detail::lastRethrown().error == std::current_exception());
    }
    QCOMPARE(caught, std::string("stock went below zero"));
    QCOMPARE(test_detail::lastRethrown().testFunction, QByteArray("passesTheTasksExceptionOnAndNotesTheFunction"));
  }
};

ZORVEK_TEST(AwaitTaskTest);
#include "test_await_task.moc"
