#include "database/product_search_builder.h"

#include <QPointer>
#include <QScopeGuard>

#include "database/product_search.h"
#include "platform/database_worker.h"
#include "platform/detach.h"

ProductSearchBuilder::ProductSearchBuilder(DatabaseWorker& worker, QObject* parent)
    : QObject(parent), worker_(worker) {}

void ProductSearchBuilder::start() {
  if (running_) return;
  running_ = true;
  detach(run(), QStringLiteral("products' search index build"));
}

QCoro::Task<void> ProductSearchBuilder::run() {
  QPointer<ProductSearchBuilder> self(this);
  const auto stopped = qScopeGuard([self] {
    if (self) self->running_ = false;
  });
  for (;;) {
    auto step = worker_.runInBackground([](DbJobContext& c) {
      if (product_search::isComplete(c.db)) return true;
      const bool complete = product_search::buildStep(c.db, kRowsPerStep);
      if (complete) c.markChanged(product_search::kTable);
      return complete;
    });
    const bool complete = co_await std::move(step);
    if (!self || complete) co_return;
  }
}
