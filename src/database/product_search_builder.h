#pragma once

// Fills a new products' search index (see product_search.h) after the file has opened, a step at
// a time in the database worker's background lane: the reads and writes of the screens go first,
// so home's figures are not held back by the build. The search reads every name until the index
// is complete; the step that completes it marks the index's table changed, so the catalog reads
// its page again.
//
//   builder.start();   // after the open; one quick job when the index is complete

#include <QCoroTask>
#include <QObject>

class DatabaseWorker;

class ProductSearchBuilder : public QObject {
  Q_OBJECT
 public:
  explicit ProductSearchBuilder(DatabaseWorker& worker, QObject* parent = nullptr);

  // Starts the steps unless they run already.
  void start();

  // Products a step indexes: a few tens of milliseconds of the worker.
  static constexpr int kRowsPerStep = 2000;

 private:
  QCoro::Task<void> run();

  DatabaseWorker& worker_;
  bool running_ = false;
};
