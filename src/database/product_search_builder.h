#pragma once

// Keeps the products' search index (see product_search.h) up with the products in the background:
// fills a new index after the file has opened, and takes in the products each write noted, a step
// at a time in the database worker's background lane, so the reads and writes of the screens go
// first (home's figures are not held back by a build). The step after which a search runs at the
// index's speed again marks the index's table changed, so the catalog reads its page again.
//
//   connect(worker, &DatabaseWorker::opened, builder, &ProductSearchBuilder::start);

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

class DatabaseWorker;

class ProductSearchBuilder : public QObject {
  Q_OBJECT
 public:
  // Starts after the worker's connection has opened, and again after every write to the products.
  explicit ProductSearchBuilder(DatabaseWorker& worker, QObject* parent = nullptr);

  // Runs steps until the index is complete and holds every product written (one quick job when
  // it does); once at a time.
  void start();

  // Products a step indexes: a few tens of milliseconds of the worker.
  static constexpr int kRowsPerStep = 2000;

 private:
  QCoro::Task<void> run();

  DatabaseWorker& worker_;
  bool running_ = false;
  bool again_ = false;  // a write came while a step ran
};
