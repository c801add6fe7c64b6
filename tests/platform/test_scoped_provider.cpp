#include <QPointer>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "platform/provider_container.h"
#include "support/test_registry.h"

namespace {

class Page : public StateNotifier<int> {
 public:
  explicit Page(int start = 0) : StateNotifier<int>(start) {}
  void set(int v) { setState(v); }
};

int pagesMade = 0;
inline const ScopedProvider<Page> pageProvider{"pageProvider", [](ProviderContainer&) {
                                                 ++pagesMade;
                                                 return std::make_shared<Page>();
                                               }};
inline const ScopedFamilyProvider<Page, QString> recordProvider{
    "recordProvider", [](ProviderContainer&, const QString& id) { return std::make_shared<Page>(id.toInt()); }};
inline const ScopedProvider<Page> selfReadingProvider{"selfReadingProvider", [](ProviderContainer& c) -> std::shared_ptr<Page> {
                                                        return c.read(selfReadingProvider);
                                                      }};

// An app-wide collaborator the scoped page is built from.
inline const Provider<Page> sharedSourceProvider{"sharedSourceProvider",
                                                [](ProviderContainer&) { return std::make_shared<Page>(5); }};
inline const ScopedProvider<Page> derivedPageProvider{"derivedPageProvider", [](ProviderContainer& c) {
                                                        return std::make_shared<Page>(c.read(sharedSourceProvider).state());
                                                      }};

}  // namespace

class ScopedProviderTest : public QObject {
  Q_OBJECT
 private slots:
  // Two screens open at once share one instance; it goes with the last of them, and the next
  // read starts afresh.
  void sharedWhileHeldThenReleased() {
    pagesMade = 0;
    ProviderContainer c;
    std::shared_ptr<Page> first = c.read(pageProvider);
    first->set(3);
    std::shared_ptr<Page> second = c.read(pageProvider);
    QCOMPARE(second.get(), first.get());
    QCOMPARE(pagesMade, 1);

    QPointer<Page> watched(first.get());
    first.reset();
    QVERIFY(!watched.isNull());
    QVERIFY(c.isHeld(pageProvider));
    second.reset();
    QVERIFY(watched.isNull());
    QVERIFY(!c.isHeld(pageProvider));

    std::shared_ptr<Page> again = c.read(pageProvider);
    QCOMPARE(again->state(), 0);
    QCOMPARE(pagesMade, 2);
  }

  // One instance per argument; releasing one member leaves the others.
  void familyMembersAreHeldApart() {
    ProviderContainer c;
    std::shared_ptr<Page> one = c.read(recordProvider, QString("1"));
    std::shared_ptr<Page> two = c.read(recordProvider, QString("2"));
    QVERIFY(one.get() != two.get());
    QCOMPARE(c.read(recordProvider, QString("1")).get(), one.get());
    two->set(20);

    QPointer<Page> watchedOne(one.get());
    one.reset();
    QVERIFY(watchedOne.isNull());
    QVERIFY(!c.isHeld(recordProvider, QString("1")));
    QVERIFY(c.isHeld(recordProvider, QString("2")));
    QCOMPARE(c.read(recordProvider, QString("2"))->state(), 20);
    QCOMPARE(c.read(recordProvider, QString("1"))->state(), 1);  // made again, then let go at once
  }

  // A test's override makes every instance, also the one after a release; overriding after the
  // first read is refused.
  void overrideMakesEveryInstance() {
    ProviderContainer c;
    int made = 0;
    c.overrideProvider(pageProvider, [&made](ProviderContainer&) {
      ++made;
      return std::make_shared<Page>(42);
    });
    c.overrideFamily(recordProvider, [](ProviderContainer&, const QString& id) { return std::make_shared<Page>(-id.toInt()); });
    QCOMPARE(c.read(pageProvider)->state(), 42);
    QCOMPARE(c.read(pageProvider)->state(), 42);
    QCOMPARE(made, 2);
    QCOMPARE(c.read(recordProvider, QString("7"))->state(), -7);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, c.overrideProvider(pageProvider, [](ProviderContainer&) {
      return std::make_shared<Page>();
    }));
  }

  void readingItselfIsRefused() {
    ProviderContainer c;
    QVERIFY_THROWS_EXCEPTION(std::logic_error, c.read(selfReadingProvider));
    QVERIFY(!c.isHeld(selfReadingProvider));
  }

  // The container dies while a screen still holds its scoped notifier: the holder keeps it alive
  // (its state still reads), and letting it go afterwards destroys it without reaching the dead
  // container. The app-wide instances it was built from are gone with the container.
  void holderOutlivesTheContainer() {
    auto c = std::make_unique<ProviderContainer>();
    std::shared_ptr<Page> held = c->read(derivedPageProvider);
    std::shared_ptr<Page> member = c->read(recordProvider, QString("9"));
    QPointer<Page> source(&c->read(sharedSourceProvider));
    QPointer<Page> watched(held.get());
    c.reset();
    QVERIFY(source.isNull());
    QVERIFY(!watched.isNull());
    QCOMPARE(held->state(), 5);
    held.reset();
    member.reset();
    QVERIFY(watched.isNull());
  }
};

ZORVEK_TEST(ScopedProviderTest);
#include "test_scoped_provider.moc"
