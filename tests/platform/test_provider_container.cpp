/*
 * Tests ProviderContainer: each container builds an instance for a provider, or for each key of a
 * family, on its first read and hands back the same reference after that. An override given before
 * that first read replaces the factory, and dependants built later see it; overriding after the
 * read throws std::logic_error. A derived provider recomputes once per change of a notifier it
 * watches and emits changed each time. Instances are destroyed in reverse creation order, and a
 * provider that reads itself while being built throws std::logic_error.
 */
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/provider_container.h"
#include "support/test_registry.h"

namespace {

class Counter : public StateNotifier<int> {
 public:
  // Starting at 0 is what counterProvider relies on, so doubledProvider's first value is 0 * 2 =
  // 0.
  explicit Counter(int start = 0) : StateNotifier<int>(start) {}
  void increment() { setState(state() + 1); }
};

struct Service {
  explicit Service(int v) : value(v) {}
  int value;
};

struct Trace {
  std::vector<QString> destroyed;
};

struct Tracked {
  Tracked(std::shared_ptr<Trace> t, QString n) : trace(std::move(t)), name(std::move(n)) {}
  // Records its name into the shared Trace, which outlives the container because the test keeps
  // its own shared_ptr to it.
  ~Tracked() { trace->destroyed.push_back(name); }
  std::shared_ptr<Trace> trace;
  QString name;
};

// Counts runs of baseProvider's factory; init() resets it because namespace globals keep their
// values across test functions.
int serviceCreations = 0;

inline const Provider<Service> baseProvider{"baseProvider", [](ProviderContainer&) {
                                               ++serviceCreations;
                                               return std::make_shared<Service>(1);
                                             }};
inline const Provider<Service> dependentProvider{"dependentProvider", [](ProviderContainer& c) {
                                                    // Reads base through the same container, so an
                                                    // override of base given before this read yields 7 *
                                                    // 10 = 70 without ever running base's factory.
                                                    return std::make_shared<Service>(c.read(baseProvider).value * 10);
                                                  }};
inline const Provider<Counter> counterProvider{"counterProvider",
                                               [](ProviderContainer&) { return std::make_shared<Counter>(); }};
// A member's value is its key's length, so "abc" gives 3.
inline const FamilyProvider<Service, QString> byNameProvider{
    "byNameProvider", [](ProviderContainer&, const QString& name) { return std::make_shared<Service>(name.size()); }};

int derivedComputations = 0;
// ctx.watch makes the counter a source: each increment reruns this lambda, which
// derivedComputations counts.
inline const DerivedProvider<int> doubledProvider{"doubledProvider", [](DeriveContext& ctx) {
                                                    ++derivedComputations;
                                                    return ctx.watch(counterProvider).state() * 2;
                                                  }};

}  // namespace

class ProviderContainerTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test function, so every count starts from zero.
  void init() {
    serviceCreations = 0;
    derivedComputations = 0;
  }

  void oneInstancePerProvider() {
    ProviderContainer c;
    auto& a = c.read(baseProvider);
    auto& b = c.read(baseProvider);
    QCOMPARE(&a, &b);
    QCOMPARE(serviceCreations, 1);

    ProviderContainer other;  // containers do not share instances
    QVERIFY(&other.read(baseProvider) != &a);
  }

  void overrideIsSeenByDependants() {
    ProviderContainer c;
    // The override comes before any read of baseProvider, so serviceCreations stays 0.
    c.overrideWithValue(baseProvider, std::make_shared<Service>(7));
    QCOMPARE(c.read(dependentProvider).value, 70);
    QCOMPARE(serviceCreations, 0);
  }

  void overrideAfterReadIsRefused() {
    ProviderContainer c;
    c.read(baseProvider);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, c.overrideWithValue(baseProvider, std::make_shared<Service>(2)));
  }

  void familyMembersPerKey() {
    ProviderContainer c;
    auto& ab = c.read(byNameProvider, QString("ab"));
    auto& abc = c.read(byNameProvider, QString("abc"));
    QVERIFY(&ab != &abc);
    QCOMPARE(&c.read(byNameProvider, QString("ab")), &ab);
    QCOMPARE(abc.value, 3);
  }

  void derivedRecomputesOncePerSourceChange() {
    ProviderContainer c;
    auto& doubled = c.read(doubledProvider);
    QCOMPARE(doubled.value(), 0);
    QCOMPARE(derivedComputations, 1);

    int notifications = 0;
    // Two increments give two changed signals and, with the first computation, three computations
    // in all.
    QObject::connect(&doubled, &NotifierBase::changed, [&] { ++notifications; });
    c.read(counterProvider).increment();
    QCOMPARE(doubled.value(), 2);
    QCOMPARE(derivedComputations, 2);
    c.read(counterProvider).increment();
    // c.value reads the derived value through the container: 2 increments, 2 * 2 = 4.
    QCOMPARE(c.value(doubledProvider), 4);
    QCOMPARE(derivedComputations, 3);
    QCOMPARE(notifications, 2);
  }

  void noCallbackIntoDeletedWidget() {
    ProviderContainer c;
    auto& counter = c.read(counterProvider);
    int calls = 0;
    auto* widget = new QWidget;
    // The callback is tied to the widget's life: once the widget is deleted, an increment calls
    // nothing.
    watchNotifier(counter, widget, [&] { ++calls; });
    counter.increment();
    QCOMPARE(calls, 1);
    delete widget;
    counter.increment();
    QCOMPARE(calls, 1);
  }

  void destroyedInReverseCreationOrder() {
    auto trace = std::make_shared<Trace>();
    const Provider<Tracked> first{"first", [trace](ProviderContainer&) { return std::make_shared<Tracked>(trace, "first"); }};
    // second captures first by reference and reads it inside its factory, so first is created
    // before second and is destroyed after it: the trace reads second, then first.
    const Provider<Tracked> second{"second", [trace, &first](ProviderContainer& c) {
                                     c.read(first);
                                     return std::make_shared<Tracked>(trace, "second");
                                   }};
    {
      ProviderContainer c;
      c.read(second);
    }
    QCOMPARE(trace->destroyed, (std::vector<QString>{"second", "first"}));
  }

  void selfDependencyIsReported() {
    ProviderContainer c;
    // Static so the lambda can name loop without a capture; create is assigned after construction
    // because it refers to loop itself.
    static Provider<Service> loop{"loop", nullptr};
    loop.create = [](ProviderContainer& c) { return std::make_shared<Service>(c.read(loop).value); };
    QVERIFY_THROWS_EXCEPTION(std::logic_error, c.read(loop));
  }
};

ZORVEK_TEST(ProviderContainerTest);
#include "test_provider_container.moc"
