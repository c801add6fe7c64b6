#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTest>

#include <exception>
#include <memory>

#include "platform/failure_of.h"
#include "providers/inventory_provider.h"
#include "repositories/inventory_repository.h"
#include "repositories/sales_repository.h"
#include "services/api_client.h"
#include "services/service_error.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/test_registry.h"

namespace {

QJsonObject items(const QJsonArray& list = {}) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

QJsonObject productJson(const QString& id) {
  return QJsonObject{{"id", id},          {"tenant_id", "t1"},   {"sku", "SKU-" + id},    {"name", "Sukari " + id},
                     {"unit", "kg"},      {"cost_price", 2000},  {"selling_price", 3200}, {"reorder_level", 5},
                     {"is_active", true}, {"stock_quantity", 10}};
}

}  // namespace

// The feature services of a container come from their providers, built once, over the
// container's one client: what used to build a client per call (product detail, category
// creation, the sales seed) now shares its connection.
class FeatureServiceConnectionsTest : public QObject {
  Q_OBJECT

 private slots:
  // Two product pages read from the server, two new categories and both seeds, one after the
  // other: every read goes out on the same kept-alive connection.
  void oneContainerKeepsOneConnection() {
    AppWorld w;
    w.server.on("GET", "^/api/v1/inventory/products/([^/]+)$",
                [](const RecordedRequest& r) { return FakeResponse::json(productJson(r.pathParams.at(0))); });
    w.server.on("POST", "/api/v1/inventory/categories", [](const RecordedRequest& r) {
      return FakeResponse::json(
          201,
          QJsonObject{{"id", "cat-" + r.json()["name"].toString()}, {"tenant_id", "t1"}, {"name", r.json()["name"]}});
    });
    for (const char* path : {"/api/v1/inventory/products", "/api/v1/inventory/categories", "/api/v1/sales/orders",
                             "/api/v1/sales/customers"})
      w.server.onJson("GET", path, 200, items());
    ProviderContainer& c = *w.container;

    for (const QString id : {"p-remote-1", "p-remote-2"}) {
      std::shared_ptr<ProductDetailNotifier> detail = c.read(productDetailProvider, id);
      awaitTask(detail->reload());
      QVERIFY2(detail->state().value.has_value(), qPrintable(detail->state().error.value_or("no product")));
      QCOMPARE(detail->state().value->id, id);
    }
    for (const QString name : {"Vinywaji", "Nafaka"})
      QCOMPARE(awaitTask(c.read(categoryCreatorProvider).create(name)).name, name);
    awaitTask(c.read(salesRepositoryProvider).seedFromService());
    awaitTask(c.read(inventoryRepositoryProvider).seedFromService());

    // Writes without a key go once, each on a connection of its own; the reads share one.
    QSet<int> readConnections;
    int reads = 0;
    for (const RecordedRequest& r : w.server.requests()) {
      if (r.method != "GET") continue;
      ++reads;
      readConnections.insert(r.remotePort);
    }
    QCOMPARE(reads, 6);
    QCOMPARE(w.server.countOf("POST", "/api/v1/inventory/categories"), 2);
    QCOMPARE(readConnections.size(), 1);
  }

  // The catalog seed's first answer has arrived, and the container closes before the seed goes
  // on: the seed ends as a request without an answer, and asks for nothing more. It must not go
  // on with the answer, through a repository and a client that are gone.
  void seedEndsWithItsContainer() {
    AppWorld w;
    w.server.onJson("GET", "/api/v1/inventory/products", 200, items({productJson("p1")}));
    w.server.onJson("GET", "/api/v1/inventory/categories", 200, items());
    auto* pool = w.container->read(apiClientProvider).findChild<QNetworkAccessManager*>();
    QVERIFY(pool);
    // The manager tells of a finished reply before the reply's end resumes its caller (a queued
    // event): a close queued from here lands between the two.
    connect(pool, &QNetworkAccessManager::finished, pool, [&w] {
      QMetaObject::invokeMethod(
          qApp, [&w] { w.container.reset(); }, Qt::QueuedConnection);
    });
    // The repository is gone with its container: the seed ends there, without resuming.
    QCoro::Task<void> seeding = w.container->read(inventoryRepositoryProvider).seedFromService();
    QVERIFY(waitUntil([&w] { return !w.container; }, std::chrono::seconds(60)));
    QCoreApplication::processEvents();
    QVERIFY(!seeding.isReady());
    QCOMPARE(w.server.countOf("GET", "/api/v1/inventory/products"), 1);
    QCOMPARE(w.server.countOf("GET", "/api/v1/inventory/categories"), 0);
  }
};

ZORVEK_TEST(FeatureServiceConnectionsTest);
#include "test_feature_service_connections.moc"
