#include <QTest>
#include <QTimer>

#include <functional>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "platform/owned.h"
#include "platform/server_call.h"
#include "support/await_task.h"
#include "support/test_registry.h"

// g++ 12 destroys the captures of a lambda that is built, called and awaited in one
// `co_await` expression twice, and so the members of a braced aggregate (or the captures of a
// lambda turned into a std::function) built inside the arguments of an awaited call. The house
// rule binds the argument, the lambda and the task it returns to named locals and awaits
// `std::move(task)`. These tests count constructions and destructions
// of a captured value through the rule's shape; if the rule is "simplified" back into one
// expression on this compiler the counts no longer balance.
namespace {

struct Counted {
  static inline int made = 0;
  static inline int gone = 0;
  int value = 7;
  Counted() { ++made; }
  Counted(const Counted& other) : value(other.value) { ++made; }
  Counted(Counted&& other) noexcept : value(other.value) { ++made; }
  Counted& operator=(const Counted&) = default;
  ~Counted() { ++gone; }
  static void reset() { made = gone = 0; }
};

// Suspends for real, so the awaiting coroutine is resumed from the event loop.
QCoro::Task<> nextTurn() {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(0);
  co_await timer;
}

// The rule's shape: the lambda and its task are named locals.
QCoro::Task<int> awaitCapturingLambda() {
  auto body = [held = Counted{}]() -> QCoro::Task<int> {
    auto turn = nextTurn();
    co_await std::move(turn);
    co_return held.value;
  };
  auto task = body();
  const int value = co_await std::move(task);
  co_return value;
}

// A call whose argument temporaries have destructors, in the rule's shape.
QCoro::Task<int> takeByValue(Counted first, Counted second) {
  auto turn = nextTurn();
  co_await std::move(turn);
  co_return first.value + second.value;
}

QCoro::Task<int> awaitCallWithTemporaries() {
  auto task = takeByValue(Counted{}, Counted{});
  const int value = co_await std::move(task);
  co_return value;
}

// A by-value aggregate parameter, as a query or options record is passed.
struct Query {
  Counted first;
  int limit = 0;
};

QCoro::Task<int> takeQuery(Query query) {
  auto turn = nextTurn();
  co_await std::move(turn);
  co_return query.first.value + query.limit;
}

QCoro::Task<int> awaitNamedAggregate() {
  const Counted held;
  const Query query{.first = held, .limit = 1};
  auto task = takeQuery(query);
  const int value = co_await std::move(task);
  co_return value;
}

QCoro::Task<int> takeBuilder(std::function<int()> builder) {
  auto turn = nextTurn();
  co_await std::move(turn);
  co_return builder();
}

QCoro::Task<int> awaitNamedBuilder() {
  const Counted held;
  std::function<int()> builder = [held] { return held.value; };
  auto task = takeBuilder(std::move(builder));
  const int value = co_await std::move(task);
  co_return value;
}

// The shapes the rule forbids, kept to show why the rule exists on this compiler.
QCoro::Task<int> awaitBracedAggregateInOneExpression() {
  const Counted held;
  const int value = co_await takeQuery({.first = held, .limit = 1});
  co_return value;
}

QCoro::Task<int> awaitBuilderLambdaInOneExpression() {
  const Counted held;
  const int value = co_await takeBuilder([held] { return held.value; });
  co_return value;
}

QCoro::Task<int> awaitCapturingLambdaInOneExpression() {
  const int value = co_await [held = Counted{}]() -> QCoro::Task<int> { co_return held.value; }();
  co_return value;
}

// A server call is awaited only through the owner guard: the compiler refuses it bare, in a
// task and in a server call alike, and takes it through owned().
template <class Promise, class Awaited>
concept AwaitableIn = requires(Promise& promise, Awaited&& awaited) { promise.await_transform(std::move(awaited)); };
static_assert(!AwaitableIn<QCoro::detail::TaskPromise<void>, ServerCall<int>>);
static_assert(!AwaitableIn<QCoro::detail::TaskPromise<int>, ServerCall<>>);
static_assert(!AwaitableIn<ServerCall<int>::promise_type, ServerCall<int>>);
static_assert(AwaitableIn<QCoro::detail::TaskPromise<void>, QCoro::Task<int>>);

ServerCall<int> answerNextTurn(int value) {
  co_await nextTurn();
  co_return value;
}

ServerCall<int> relayOwnedBy(QObject* owner) {
  auto asking = answerNextTurn(41);
  const int answer = co_await owned(owner, std::move(asking));
  co_return answer + 1;
}

}  // namespace

class CoroutineRulesTest : public QObject {
  Q_OBJECT
 private slots:
  void serverCallRunsThroughItsOwner() {
    QObject owner;
    QCOMPARE(awaitTask(relayOwnedBy(&owner)), 42);
  }

  void namedTaskDestroysEachValueOnce_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("expected");
    QTest::newRow("lambda with a capture") << 0 << 7;
    QTest::newRow("call with argument temporaries") << 1 << 14;
    QTest::newRow("aggregate argument") << 2 << 8;
    QTest::newRow("lambda passed as a std::function") << 3 << 7;
  }
  void namedTaskDestroysEachValueOnce() {
    QFETCH(int, shape);
    QFETCH(int, expected);
    Counted::reset();
    const auto run = [shape] {
      switch (shape) {
        case 0:
          return awaitCapturingLambda();
        case 1:
          return awaitCallWithTemporaries();
        case 2:
          return awaitNamedAggregate();
        default:
          return awaitNamedBuilder();
      }
    };
    const int value = awaitTask(run());
    QCOMPARE(value, expected);
    QVERIFY(Counted::made > 0);
    QCOMPARE(Counted::gone, Counted::made);
  }

  // Documents the compiler fault behind the rule. When a compiler update makes this fail
  // (the counts balance), the rule can go, together with this test.
  void oneExpressionAwaitStillDestroysTwiceOnThisCompiler_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("expected");
    QTest::newRow("lambda built and awaited") << 0 << 7;
    QTest::newRow("braced aggregate argument") << 1 << 8;
    QTest::newRow("lambda argument turned into a std::function") << 2 << 7;
  }
  void oneExpressionAwaitStillDestroysTwiceOnThisCompiler() {
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
    QFETCH(int, shape);
    QFETCH(int, expected);
    Counted::reset();
    const auto run = [shape] {
      switch (shape) {
        case 0:
          return awaitCapturingLambdaInOneExpression();
        case 1:
          return awaitBracedAggregateInOneExpression();
        default:
          return awaitBuilderLambdaInOneExpression();
      }
    };
    QCOMPARE(awaitTask(run()), expected);
    QCOMPARE(Counted::gone, Counted::made + 1);
#else
    QSKIP("the double destruction is a g++ 12 fault");
#endif
  }
};

ZORVEK_TEST(CoroutineRulesTest);
#include "test_coroutine_rules.moc"
