#include "services/audit_log_service.h"

#include "services/expected_answer.h"
#include "utils/path_segment.h"

namespace {

const QString kFallback = QStringLiteral("Network error");

QString utcText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace

AuditLogService::AuditLogService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QueryParams AuditLogService::query(const std::optional<QString>& action, const std::optional<QDateTime>& startDate,
                                   const std::optional<QDateTime>& endDate, int skip) {
  QueryParams query;
  query.append({QStringLiteral("skip"), QString::number(skip)});
  query.append({QStringLiteral("limit"), QString::number(pageSize)});
  if (action && !action->isEmpty()) query.append({QStringLiteral("action"), *action});
  if (startDate) query.append({QStringLiteral("start_date"), utcText(*startDate)});
  if (endDate) query.append({QStringLiteral("end_date"), utcText(*endDate)});
  return query;
}

ServerCall<AuditLogPage> AuditLogService::list(std::optional<QString> action, std::optional<QDateTime> startDate,
                                                std::optional<QDateTime> endDate, int skip) {
  auto request = answer::orFail(client_->get(QStringLiteral("/audit-logs"), query(action, startDate, endDate, skip)),
                                kFallback);
  const ApiResponse reply = co_await std::move(request);
  // Read from the bytes: the change maps keep the server's key order.
  co_return AuditLogPage::fromJson(OrderedJson::parse(reply.body));
}

ServerCall<AuditLog> AuditLogService::get(QString id) {
  auto request = answer::orFail(client_->get(QStringLiteral("/audit-logs/") + pathSegment(id)), kFallback);
  const ApiResponse reply = co_await std::move(request);
  co_return AuditLog::fromJson(OrderedJson::parse(reply.body));
}
