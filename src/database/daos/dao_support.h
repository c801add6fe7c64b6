#pragma once

// Small pieces shared by the data-access objects (worker side).

#include "database/query.h"
#include "platform/clock.h"

#include <vector>

namespace dao {

// Upserts every record in one transaction; the table's watchers are told once, after the commit.
template <class Companion>
void upsertBatch(DbJobContext& c, const std::vector<Companion>& records) {
  c.transaction([&] {
    for (const auto& record : records) query::insert(c, record, query::Mode::Upsert);
  });
}

inline SqlValue text(const QString& v) { return v; }
inline SqlValue seconds(const QDateTime& t) { return table_detail::toSql(t); }
inline QDateTime now() { return Clock::instance().now(); }

}  // namespace dao
