#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "models/audit_log.h"
#include "services/api_client.h"

// The business's audit log on the server, a page of 50 at a time. A failed request fails with
// std::runtime_error carrying its user text ("Network error" when it has none); an answer that
// does not read passes its JsonTypeError or OrderedJsonError through.
class AuditLogService {
 public:
  static constexpr int pageSize = 50;

  explicit AuditLogService(std::shared_ptr<ApiClient> client);

  // The entries from `skip` on. An empty action is no action filter; the times go in UTC with
  // milliseconds ("2024-03-31T21:00:00.000Z").
  ServerCall<AuditLogPage> list(std::optional<QString> action, std::optional<QDateTime> startDate,
                                 std::optional<QDateTime> endDate, int skip);
  ServerCall<AuditLog> get(QString id);

  // The query of a page, as sent.
  static QueryParams query(const std::optional<QString>& action, const std::optional<QDateTime>& startDate,
                           const std::optional<QDateTime>& endDate, int skip);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<AuditLogService> auditLogServiceProvider{
    "auditLogServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<AuditLogService>(c.readShared(apiClientProvider)); }};
