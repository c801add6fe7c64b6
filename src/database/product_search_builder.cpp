/*
 * Keeps the products' search index built and caught up, one background step of the database worker
 * at a time, whenever the database opens or products change. Only one run exists at once; a start
 * during it sets again_, so the loop takes another step. Watchers hear of the index only when its
 * completeness or caught-up state flips.
 */
#include "database/product_search_builder.h"

#include <QPointer>
#include <QScopeGuard>

#include "database/product_search.h"
#include "platform/database_worker.h"
#include "platform/detach.h"

ProductSearchBuilder::ProductSearchBuilder(DatabaseWorker& worker, QObject* parent)
    : QObject(parent), worker_(worker) {
  connect(&worker_, &DatabaseWorker::opened, this, &ProductSearchBuilder::start);
  connect(&worker_, &DatabaseWorker::tablesChanged, this, [this](const QSet<QString>& tables) {
    if (tables.contains(QStringLiteral("local_products"))) start();
  });
}

void ProductSearchBuilder::start() {
  // A second run never overlaps the first; this one loops again instead.
  if (running_) {
    again_ = true;
    return;
  }
  running_ = true;
  detach(run(), QStringLiteral("products' search index build"));
}

QCoro::Task<void> ProductSearchBuilder::run() {
  QPointer<ProductSearchBuilder> self(this);
  // The builder may be destroyed while a step is awaited, so running_ is cleared only through a
  // live pointer.
  const auto stopped = qScopeGuard([self] {
    if (self) self->running_ = false;
  });
  for (;;) {
    again_ = false;
    auto step = worker_.runInBackground([](DbJobContext& c) {
      const bool completeBefore = product_search::isComplete(c.db);
      const bool caughtUpBefore = product_search::isCaughtUp(c.db);
      // While building, catchUp runs only after the step that completes the build.
      const bool done = completeBefore ? product_search::catchUp(c.db, kRowsPerStep)
                                       : product_search::buildStep(c.db, kRowsPerStep) &&
                                             product_search::catchUp(c.db, kRowsPerStep);
      if (product_search::isComplete(c.db) != completeBefore || product_search::isCaughtUp(c.db) != caughtUpBefore)
        c.markChanged(product_search::kTable);
      return done;
    });
    const bool done = co_await std::move(step);
    if (!self) co_return;
    // Ends only when the work is done and no start came during the step.
    if (done && !again_) co_return;
  }
}
