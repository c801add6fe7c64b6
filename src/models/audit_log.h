#pragma once

// The server's record of who changed what in the business, and when. Read only: entries come
// from "/audit-logs" and are never written or stored on the device.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "utils/ordered_json_reader.h"

struct AuditLog {
  QString id;
  std::optional<QString> userName;
  QString action;  // "create", "permissions_changed" ...
  QString resourceType;
  std::optional<QString> resourceId;
  QString summary;
  // What changed, an object with its keys in the server's order; none when absent or null.
  std::optional<OrderedJson> changes;
  std::optional<QString> ipAddress;
  std::optional<QString> userAgent;
  QDateTime createdAt;

  // Strict: a missing or mistyped required key, a "changes" that is neither an object nor null,
  // or a "created_at" that is not an ISO-8601 time throws JsonTypeError.
  static AuditLog fromJson(const OrderedJson& json);
};

// One page of a query, in the server's order; `total` counts every matching entry.
struct AuditLogPage {
  QList<AuditLog> items;
  qint64 total = 0;

  // {"items": [...], "total": n}, both required.
  static AuditLogPage fromJson(const OrderedJson& json);
};

// The list's filters; all absent is no filter.
struct AuditLogFilters {
  std::optional<QString> action;
  std::optional<QDateTime> startDate;
  std::optional<QDateTime> endDate;

  // Each field: left out (nullopt) keeps it; given a value replaces it; given as absent
  // (`Clear{}`) clears it.
  template <class T>
  struct Arg {
    bool given = false;
    std::optional<T> value;
    Arg() = default;
    Arg(T v) : given(true), value(std::move(v)) {}                      // NOLINT: reads as the value
    Arg(std::optional<T> v) : given(true), value(std::move(v)) {}       // NOLINT
    Arg(std::nullopt_t) : given(true) {}                                // NOLINT: "given as absent"
  };
  struct Changes {
    Arg<QString> action{};
    Arg<QDateTime> startDate{};
    Arg<QDateTime> endDate{};
  };
  AuditLogFilters copyWith(Changes changes) const;

  bool isEmpty() const { return !action && !startDate && !endDate; }
  bool operator==(const AuditLogFilters&) const = default;
};
