/*
 * Tests invalidate: dropping a provider's instance destroys it at once, leaves other providers'
 * instances and state alone, and lets the next read run the factory afresh. An override set with
 * overrideProvider is kept through invalidate, so it makes each later instance.
 */
#include <QPointer>
#include <QTest>

#include <memory>

#include "platform/provider_container.h"
#include "support/test_registry.h"

namespace {

class Flow : public StateNotifier<int> {
 public:
  Flow() : StateNotifier<int>(0) {}
  void set(int v) { setState(v); }
};

// Counts flowProvider's factory runs; the test resets it first because it is a global.
int flowsMade = 0;
inline const Provider<Flow> flowProvider{"flowProvider", [](ProviderContainer&) {
                                           ++flowsMade;
                                           return std::make_shared<Flow>();
                                         }};
inline const Provider<Flow> otherProvider{"otherProvider",
                                          [](ProviderContainer&) { return std::make_shared<Flow>(); }};

}  // namespace

class ProviderInvalidateTest : public QObject {
  Q_OBJECT
 private slots:
  // Dropping an instance destroys it now, leaves the others alone, and the next read starts afresh.
  void nextReadMakesANewInstance() {
    flowsMade = 0;
    ProviderContainer c;
    Flow& other = c.read(otherProvider);
    other.set(7);
    // The QPointer turns null when the Flow is destroyed, showing invalidate destroys it at once
    // rather than with the container.
    QPointer<Flow> first(&c.read(flowProvider));
    first->set(3);

    c.invalidate(flowProvider);
    QVERIFY(first.isNull());
    QVERIFY(!c.isCreated(flowProvider));
    // The new instance starts at 0, not 3, and its read is the second factory run.
    QCOMPARE(c.read(flowProvider).state(), 0);
    QCOMPARE(flowsMade, 2);
    QCOMPARE(c.read(otherProvider).state(), 7);

    c.invalidate(flowProvider);
    // Dropping an absent instance creates nothing: one more read brings flowsMade only to 3.
    c.invalidate(flowProvider);  // nothing to drop: no effect
    QCOMPARE(c.read(flowProvider).state(), 0);
    QCOMPARE(flowsMade, 3);
  }

  // An override survives: the next read goes through it again.
  void overrideMakesTheNextInstance() {
    ProviderContainer c;
    int made = 0;
    c.overrideProvider(flowProvider, [&made](ProviderContainer&) {
      ++made;
      auto f = std::make_shared<Flow>();
      f->set(42);
      return f;
    });
    c.read(flowProvider).set(1);
    // After invalidate the override runs again, so state is 42 and made is 2.
    c.invalidate(flowProvider);
    QCOMPARE(c.read(flowProvider).state(), 42);
    QCOMPARE(made, 2);
  }
};

ZORVEK_TEST(ProviderInvalidateTest);
#include "test_provider_invalidate.moc"
