#pragma once

// Runs one job on a test's database worker and waits for its result.
//
//   const qint64 rows = dbJob(db, [](DbJobContext& c) { return c.db.execAndGet("SELECT count(*) FROM x").getInt64();
//   });

#include <QCoroTask>

#include <type_traits>

#include "database/app_database.h"
#include "support/await_task.h"

namespace test_detail {
template <class F>
auto runDbJob(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}
}  // namespace test_detail

template <class F>
auto dbJob(AppDatabase& db, F body) {
  return awaitTask(test_detail::runDbJob(db, std::move(body)));
}
